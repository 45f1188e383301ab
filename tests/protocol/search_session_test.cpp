// Whole searches through the real engine binary, as an interface sees them: the exact
// bytes of the reports, which limit ends the deepening, the searches that must answer
// "bestmove 0000", and how "stop", "quit" and other input are treated while a search runs.
// The whole session is written at once, so a line behind "go" is met by the search's own
// input poll (every 50,001 leaves), which makes the point where a search stops depend on
// leaf counts only, not on timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine.h"
#include "support/text.h"
#include "support/transcripts.h"

namespace {

// Output of `commands` after a full handshake, the handshake itself checked and cut off.
T_session_result search_session(const std::string& commands) {
    T_session_result result = run_engine("uci\nisready\n" + commands);
    EXPECT_EQ(result.output.substr(0, handshake.size()), handshake);
    if (result.output.compare(0, handshake.size(), handshake) == 0) result.output.erase(0, handshake.size());
    result.output = mask_speed(result.output);
    return result;
}

int count_lines_starting(const std::string& output, const std::string& prefix) {
    const auto lines = lines_of(output);
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return starts_with(line, prefix); }));
}

int depth_of(const std::string& report) {
    const std::string depth = words_after(report, "depth");
    return depth.empty() ? -1 : std::stoi(depth);
}

// The score as reported: "cp 25" or "mate 3".
std::string score_of(const std::string& report) { return words_after(report, "score", 2); }

// The moves after " pv ", in order.
std::vector<std::string> line_of(const std::string& report) {
    const auto at = report.find(" pv ");
    return at == std::string::npos ? std::vector<std::string>{} : words_of(report.substr(at + 4));
}

std::vector<std::string> legal_moves(const std::string& fen) { return legal_move_texts(fen); }

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

const char* const mate_in_one_white = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const char* const mate_in_one_black = "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1";

}  // namespace

TEST(SearchSession, DepthOneFromTheStartWritesExactlyTheseBytes) {
    const auto result = search_session("position startpos\ngo depth 1\n");
    EXPECT_EQ(result.output, depth_one_from_start);
    EXPECT_EQ(result.exit_status, 0);
}

// A go line without a usable limit searches one iteration, the same as "go depth 1". ("go
// ponder" without a limit is not one of them: it ponders until "ponderhit" or "stop".)
TEST(SearchSession, GoWithoutALimitSearchesDepthOne) {
    for (const char* go : {"go", "gox", "go nodes 0", "go mate -3"}) {
        const auto result = search_session(std::string("position startpos\n") + go + "\n");
        EXPECT_EQ(result.output, depth_one_from_start) << go;
    }
}

// The best-line statics are never reset: in a second identical search the hash move comes
// first with the score and depth last reported, so no best-line info is written at all.
TEST(SearchSession, BestLineReportCarriesOverFromTheSearchBefore) {
    const auto result = search_session("position startpos\ngo depth 1\ngo depth 1\n");
    ASSERT_EQ(result.output.substr(0, depth_one_from_start.size()), depth_one_from_start);
    const std::string second = result.output.substr(depth_one_from_start.size());
    const auto lines = lines_of(second);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "info currmove b1c3 currmovenumber 1 depth 1");
    EXPECT_EQ(count_lines_starting(second, "info  depth"), 0) << second;
    EXPECT_EQ(count_lines_starting(second, "info currmove"), 20);
    EXPECT_EQ(iteration_reports(second), std::vector<std::string>{"info  nps N depth 1 score cp 10 nodes 20 time T hashfull 0 pv b1c3 "});
    EXPECT_EQ(lines.back(), "bestmove b1c3");
}

