// Entry point: one position record for the whole run, unbuffered output, and the
// command loop until the input ends or "quit" arrives. "morvane bench [depth]" runs the
// bench instead, as testing frameworks expect of an engine. The processor check
// (processor.cpp) has run before.
#include <cstdio>
#include <cstring>

#include "protocol/platform.h"
#include "protocol/processor.h"
#include "protocol/protocol.h"

// The build names the portable program that ships beside this one (morvane-portable, with
// .exe on Windows); the portable program itself needs nothing of the processor.
#if !defined(MORVANE_PORTABLE_PROGRAM)
#define MORVANE_PORTABLE_PROGRAM nullptr
#endif
extern const T_processor_check processor_check{"morvane", compiled_instruction_set, MORVANE_PORTABLE_PROGRAM};

namespace {
T_Bitboard bitboard;
}

int main(int argc, char** argv) {
    platform_start();
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return bench_command(argc > 2 ? argv[2] : nullptr);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bitboard = T_Bitboard{};
    return command_loop(bitboard);
}
