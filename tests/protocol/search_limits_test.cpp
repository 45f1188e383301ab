// The "go" limits beyond depth and clocks (nodes, mate, searchmoves), the MultiPV and
// Clear Hash options, and the searches that must end by themselves: how the go reader
// fills the limits record, and what the real engine binary answers with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/engine.h"
#include "support/transcripts.h"

namespace {

long long number_of(const std::string& line, const std::string& name) {
    return std::atoll(words_after(line, name).c_str());
}

std::string bestmove_of(const std::string& output) {
    for (const auto& line : lines_of(output))
        if (starts_with(line, "bestmove ")) return line.substr(9);
    return "";
}

std::string first_move_of(const std::string& report) {
    const auto pv = report.find(" pv ");
    return pv == std::string::npos ? "" : report.substr(pv + 4, report.find(' ', pv + 4) - pv - 4);
}

std::string session(const std::string& commands) { return run_engine("uci\nisready\n" + commands).output; }

const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

}  // namespace

TEST(GoReader, FillsTheLimitsRecord) {
    struct T_case {
        const char* line;
        std::int32_t depth;
        u64 nodes;
        std::int32_t mate;
        bool infinite;
        std::vector<std::string> searchmoves;
    };
    const std::vector<T_case> cases = {
        {"go nodes 20000", -1, 20000, 0, false, {}},
        {"go mate 2", -1, 0, 2, false, {}},
        {"go nodes 0 mate -1", -1, 0, 0, false, {}},  // nothing asked for
        {"go nodes", -1, 0, 0, false, {}},            // no value: no limit
        {"go depth 6 nodes 99999999999", 6, 2147483647, 0, false, {}},
        {"go searchmoves e2e4 d2d4", -1, 0, 0, false, {"e2e4", "d2d4"}},
        // The list ends at the next keyword, whichever it is.
        {"go searchmoves a2a3  h2h3 depth 3 infinite", 3, 0, 0, true, {"a2a3", "h2h3"}},
        {"go infinite searchmoves e7e8q", -1, 0, 0, true, {"e7e8q"}},
        // Anything may stand in the list; too long a word is kept cut short, so that it names no move.
        {"go searchmoves xyzzy e2e4extra", -1, 0, 0, false, {"xyzzy", "e2e4ext"}},
        {"go searchmoves", -1, 0, 0, false, {}},
    };
    for (const auto& c : cases) {
        T_go_limits limits;
        read_go_limits(c.line, limits);
        EXPECT_EQ(limits.depth, c.depth) << c.line;
        EXPECT_EQ(limits.nodes, c.nodes) << c.line;
        EXPECT_EQ(limits.mate, c.mate) << c.line;
        EXPECT_EQ(limits.infinite, c.infinite) << c.line;
        std::vector<std::string> moves(limits.searchmoves, limits.searchmoves + limits.searchmoves_count);
        EXPECT_EQ(moves, c.searchmoves) << c.line;
    }
}

TEST(GoReader, AListLongerThanTheRecordKeepsItsFirstMoves) {
    std::string line = "go searchmoves";
    for (int i = 0; i < max_searchmoves + 10; ++i) line += " a2a3";
    line += " depth 2";
    T_go_limits limits;
    read_go_limits(line.c_str(), limits);
    EXPECT_EQ(limits.searchmoves_count, max_searchmoves);
    EXPECT_EQ(limits.depth, 2);
}

// A node limit ends the search close after that many nodes, however many iterations it
// took, and the answer is the best move found by then.
TEST(SearchLimits, NodeLimitEndsTheSearchJustPastIt) {
    for (const std::string& fen : {std::string(start_position_text), "fen " + std::string(kiwipete)}) {
        for (const long long limit : {20000LL, 1000LL}) {
            const std::string output =
                session("position " + fen + "\ngo nodes " + std::to_string(limit) + "\n");
            const auto reports = iteration_reports(output);
            ASSERT_FALSE(reports.empty()) << output;
            const long long nodes = number_of(reports.back(), "nodes");
            EXPECT_GE(nodes, limit) << fen;
            EXPECT_LE(nodes, limit + 10) << fen;  // the looks at the count close in on the limit
            EXPECT_GT(reports.size(), 2u) << fen;  // it deepened, not one ply and out
            EXPECT_FALSE(bestmove_of(output).empty());
        }
    }
}