TEST(SearchSession, LimitsDecideHowManyIterationsRun) {
    struct T_case {
        const char* setup;
        const char* go;
        int iterations;
    };
    const std::vector<T_case> cases = {
        {"position startpos", "go depth 7 depth 9", 9},  // the last value wins
        {"position startpos", "go depth 3", 3},
        {"position startpos", "go movetime 0", 2},             // a budget of 0: the soft stop needs two iterations
        {"position startpos", "go depth 1 movetime 0", 2},     // any budget overrides the depth
        {"position startpos", "go wtime -1000 depth 2", 2},    // an overdrawn clock is a clock: the soft stop
        {"position startpos", "go wtime -1 btime 5000", 2},    // -1 is a number like any other
        {"position startpos moves e2e4", "go wtime 1000", 1},  // black to move: white's clock is not its own
        {"position startpos moves e2e4", "go btime 0 wtime 60000", 2},  // its own empty clock is a budget
        // A move time of 0 with a clock: the first limit reached, at once.
        {"position startpos", "go wtime 300000 btime 300000 movetime 0", 2},
    };
    for (const auto& c : cases) {
        const auto result = search_session(std::string(c.setup) + "\n" + c.go + "\n");
        const auto reports = iteration_reports(result.output);
        ASSERT_EQ(static_cast<int>(reports.size()), c.iterations) << c.go << "\n" << result.output;
        for (int i = 0; i < c.iterations; ++i) EXPECT_EQ(depth_of(reports[i]), i + 1) << c.go;
        EXPECT_EQ(count_lines_starting(result.output, "bestmove "), 1) << c.go;
        EXPECT_EQ(lines_of(result.output).back().substr(0, 9), "bestmove ") << c.go;
        EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << c.go << "\n" << result.output;
    }
}

// A found mate ends the deepening at once, shown positive for the side that mates,
// whichever colour it is.
TEST(SearchSession, MateInOneEndsTheDeepening) {
    struct T_case {
        const char* fen;
        const char* report;
        const char* best_line;
        const char* bestmove;
    };
    const std::vector<T_case> cases = {
        {mate_in_one_white, "info  nps N depth 1 score mate 1 nodes 20 time T hashfull 0 pv d1d8 ",
         "info  depth 1 seldepth 1 score mate 1 nodes 9 time T pv d1d8  ", "bestmove d1d8"},
        {mate_in_one_black, "info  nps N depth 1 score mate 1 nodes 20 time T hashfull 0 pv d8d1 ",
         "info  depth 1 seldepth 1 score mate 1 nodes 6 time T pv d8d1  ", "bestmove d8d1"},
    };
    for (const auto& c : cases) {
        const auto result = search_session(std::string("position fen ") + c.fen + "\ngo depth 5\n");
        EXPECT_EQ(iteration_reports(result.output), std::vector<std::string>{c.report}) << result.output;
        EXPECT_TRUE(contains(lines_of(result.output), c.best_line)) << result.output;
        EXPECT_EQ(lines_of(result.output).back(), c.bestmove);
    }
}

// Mates are counted in moves of the side that mates: the line's half-moves plus one,
// halved, for the side to move; its half-moves halved, negative, when it is mated.
TEST(SearchSession, MateDistanceIsCountedInMoves) {
    struct T_case {
        const char* fen;
        const char* go;
        const char* score;
    };
    const std::vector<T_case> cases = {
        {mate_in_one_white, "go depth 5", "mate 1"},
        {mate_in_one_black, "go depth 5", "mate 1"},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "go depth 6", "mate 2"},
        {"r7/8/8/8/8/1p6/PP6/KBk5 b - - 0 1", "go depth 6", "mate 2"},
        {"8/6k1/8/8/8/8/8/RR4K1 w - - 0 1", "go depth 12", "mate 3"},
        {"rr4k1/8/8/8/8/8/6K1/8 b - - 0 1", "go depth 12", "mate 3"},
        {"kbK5/pp6/RP6/8/8/8/8/8 b - - 1 1", "go depth 6", "mate -1"},
        {"r7/8/8/8/8/rp6/PP6/KBk5 w - - 0 1", "go depth 6", "mate -1"},
        {"8/6k1/R7/8/8/8/8/1R4K1 b - - 0 1", "go depth 8", "mate -3"},
        {"1r4k1/8/8/8/8/r7/6K1/8 w - - 0 1", "go depth 8", "mate -3"},
    };
    for (const auto& c : cases) {
        const auto result = search_session(std::string("position fen ") + c.fen + "\n" + c.go + "\n");
        const auto reports = iteration_reports(result.output);
        ASSERT_FALSE(reports.empty()) << c.fen;
        EXPECT_EQ(score_of(reports.back()), c.score) << c.fen << "\n" << reports.back();
        // The last best-line report, the one that found the mate, says the same at the
        // same depth.
        std::string best_line;
        for (const auto& line : lines_of(result.output))
            if (starts_with(line, "info  depth ")) best_line = line;
        EXPECT_EQ(score_of(best_line), c.score) << c.fen << "\n" << result.output;
        EXPECT_EQ(depth_of(best_line), depth_of(reports.back())) << c.fen << "\n" << result.output;
    }
}

