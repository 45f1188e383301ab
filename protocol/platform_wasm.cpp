// The platform for WebAssembly (wasm32-wasi), built by wasm/build.sh in place of
// platform.cpp. The module runs inside JavaScript (a worker thread in Node, a Web Worker
// in a browser, or Node's main thread for the command), which owns the input: the
// engine asks the page's side for bytes through the imports below. Output is WASI's
// standard output, which the same JavaScript turns into lines.
//
// A search cannot wait for a message while it runs, since the worker's one thread is the
// search: every so often it calls yield_turn, which suspends the module (through Binaryen's
// Asyncify in morvane.wasm, through the browser's JavaScript promise integration with
// morvane-node.wasm) so that the runtime delivers the messages queued meanwhile, then
// resumes the search where it was. input_pending never suspends, since a suspension costs
// far more than the look itself: it says when a turn is due, and the JavaScript side
// decides how often that is worth its cost.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "protocol/platform.h"
#include "search/search.h"

namespace {

// A descriptor of our own for the bench's "nothing to read": WASI's 0 is the client.
constexpr int null_input = -1;

}  // namespace

extern "C" {
// Waits for input (the module is suspended meanwhile) and copies up to `capacity` bytes
// of it; 0 once the input has ended.
__attribute__((import_module("morvane"), import_name("read_input"))) std::uint32_t
morvane_read_input(char* buffer, std::uint32_t capacity);
// 1 when a read will not wait: bytes are queued, or the input has ended; otherwise 0, or 2
// when it is time to let messages arrive (yield_turn).
__attribute__((import_module("morvane"), import_name("input_pending"))) std::uint32_t morvane_input_pending();
// Suspends the module for one turn of the runtime's event loop.
__attribute__((import_module("morvane"), import_name("yield_turn"))) void morvane_yield_turn();
// While 1, standard output is thrown away.
__attribute__((import_module("morvane"), import_name("silence_output"))) void morvane_silence_output(std::uint32_t on);

// The compiler's stack protector wants these, and this C library does not define them.
// The guard is a fixed value: there is no untrusted data on this stack to guess it from,
// and a smashed stack ends the module as any other trap does.
std::uintptr_t __stack_chk_guard = 0x6d6f7276u;
[[noreturn]] void __stack_chk_fail() { __builtin_trap(); }

}

// The table's sizing as the engine has it, reached through the linker's --wrap of the two
// functions' (mangled) names: the calls of the rest of the engine land in the wrappers.
void real_hash_create_default() __asm__("__real__Z19hash_create_defaultv");
void real_hash_resize(std::int32_t megabytes) __asm__("__real__Z11hash_resizei");
void wrapped_hash_create_default() __asm__("__wrap__Z19hash_create_defaultv");
void wrapped_hash_resize(std::int32_t megabytes) __asm__("__wrap__Z11hash_resizei");

namespace {
std::int32_t table_megabytes = 1;
// The trial allocation is kept here for a moment: an allocation nobody looks at may be
// left out by the compiler, which then takes it to have succeeded.
void* volatile trial_table = nullptr;

// Where a suspended module keeps its call stack until it resumes: the search's frames,
// a few hundred bytes a ply.
alignas(16) unsigned char suspend_room[1 << 18];
}  // namespace

extern "C" __attribute__((export_name("suspend_room"))) unsigned char* suspend_room_address() { return suspend_room; }
extern "C" __attribute__((export_name("suspend_room_size"))) std::uint32_t suspend_room_size() {
    return sizeof suspend_room;
}

void wrapped_hash_create_default() {
    real_hash_create_default();
    table_megabytes = 1;
}

// Natively a table that cannot be had ends the engine with status 1. In a page that would
// end the worker without a word, and a browser's memory is smaller and less predictable
// than a machine's: here the old table stays and one line says so. The new table is
// tried while the old one still exists; a WebAssembly memory never shrinks, so the room
// the trial found is still there when the engine frees the old table and takes the new.
void wrapped_hash_resize(std::int32_t megabytes) {
    // Before "uci" there is no table to resize (natively the engine ends there); "uci"
    // creates it at the default size.
    if (!hash_table) {
        std::printf("info string Hash is set after uci, which creates the table: nothing changed\n");
        return;
    }
    const std::int32_t wanted = megabytes < 1 ? 1 : megabytes > hash_megabytes_limit ? hash_megabytes_limit : megabytes;
    // A table no larger than the one in use fits where that one was.
    if (hash_table && wanted > table_megabytes) {
        trial_table = std::malloc(static_cast<std::size_t>(wanted) * 1048576u + 3 * sizeof(T_hash_entry));
        if (!trial_table) {
            std::printf("info string Hash %d MB is more memory than this runtime gives: the table stays at %d MB\n",
                        wanted, table_megabytes);
            return;
        }
        std::free(trial_table);
        trial_table = nullptr;
    }
    real_hash_resize(megabytes);
    table_megabytes = wanted;
}

// Nothing to ignore: output is a function call, never a signal.
void platform_start() {}

std::size_t platform_read(int descriptor, char* buffer, std::size_t capacity) {
    if (descriptor == null_input) return 0;
    return morvane_read_input(buffer, static_cast<std::uint32_t>(capacity));
}

bool platform_input_pending(int descriptor) {
    if (descriptor == null_input) return false;
    std::uint32_t pending = morvane_input_pending();
    if (pending == 2) {
        morvane_yield_turn();
        pending = morvane_input_pending();
    }
    return pending == 1;
}

void platform_input_reset() {}

int platform_null_input() { return null_input; }

int platform_silence_output() {
    std::fflush(stdout);
    morvane_silence_output(1);
    return 0;
}

void platform_restore_output(int) {
    std::fflush(stdout);
    morvane_silence_output(0);
}