// Nodes and time count from the "go": over a search they only grow.
TEST(SearchLimits, ReportsCountNodesAndTimeSinceTheGo) {
    const std::string output = session("position fen " + std::string(kiwipete) + "\ngo depth 6\n");
    long long nodes = 0, time = 0;
    int with_pv = 0;
    for (const auto& line : lines_of(output)) {
        ASSERT_FALSE(line.empty()) << output;
        if (line.find(" pv ") == std::string::npos) continue;
        ++with_pv;
        ASSERT_FALSE(words_after(line, "time").empty()) << line;
        EXPECT_GE(number_of(line, "nodes"), nodes) << line;
        EXPECT_GE(number_of(line, "time"), time) << line;
        nodes = number_of(line, "nodes");
        time = number_of(line, "time");
    }
    EXPECT_GT(with_pv, 6);
}

// "go mate N" deepens until it finds a mate in N for the side to move, and plays it.
TEST(SearchLimits, MateLimitFindsTheMate) {
    const std::string output = session("position fen kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\ngo mate 2\n");
    const auto reports = iteration_reports(output);
    ASSERT_FALSE(reports.empty()) << output;
    EXPECT_EQ(words_after(reports.back(), "mate"), "2") << reports.back();
    EXPECT_EQ(bestmove_of(output), "a1a6");
    // Without a mate to find it stops at 2N - 1 plies with the best move it has.
    const auto none = iteration_reports(session("position startpos\ngo mate 2\n"));
    ASSERT_EQ(none.size(), 3u);
}

TEST(SearchLimits, SearchmovesRestrictsTheRoot) {
    struct T_case {
        const char* go;
        std::vector<std::string> allowed;  // empty: every move
    };
    const std::vector<T_case> cases = {
        {"go depth 3 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}},
        {"go searchmoves h2h3 depth 2", {"h2h3"}},
        // Unreadable and illegal moves are skipped; the legal rest stays.
        {"go depth 2 searchmoves e2e5 zz g1f3 e7e5", {"g1f3"}},
    };
    for (const auto& c : cases) {
        const std::string output = session(std::string("position startpos\n") + c.go + "\n");
        for (const auto& line : lines_of(output)) {
            if (!starts_with(line, "info currmove ")) continue;
            const std::string move = line.substr(14, 4);
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), move), c.allowed.end()) << c.go << ": " << line;
        }
        const std::string best = bestmove_of(output);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), best), c.allowed.end()) << c.go << ": " << best;
    }
    // With no legal move left in the list, the list is ignored.
    const std::string ignored = session("position startpos\ngo depth 1 searchmoves e2e5\n");
    const std::string plain = session("position startpos\ngo depth 1\n");
    EXPECT_EQ(mask_speed(ignored), mask_speed(plain));
}

