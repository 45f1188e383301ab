// Entry point: one position record for the whole run, unbuffered output, and the
// command loop until the input ends or "quit" arrives. "morvane bench [depth]" runs the
// bench instead, as testing frameworks expect of an engine.
#include <cstdio>
#include <cstring>

#include "protocol/platform.h"
#include "protocol/protocol.h"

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
