// Entry point: one position record for the whole run, unbuffered output, and the
// command loop until the input ends or "quit" arrives.
#include <csignal>
#include <cstdio>

#include "protocol/protocol.h"

namespace {
T_Bitboard bitboard;
}

int main() {
    // A client that closes its end of the pipe must not kill the engine mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bitboard = T_Bitboard{};
    return command_loop(bitboard);
}
