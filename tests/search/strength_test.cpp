// Strength levels: a level weakens the choice, never the rules. From 1000 up it still
// mates in one; below, it sometimes misses one and sometimes leaves a piece to be taken,
// as a beginner does. Every level answers only legal moves, under every kind of "go",
// varies from one search to the next, keeps to its node budget and reports the line it
// plays; switched off, the engine is the full-strength one.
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
    const auto answer = words_of(bestmove_of(output));  // the move, then any "ponder" reply
    ASSERT_FALSE(answer.empty()) << output;
    EXPECT_EQ(first_move_of(reports.back()), answer[0]) << output;
    for (const auto& line : lines_of(output)) {
        EXPECT_FALSE(starts_with(line, "info  depth ")) << line;
        EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
    }
}

const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// Black's knight on f6 is attacked by the pawn on e5 and must move.
const char* const knight_attacked = "rnbqkb1r/pppppppp/5n2/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2";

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

}  // namespace

// However much the penalties of the levels from 1000 up push them about, a mate in one
// outscores everything (each side to move, a capture that mates included).
TEST(StrengthLevels, FromOneThousandUpEveryMateInOneIsPlayed) {
    for (const std::int32_t elo : {1000, 1350}) {
        for (const T_mate& m : mates) {
            for (int run = 0; run < 10; ++run) {
                const std::string output = search_at(elo, m.fen, game_clocks(10000));
                EXPECT_EQ(bestmove_of(output), m.mate) << elo << ": " << m.fen;
            }
        }
    }
}

// A beginner's level, more often the lower it is, misses a mate in one and leaves a piece
// to be taken, yet most of its moves are its considered ones. In 200 searches the lowest
// level glances about 60 times (each side of the bounds is many standard deviations
// away), and a glance sees neither the mate nor the pawn that attacks the knight.
TEST(StrengthLevels, BeginnerLevelsMissMatesAndLeavePieces) {
    constexpr int searches = 200;
    int missed = 0, left = 0;
    for (int run = 0; run < searches; ++run) {
        missed += bestmove_of(search_at(strength_elo_lowest, mates[0].fen, game_clocks(10000))) != mates[0].mate;
        // The knight on f6, attacked by the pawn on e5, has five squares to go to.
        left += !starts_with(bestmove_of(search_at(strength_elo_lowest, knight_attacked, game_clocks(10000))), "f6");
    }
    EXPECT_GE(missed, 10);
    EXPECT_LE(missed, searches / 2);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, searches / 2);
    EXPECT_GT(strength_level(strength_elo_lowest).glance_permille, strength_level(600).glance_permille);
    EXPECT_GT(strength_level(600).glance_permille, strength_level(800).glance_permille);
    EXPECT_GT(strength_level(800).glance_permille, 0);
    EXPECT_EQ(strength_level(1000).glance_permille, 0);
}

// Every answer of the beginners' levels is legal and the reports name it, whatever the
// "go" (a search stopped at once, a ponder search, a restricted root included), in
// positions full of special moves; the search's own checks of the position stay silent.
// Each level searches each position four times per kind of "go", so the searches it
// makes at a glance are among them.
TEST(StrengthLevels, BeginnerLevelsAnswerLegallyUnderEveryGo) {
    struct T_position {
        const char* fen;
        std::vector<std::string> searchmoves;
    };
    const T_position positions[] = {
        {kiwipete, {"e1g1", "e1c1", "e5f7", "d5e6"}},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e5f6", "e5e6"}},  // en passant
        {"8/1P4k1/8/8/8/8/5Kp1/8 b - - 0 1", {"g2g1n", "g2g1q", "g7f6"}},  // promotions, each side
        {"8/1P4k1/8/8/8/8/5Kp1/8 w - - 0 1", {"b7b8r", "f2g2"}},
        {"4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1", {"e1f2", "e1d2", "e1g1"}},  // in check, castling barred
        {"7k/8/6K1/8/8/8/8/5Q2 b - - 0 1", {"h8g8"}},                       // one legal move
        {mates[0].fen, {"a1a8", "h2h3"}},
        {knight_attacked, {"f6d5", "d7d6", "b8c6"}},
    };
    struct T_go {
        const char* name;
        std::string go;
        std::string after;
    };
    const T_go kinds[] = {
        {"depth", "go depth 4", ""},
        {"nodes", "go nodes 400", ""},
        {"movetime", "go movetime 30", ""},
        {"clocks", "go wtime 2000 btime 2000 winc 20 binc 20 movestogo 30", ""},
        {"infinite", "go infinite", "stop\n"},
        {"ponder", "go ponder wtime 2000 btime 2000", "ponderhit\n"},
        {"searchmoves", "go depth 3 searchmoves", ""},
    };
    constexpr int repeats = 4;
    for (const std::int32_t elo : {400, 600, 800}) {
        for (const T_go& kind : kinds) {
            std::string input = "uci\nsetoption name Ponder value true\nsetoption name UCI_LimitStrength value true\n"
                                "setoption name UCI_Elo value " + std::to_string(elo) + "\nisready\n";
            std::vector<const T_position*> searched;
            for (const T_position& p : positions) {
                std::string go = kind.go;
                if (go.ends_with("searchmoves"))
                    for (const auto& m : p.searchmoves) go += " " + m;
                for (int run = 0; run < repeats; ++run) {
                    input += "position fen " + std::string(p.fen) + "\n" + go + "\n" + kind.after;
                    searched.push_back(&p);
                }
            }
            const auto session = run_engine(input);
            const std::string where = std::to_string(elo) + ", " + kind.name;
            EXPECT_EQ(session.exit_status, 0) << where;
            EXPECT_EQ(session.output.find("ERROR"), std::string::npos) << where << "\n" << session.output;
            // One search's output ends at its answer.
            std::size_t from = session.output.find("readyok");
            std::size_t k = 0;
            for (std::size_t at; (at = session.output.find("bestmove ", from)) != std::string::npos; ++k) {
                const std::size_t end = session.output.find('\n', at) + 1;
                const std::string one = session.output.substr(from, end - from);
                from = end;
                ASSERT_LT(k, searched.size()) << where;
                const T_position& p = *searched[k];
                const std::string move = words_of(bestmove_of(one)).at(0);
                const auto legal = legal_move_texts(p.fen);
                EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << where << ", " << p.fen << ": " << move;
                if (kind.go.ends_with("searchmoves")) {
                    EXPECT_NE(std::find(p.searchmoves.begin(), p.searchmoves.end(), move), p.searchmoves.end())
                        << where << ", " << p.fen << ": " << move;
                }
                // A search stopped before its first iteration ended has nothing to report.
                if (!iteration_reports(one).empty()) expect_reports_of_the_played_line(one);
            }
            EXPECT_EQ(k, searched.size()) << where;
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
