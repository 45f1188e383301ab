// Entry point: one position record for the whole run, unbuffered output, and the
// command loop until the input ends or "quit" arrives.
#include <cstdio>

#include "protocol/platform.h"
#include "protocol/protocol.h"

namespace {
T_Bitboard bitboard;
}

int main() {
    platform_start();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bitboard = T_Bitboard{};
    return command_loop(bitboard);
}