// With no legal move the reports still come (a mate ends the deepening, a stalemate does
// not), but the only honest answer is the null move, whatever the search before found.
TEST(SearchSession, RootWithoutALegalMoveAnswersTheNullMove) {
    struct T_case {
        const char* what;
        const char* fen;
        const char* go;
        const char* expected;
    };
    const std::vector<T_case> cases = {
        {"white mated", "7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "go depth 5",
         "info  nps N depth 1 score mate 0 nodes 0 time T hashfull 0 pv \nbestmove 0000\n"},
        {"black mated", "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "go depth 5",
         "info  nps N depth 1 score mate 0 nodes 0 time T hashfull 0 pv \nbestmove 0000\n"},
        {"black stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3",
         "info  nps N depth 1 score cp 0 nodes 0 time T hashfull 0 pv \n"
         "info  nps N depth 2 score cp 0 nodes 0 time T hashfull 0 pv \n"
         "info  nps N depth 3 score cp 0 nodes 0 time T hashfull 0 pv \n"
         "bestmove 0000\n"},
        {"white stalemated", "8/8/8/8/8/6k1/5q2/7K w - - 0 1", "go depth 2",
         "info  nps N depth 1 score cp 0 nodes 0 time T hashfull 0 pv \n"
         "info  nps N depth 2 score cp 0 nodes 0 time T hashfull 0 pv \n"
         "bestmove 0000\n"},
    };
    for (const auto& c : cases) {
        // A search with a real best move first, so that nothing of it can leak into the answer.
        const auto result =
            search_session("position startpos\ngo depth 1\nposition fen " + std::string(c.fen) + "\n" + c.go + "\n");
        ASSERT_EQ(result.output.substr(0, depth_one_from_start.size()), depth_one_from_start) << c.what;
        EXPECT_EQ(result.output.substr(depth_one_from_start.size()), c.expected) << c.what;
    }
}

// Searches that cannot or need not run answer "bestmove 0000" at once, with no info line,
// whatever an earlier search found.
TEST(SearchSession, SearchesThatCannotRunAnswerOnlyTheNullMove) {
    struct T_case {
        const char* what;
        const char* before;  // commands whose output is not the point
        const char* go;
    };
    const std::vector<T_case> cases = {
        {"depth 0", "position startpos\n", "go depth 0\n"},
        {"negative depth", "position startpos\n", "go depth -3\n"},
        {"depth 0 after a search", "position startpos\ngo depth 2\n", "go depth 0\n"},
        {"no position set up: an empty board", "", "go depth 3\n"},
        {"no black king", "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1\n", "go depth 3\n"},
        {"no white king", "position fen 4k3/8/8/8/8/8/8/8 b - - 0 1\n", "go depth 3\n"},
        {"the side not to move is in check", "position fen 4k3/8/8/8/8/8/8/4RK2 w - - 0 1\n", "go depth 3\n"},
    };
    for (const auto& c : cases) {
        const auto before = search_session(c.before);
        const auto result = search_session(std::string(c.before) + c.go);
        EXPECT_EQ(result.output, before.output + "bestmove 0000\n") << c.what;
        EXPECT_EQ(result.exit_status, 0) << c.what;
    }
}

