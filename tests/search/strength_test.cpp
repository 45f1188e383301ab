// Strength levels: a level weakens the choice, never the rules. It still mates in one,
// answers only legal moves, varies from one search to the next, keeps to its node budget
// and reports the line it plays; switched off, the engine is the full-strength one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/engine.h"
#include "support/transcripts.h"

namespace {

// A ten-second game's clocks: the level's own limits, not the clock, end the search.
T_go_limits game_clocks(std::int64_t ms) {
    T_go_limits limits;
    limits.wtime_given = limits.btime_given = true;
    limits.wtime_ms = limits.btime_ms = ms;
    return limits;
}

// One search in-process at level `elo`, returning what it wrote.
std::string search_at(std::int32_t elo, const std::string& fen, const T_go_limits& limits) {
    prepare_engine_tables();
    reset_options();
    options[option_limit_strength].value = 1;
    options[option_elo].value = elo;
    game_length = 0;
    T_Bitboard b = position_from_fen(fen);
    testing::internal::CaptureStdout();
    Deepening(b, limits);
    const std::string output = testing::internal::GetCapturedStdout();
    reset_options();
    return output;
}

// What every search at a level must say: only iteration reports of the played line (no
// root best-line reports, no line numbers), the last one's move being the answer.
void expect_reports_of_the_played_line(const std::string& output) {
    const auto reports = iteration_reports(output);
    ASSERT_FALSE(reports.empty()) << output;
    EXPECT_EQ(first_move_of(reports.back()), bestmove_of(output)) << output;
    for (const auto& line : lines_of(output)) {
        EXPECT_FALSE(starts_with(line, "info  depth ")) << line;
        EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
    }
}

const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

}  // namespace

// However much the lowest level's penalties push it about, a mate in one outscores
// everything (each side to move, a capture that mates included), and every answer in
// positions full of special moves is legal.
TEST(StrengthLevels, LowestLevelMatesInOneAndPlaysOnlyLegalMoves) {
    struct T_mate {
        const char* fen;
        const char* mate;
    };
    const T_mate mates[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8"},
        {"3q2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
    };
    for (const T_mate& m : mates) {
        for (int run = 0; run < 5; ++run) {
            const std::string output = search_at(strength_elo_lowest, m.fen, game_clocks(10000));
            EXPECT_EQ(bestmove_of(output), m.mate) << m.fen;
        }
    }
    const char* const positions[] = {
        kiwipete,
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",  // en passant
        "8/1P4k1/8/8/8/8/5Kp1/8 b - - 0 1",                               // promotions, each side
        "8/1P4k1/8/8/8/8/5Kp1/8 w - - 0 1",
        "4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1",                             // in check, castling barred
        "7k/8/6K1/8/8/8/8/5Q2 b - - 0 1",                                  // one legal move
    };
    for (const char* fen : positions) {
        const auto legal = legal_move_texts(fen);
        for (int run = 0; run < 5; ++run) {
            const std::string output = search_at(strength_elo_lowest, fen, game_clocks(10000));
            EXPECT_NE(std::find(legal.begin(), legal.end(), bestmove_of(output)), legal.end())
                << fen << ": " << bestmove_of(output);
            expect_reports_of_the_played_line(output);
        }
    }
}

// Games against a level differ: twenty searches of the same position, with moves of
// nearly equal worth, do not all answer the same move.
TEST(StrengthLevels, SearchesOfOnePositionDiffer) {
    std::set<std::string> answers;
    for (int run = 0; run < 20; ++run) answers.insert(bestmove_of(search_at(1200, start_position_text + 4, game_clocks(10000))));
    EXPECT_GT(answers.size(), 1u);
}

// With an hour on the clock a level still stops at its own node budget and depth, the
// lowest levels far below a full-strength search; the reports count every node. So it
// does with an increment or moves to go, whose cap is a deadline from the "go".
TEST(StrengthLevels, SearchStaysWithinItsNodeBudget) {
    T_go_limits hour = game_clocks(3600000);
    T_go_limits with_increment = hour;
    with_increment.winc_ms = with_increment.binc_ms = 60000;
    T_go_limits moves_to_go = hour;
    moves_to_go.movestogo = 10;
    for (const T_go_limits& limits : {hour, with_increment, moves_to_go}) {
        for (const std::int32_t elo : {strength_elo_lowest, 1350, 1500, 1700}) {
            const T_strength level = strength_level(elo);
            const std::string output = search_at(elo, kiwipete, limits);
            expect_reports_of_the_played_line(output);
            const std::string last = iteration_reports(output).back();
            const u64 nodes = std::strtoull(words_after(last, "nodes").c_str(), nullptr, 10);
            EXPECT_LE(search_state.nodes_before, level.nodes + 10) << elo;  // the looks close in on the budget
            EXPECT_LE(nodes, search_state.nodes_before) << elo;
            EXPECT_LE(std::atoi(words_after(last, "depth").c_str()), level.depth) << elo;
        }
    }
    // Weaker levels get less of everything.
    EXPECT_LT(strength_level(strength_elo_lowest).nodes, strength_level(1500).nodes);
    EXPECT_GT(strength_level(strength_elo_lowest).penalty_cp, strength_level(1500).penalty_cp);
}

// The options take effect at the next "go": a level's search between two full-strength
// ones leaves nothing behind, so the search after it (on a cleared table) is the
// full-strength search byte for byte.
TEST(StrengthLevels, SwitchedOffTheSearchIsFullStrength) {
    const std::string plain = "position startpos\ngo depth 5\n";
    const std::string reference = mask_speed(run_engine("uci\nisready\n" + plain).output);
    const std::string output = mask_speed(run_engine("uci\nisready\nsetoption name UCI_LimitStrength value true\n"
                                                     "setoption name UCI_Elo value 1000\n" + plain +
                                                     "setoption name UCI_LimitStrength value false\n"
                                                     "setoption name Clear Hash\n" + plain)
                                              .output);
    const auto first_end = output.find("bestmove ");
    ASSERT_NE(first_end, std::string::npos) << output;
    expect_reports_of_the_played_line(output.substr(0, output.find('\n', first_end) + 1));
    EXPECT_EQ(output.substr(output.find('\n', first_end) + 1), reference.substr(handshake.size()));
}
