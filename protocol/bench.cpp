// The bench: a fixed set of positions, each searched to a fixed depth through the
// engine's own iterative deepening with a cleared table and no game history. The node
// total depends only on the search, so it changes exactly when search behaviour does;
// tests compare it with the expected value kept in tests/data/bench_total.txt. Both
// "morvane bench" and the morvane-bench tool run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eval/eval.h"
#include "protocol/platform.h"
#include "protocol/protocol.h"

namespace {
constexpr int default_depth = 7;
}  // namespace

// Openings, middle games and end games, with captures, promotions, en passant and castling;
// every one a position a client could send.
const char* const bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1NP1/PP1N1PBP/R1BQ1RK1 w - - 0 8",
    "r1bqk2r/pp1nbppp/2p1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQkq - 0 7",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P1B2/4PN2/PPP2PPP/RN1QKB1R w KQkq c6 0 5",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r1b1kb1r/pp1n1ppp/2p1pn2/q7/2BP4/2N2N2/PPPB1PPP/R2QK2R w KQkq - 4 8",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 11",
    "r1bq1rk1/1pp2pbp/p1np1np1/4p3/2PPP3/2N1BP2/PP1QN1PP/R3KB1R w KQ - 0 9",
    "3r1rk1/pp3ppp/2n1b3/q1pp4/8/P1PBPN2/2Q2PPP/R4RK1 w - - 0 16",
    "r4rk1/pp1q1ppp/2n1b3/3pP3/3P4/P1N2N2/1P3PPP/R2Q1RK1 b - - 0 15",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
    "8/5k2/8/3P4/8/8/5K2/8 w - - 0 1",
    "8/8/8/8/5k2/8/3K1P2/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/1p1k4/1P6/3K4/8/8/8 w - - 0 1",
    "8/6p1/5p2/5P2/5K2/8/8/7k w - - 0 1",
    "8/8/8/3k4/8/8/4KQ2/8 w - - 0 1",
    "2k5/8/8/8/8/8/6R1/1R3K2 w - - 0 1",
    "8/P7/8/8/8/8/1k6/4K3 w - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "8/8/4k3/3r4/8/3PK3/8/5R2 w - - 0 1",
    "3r2k1/1p3ppp/p1n5/8/2B5/5N2/PP3PPP/4R1K1 b - - 0 20",
};
const int bench_position_count = sizeof bench_positions / sizeof bench_positions[0];

int bench_command(const char* depth_text) {
    int depth = default_depth;
    if (depth_text) {
        char* end = nullptr;
        const long value = std::strtol(depth_text, &end, 10);
        if (end == depth_text || *end != '\0' || value < 1 || value > 50) {
            std::fprintf(stderr, "bench: depth must be a whole number from 1 to 50\n");
            return 2;
        }
        depth = static_cast<int>(value);
    }
    // The input poll must find nothing to read, whatever the terminal holds.
    input_descriptor = platform_null_input();
    init_hash_keys();
    init_evaluation();
    hash_create_default();

    T_go_limits limits;
    limits.depth_given = true;
    limits.depth = depth;
    u64 total = 0;
    const std::int64_t start = now_ms();
    int index = 0;
    for (const char* fen : bench_positions) {
        T_Bitboard b{};
        const std::string text = std::string("fen ") + fen;
        read_fen(b, text.c_str());
        fill_key_list(game_keys, game_keys_size);
        compute_hash_key(b);
        game_keys[0] = b.hash_key;
        game_length = 0;
        hash_clear();
        const u64 before = nodes_searched_total;
        // Engine output goes nowhere while a search runs; the bench's own lines do not.
        const int saved = platform_silence_output();
        Deepening(b, limits);
        platform_restore_output(saved);
        const u64 nodes = nodes_searched_total - before;
        total += nodes;
        std::printf("Position %2d: %llu nodes\n", ++index, static_cast<unsigned long long>(nodes));
    }
    const auto elapsed_ms = static_cast<unsigned long long>(std::max<std::int64_t>(now_ms() - start, 1));
    // The last two lines are what testing frameworks read.
    std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(total));
    std::printf("Nodes/second: %llu\n", static_cast<unsigned long long>(total) * 1000 / elapsed_ms);
    hash_release();
    return 0;
}