// MultiPV k: each iteration reports the k best root moves, distinct, best first, and the
// answer is line 1's move. Back at 1 the search is the ordinary one, byte for byte.
TEST(SearchOptions, MultiPVReportsTheBestLinesBestFirst) {
    const std::string output = session("setoption name MultiPV value 3\nposition startpos\ngo depth 5\n");
    const auto reports = iteration_reports(output);
    ASSERT_EQ(reports.size(), 15u) << output;
    for (std::size_t depth = 1; depth <= 5; ++depth) {
        std::vector<std::string> moves;
        for (int k = 0; k < 3; ++k) {
            const std::string& line = reports[(depth - 1) * 3 + k];
            EXPECT_EQ(words_after(line, "multipv"), std::to_string(k + 1)) << line;
            EXPECT_EQ(words_after(line, "depth"), std::to_string(depth)) << line;
            if (k > 0) {
                EXPECT_LE(number_of(line, "cp"), number_of(reports[(depth - 1) * 3 + k - 1], "cp")) << line;
            }
            const std::string move = first_move_of(line);
            EXPECT_EQ(std::find(moves.begin(), moves.end(), move), moves.end()) << line;
            moves.push_back(move);
        }
    }
    EXPECT_EQ(bestmove_of(output), first_move_of(reports[12]));

    // Fewer legal moves than lines: as many lines as moves.
    const auto two = iteration_reports(session("setoption name MultiPV value 5\nposition fen 7k/8/8/8/8/8/8/K7 w - - 0 1\n"
                                               "go depth 1\n"));
    EXPECT_EQ(two.size(), 3u);

    const std::string back = session("setoption name MultiPV value 3\nsetoption name multipv value 1\n"
                                     "position startpos\ngo depth 1\n");
    EXPECT_EQ(mask_speed(back).substr(handshake.size()), depth_one_from_start);
}

// "Clear Hash" forgets everything the table learnt: a search after it is the same as the
// first one, where without it the table's moves change the second search.
TEST(SearchOptions, ClearHashEmptiesTheTable) {
    const auto second_search = [](const std::string& between) {
        const std::string output = mask_speed(session("position startpos\ngo depth 5\n" + between + "go depth 5\n"));
        const auto first_end = output.find("bestmove ");
        const std::string first = output.substr(handshake.size(), first_end - handshake.size());
        const std::string second = output.substr(output.find('\n', first_end) + 1);
        return std::make_pair(first, second.substr(0, second.find("bestmove ")));
    };
    const auto [first, after_clear] = second_search("setoption name Clear Hash\n");
    EXPECT_EQ(after_clear, first);
    const auto [same_first, without_clear] = second_search("");
    EXPECT_NE(without_clear, same_first);
    // Before "uci" there is no table to clear; the button must not fail.
    EXPECT_EQ(run_engine("setoption name Clear Hash\nisready\n").output, "readyok \n");
}

// However short the move time, and however late the search starts after its "go" was
// read, a search with legal moves answers one of them.
TEST(SearchLimits, TinyMoveTimeStillAnswersALegalMove) {
    prepare_engine_tables();
    T_Bitboard b = position_from_fen(start_position_text + 4);
    T_go_limits limits;
    limits.movetime = 0.001;
    limits.received_ms = now_ms() - 5000;  // the machine stalled between reading "go" and searching
    testing::internal::CaptureStdout();
    Deepening(b, limits);
    const std::string output = testing::internal::GetCapturedStdout();
    const auto legal = legal_move_texts(start_position_text + 4);
    EXPECT_NE(std::find(legal.begin(), legal.end(), bestmove_of(output)), legal.end()) << output;
}

// A client that goes away during "go infinite" can never send its "stop": the end of the
// input stops the search, which answers and ends the engine normally. Searches with an
// end of their own still run to it.
TEST(SearchLimits, EndOfInputEndsAnInfiniteSearch) {
    T_live_engine engine = start_live_engine();
    send_text(engine, "uci\nisready\nposition startpos\ngo infinite\n");
    ASSERT_TRUE(wait_for_line(engine, "info  nps ", 10000));
    // The search would otherwise deepen for minutes; the poll looks every few milliseconds.
    const int status = finish_live_engine(engine, 20000);
    EXPECT_EQ(status, 0);
    bool answered = false;
    for (const auto& line : engine.lines) answered |= starts_with(line.text, "bestmove ");
    EXPECT_TRUE(answered);

    const std::string depth = run_engine("uci\nisready\nposition startpos\ngo depth 6\n").output;
    EXPECT_EQ(iteration_reports(depth).size(), 6u);
}