// An interface that skips the handshake still gets a full search, the same as after it.
TEST(SearchSession, GoBeforeTheHandshakeSearchesNormally) {
    const std::string go = "position startpos\ngo depth 4\n";
    const auto after_handshake = search_session(go);
    ASSERT_EQ(iteration_reports(after_handshake.output).size(), 4u) << after_handshake.output;
    ASSERT_EQ(after_handshake.output.find("ERROR"), std::string::npos) << after_handshake.output;

    const auto without_anything = run_engine(go);
    EXPECT_EQ(mask_speed(without_anything.output), after_handshake.output);
    const auto without_isready = run_engine("uci\n" + go);
    const std::string uci_reply = handshake.substr(0, handshake.find("readyok "));
    EXPECT_EQ(mask_speed(without_isready.output), uci_reply + after_handshake.output);
}

// During a search "stop" ends it with its report and one "bestmove", "quit" ends the
// process with nothing more, "isready" is answered and the search goes on, and any other
// line is lost.
TEST(SearchSession, InputDuringTheSearch) {
    const std::string go = "position startpos\ngo infinite\n";

    const auto stopped = search_session(go + "stop\n");
    auto lines = lines_of(stopped.output);
    ASSERT_GE(lines.size(), 2u) << stopped.output;
    EXPECT_EQ(count_lines_starting(stopped.output, "bestmove "), 1) << stopped.output;
    EXPECT_TRUE(starts_with(lines.back(), "bestmove ")) << stopped.output;
    EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info  nps ")) << stopped.output;
    EXPECT_EQ(stopped.exit_status, 0);

    const auto quit = search_session(go + "quit\n");
    EXPECT_EQ(count_lines_starting(quit.output, "bestmove"), 0) << quit.output;
    EXPECT_FALSE(iteration_reports(quit.output).empty());
    EXPECT_EQ(quit.exit_status, 1);

    const auto ready = search_session(go + "isready\nstop\n");
    EXPECT_EQ(count_lines_starting(ready.output, "readyok "), 1) << ready.output;
    EXPECT_NE(ready.output.find("\nreadyok \n"), std::string::npos) << ready.output;
    EXPECT_LT(ready.output.find("readyok "), ready.output.find("bestmove ")) << ready.output;
    EXPECT_EQ(count_lines_starting(ready.output, "bestmove "), 1) << ready.output;
    EXPECT_EQ(ready.exit_status, 0);
    // Each line read costs one poll: the stop comes later than without the "isready".
    ASSERT_FALSE(iteration_reports(ready.output).empty());
    EXPECT_NE(iteration_reports(ready.output).back(), iteration_reports(stopped.output).back());

    const auto dropped = search_session(go + "position startpos moves e2e4\nucinewgame\nstop\n");
    EXPECT_EQ(count_lines_starting(dropped.output, "bestmove "), 1) << dropped.output;
    EXPECT_EQ(count_lines_starting(dropped.output, "WARNING"), 0) << dropped.output;
    EXPECT_EQ(dropped.exit_status, 0);
}

