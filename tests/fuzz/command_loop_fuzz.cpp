// Arbitrary bytes through the real command loop: every line goes to the dispatcher,
// so "position", FEN and move text, "go" limits and "setoption" all see fuzzed input.
// Searches are capped to two iterations of at most a second each and the Hash option to
// 2 MB, so one input runs in milliseconds; the engine's replies go to /dev/null.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "protocol/protocol.h"

namespace {

T_Bitboard bitboard;

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, 1);
    close(null_output);
    quit_ends_process = false;
    search_depth_cap = 2;
    search_time_cap_ms = 1000;
    hash_megabytes_limit = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A memory file takes inputs of any size and reads like the pipe it stands for.
    const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0 || !write_all(fd, data, size) || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();

    // "quit" in the previous input released the table, and a Hash option line with no
    // table ends the process on purpose; every input starts with one.
    if (!hash_table) {
        hash_create_default();
        hash_clear();
    }
    bitboard = T_Bitboard{};
    reset_options();  // an earlier input's setoption must not carry over
    reset_input(fd);
    command_loop(bitboard);
    close(fd);
    return 0;
}
