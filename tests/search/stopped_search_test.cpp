// A search cut by "stop" in the middle of an iteration: the nodes still running when the
// stop comes finish with the zeros of cut-off subtrees, and nothing of that may reach the
// transposition table, where the next search would trust it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "protocol/protocol.h"
#include "search/search.h"
#include "support/engine.h"

namespace {

// Searches `fen` under "go infinite" with a "stop" waiting on the input, so that the
// first poll of the search (at its 50,002nd leaf, well inside an iteration) reads it.
std::string stopped_search(const std::string& fen) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], "stop\n", 5), 5);
    close(fds[1]);
    const int saved_descriptor = input_descriptor;
    reset_input(fds[0]);

    T_Bitboard b = position_from_fen(fen);
    fill_key_list(game_keys, game_keys_size);
    game_keys[0] = b.hash_key;
    game_length = 0;
    testing::internal::CaptureStdout();
    T_go_limits limits;
    limits.infinite = true;
    Deepening(b, limits);
    const std::string output = testing::internal::GetCapturedStdout();

    close(fds[0]);
    reset_input(saved_descriptor);
    return output;
}

TEST(StoppedSearch, WritesNothingToTheTableAfterTheStop) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8"}) {
        prepare_engine_tables();
        hash_clear();
        hash_stores_while_stopping = 0;
        const std::string output = stopped_search(fen);
        EXPECT_EQ(hash_stores_while_stopping, 0u) << fen;
        EXPECT_NE(output.find("bestmove "), std::string::npos) << fen;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << fen << "\n" << output;
    }
}

}  // namespace