// A stop in the middle of an iteration cuts the root's move loop short. The answer must
// be a move the root finished in that iteration, or, if it finished none, the line of
// the iteration before; never the move that was cut off, and never something stale from
// an earlier search. The ignored lines before "stop" move the stop to a later poll.
TEST(SearchSession, StopMidIterationAnswersAFinishedLegalMove) {
    struct T_case {
        const char* fen;
        int ignored_lines;
    };
    const std::vector<T_case> cases = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8", 1},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8", 5},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 1},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
    };
    int cut_mid_list = 0;
    for (const auto& c : cases) {
        std::string commands =
            "position startpos moves d2d4\ngo depth 5\nposition fen " + std::string(c.fen) + "\ngo infinite\n";
        for (int i = 0; i < c.ignored_lines; ++i) commands += "ucinewgame\n";
        const auto result = search_session(commands + "stop\n");
        const std::string where =
            std::string(c.fen) + ", stop after " + std::to_string(c.ignored_lines) + " ignored lines";
        ASSERT_EQ(result.exit_status, 0) << where;
        EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << where << "\n" << result.output;

        // Only the second search matters from here on.
        const auto first_answer = result.output.find("bestmove ");
        ASSERT_NE(first_answer, std::string::npos) << where;
        const std::string second = result.output.substr(result.output.find('\n', first_answer) + 1);
        const auto lines = lines_of(second);
        ASSERT_GE(lines.size(), 3u) << where;
        EXPECT_EQ(count_lines_starting(second, "bestmove"), 1) << where;
        ASSERT_TRUE(starts_with(lines.back(), "bestmove ")) << where;
        const std::string bestmove = lines.back().substr(9);
        EXPECT_TRUE(contains(legal_moves(c.fen), bestmove)) << where << ": bestmove " << bestmove;

        // The root moves announced in the last iteration begun; the last one was cut off.
        std::string cut_depth;
        for (const auto& line : lines)
            if (starts_with(line, "info currmove ")) cut_depth = words_after(line, "depth");
        std::vector<std::string> announced;
        for (const auto& line : lines)
            if (starts_with(line, "info currmove ") && words_after(line, "depth") == cut_depth)
                announced.push_back(line.substr(14, line.find(' ', 14) - 14));
        ASSERT_FALSE(announced.empty()) << where;
        if (announced.size() < legal_moves(c.fen).size()) ++cut_mid_list;

        const auto reports = iteration_reports(second);
        ASSERT_FALSE(reports.empty()) << where;
        const std::string& stopped = reports.back();
        ASSERT_FALSE(line_of(stopped).empty()) << where;
        EXPECT_EQ(line_of(stopped).front(), bestmove) << where;
        if (announced.size() == 1) {
            // Stopped inside its first root move, the iteration has nothing to report: the
            // answer is the iteration before's, and only the count of nodes follows it.
            EXPECT_EQ(std::to_string(depth_of(stopped) + 1), cut_depth) << where;
            EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info nodes ")) << where << "\n" << second;
            EXPECT_EQ(lines[lines.size() - 3].substr(0, 14), "info currmove ") << where;
        } else {
            EXPECT_EQ(std::to_string(depth_of(stopped)), cut_depth) << where;
            EXPECT_EQ(lines[lines.size() - 3].substr(0, 14), "info currmove ")
                << where << ": the cut-off move must not be reported";
            announced.pop_back();
            EXPECT_TRUE(contains(announced, bestmove)) << where << ": bestmove " << bestmove;
        }
    }
    // The root leaves its loop at the stop instead of announcing the remaining moves.
    EXPECT_GT(cut_mid_list, 0);
}

// A FEN crowded with queens and promoting pawns makes one leaf's capture search run for
// minutes; "stop" and "quit" must still reach it, and the answer must be a legal move
// even when the stop comes before the first root move is finished.
TEST(SearchSession, StopReachesAnExplodingCaptureSearch) {
    const std::string fen = "rnbq1kbn/PPP5/q3PPPP/4BNR1/RNBQKBNR/RNBQ4/pppppp2/8 b - - 0 1";
    const std::string go = "position fen " + fen + "\ngo infinite\n";

    const auto stopped = search_session(go + "stop\n");
    EXPECT_EQ(stopped.exit_status, 0);
    EXPECT_EQ(stopped.output.find("ERROR"), std::string::npos) << stopped.output;
    const auto lines = lines_of(stopped.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(count_lines_starting(stopped.output, "bestmove "), 1) << stopped.output;
    ASSERT_TRUE(starts_with(lines.back(), "bestmove ")) << stopped.output;
    EXPECT_TRUE(contains(legal_moves(fen), lines.back().substr(9))) << lines.back();

    const auto quit = search_session(go + "quit\n");
    EXPECT_EQ(quit.exit_status, 1);
    EXPECT_EQ(count_lines_starting(quit.output, "bestmove"), 0) << quit.output;
}
