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
        EXPECT_EQ(limits.depth_given ? limits.depth : -1, c.depth) << c.line;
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
            // The count of the last line that gives one: an iteration stopped inside its
            // first root move has no report of its own, only its nodes.
            long long nodes = 0;
            for (const auto& line : lines_of(output))
                if (!starts_with(line, "info currmove ") && !words_after(line, "nodes").empty())
                    nodes = number_of(line, "nodes");
            EXPECT_GE(nodes, limit) << fen;
            EXPECT_LE(nodes, limit + 10) << fen;  // the looks at the count close in on the limit
            EXPECT_GE(reports.size(), 2u) << fen;  // it deepened, not one ply and out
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

// "go mate N" deepens until an iteration proves a mate in N moves or fewer, and answers
// at once; pruning can hide a mate at 2N - 1 plies, so depth alone is no end. Quiet first
// moves and king walks included, each side to move.
TEST(SearchLimits, MateLimitDeepensUntilItProvesTheMate) {
    struct T_case {
        const char* fen;
        int moves;
        const char* bestmove;  // where only one move mates in time
    };
    const std::vector<T_case> cases = {
        {"3k4/8/3K4/8/8/8/8/6R1 w - - 0 1", 1, "g1g8"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, "c6b6"},  // the king first, then the rook mates
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, "a1a6"},
        {"6k1/8/8/5K2/8/8/8/4Q3 w - - 0 1", 3, ""},
        {"6k1/8/8/5K2/8/8/8/4Q3 w - - 0 1", 4, ""},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},  // a sacrifice first
        {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 4, ""},
        {"k7/8/8/8/4K3/8/8/7R w - - 0 1", 5, ""},  // a long king walk
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.fen) + ", go mate " + std::to_string(c.moves);
        const std::string output = session("position fen " + std::string(c.fen) + "\ngo mate " +
                                           std::to_string(c.moves) + "\n");
        const auto reports = iteration_reports(output);
        ASSERT_FALSE(reports.empty()) << where;
        // The first iteration with such a mate is the last one.
        for (std::size_t k = 0; k + 1 < reports.size(); ++k) {
            const std::string mate = words_after(reports[k], "mate");
            EXPECT_TRUE(mate.empty() || std::atoi(mate.c_str()) > c.moves) << where << "\n" << reports[k];
        }
        const int mate = std::atoi(words_after(reports.back(), "mate").c_str());
        EXPECT_GE(mate, 1) << where << "\n" << reports.back();
        EXPECT_LE(mate, c.moves) << where << "\n" << reports.back();
        EXPECT_EQ(bestmove_of(output), first_move_of(reports.back())) << where;
        if (*c.bestmove) {
            EXPECT_EQ(bestmove_of(output), c.bestmove) << where;
        }
    }
    // Without a mate to find, another limit given with it ends the search.
    EXPECT_EQ(iteration_reports(session("position startpos\ngo mate 2 depth 4\n")).size(), 4u);
    const std::string nodes = session("position startpos\ngo mate 1 nodes 5000\n");
    EXPECT_FALSE(bestmove_of(nodes).empty()) << nodes;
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

// With several lines, a mate in line 1 ends the deepening only once every line has a mate
// score: the other lines keep deepening to the depth asked for, not left at the shallow,
// meaningless scores of the iteration that found the mate. One line, or a strength level
// (which searches several lines of its own), still ends on line 1's first mate.
TEST(SearchOptions, SeveralLinesDeepenPastAMateInTheFirst) {
    const char* const mate_in_two = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10";
    const char* const three_mates = "7k/8/6K1/8/8/8/Q7/8 w - - 0 1";  // Qa8 mates, Qa1 and Qb2 in two
    struct T_case {
        const char* options;
        const char* fen;
        const char* go;
        std::size_t lines;  // reported per iteration
        int last_depth;
        bool every_line_mates;
    };
    const std::vector<T_case> cases = {
        {"setoption name MultiPV value 3\n", mate_in_two, "go depth 10", 3, 10, false},
        {"", mate_in_two, "go depth 10", 1, 2, true},
        {"setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1500\n", mate_in_two,
         "go depth 10", 1, 2, true},
        {"setoption name MultiPV value 3\n", three_mates, "go depth 30", 3, 2, true},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.options) + c.fen + ", " + c.go;
        const std::string output = session(std::string(c.options) + "position fen " + c.fen + "\n" + c.go + "\n");
        const auto reports = iteration_reports(output);
        ASSERT_GE(reports.size(), c.lines) << where;
        const std::vector<std::string> last(reports.end() - static_cast<std::ptrdiff_t>(c.lines), reports.end());
        bool every_line_mates = true;
        for (const auto& line : last) {
            EXPECT_EQ(number_of(line, "depth"), c.last_depth) << where << "\n" << line;
            every_line_mates &= !words_after(line, "mate").empty();
        }
        EXPECT_EQ(every_line_mates, c.every_line_mates) << where << "\n" << output;
        // Line 1 keeps its mate all the way, and it is the answer.
        EXPECT_FALSE(words_after(last.front(), "mate").empty()) << where << "\n" << last.front();
        if (c.fen == mate_in_two) {
            EXPECT_EQ(bestmove_of(output), "d5f6") << where;
        }
    }
}

// A limit can end a search before its first root move is done, with one line or several,
// fresh or after other searches: the answer is still a legal move of the position
// searched, no report goes out without a move, and every set of lines reported is whole,
// numbered 1..k in order with k distinct first moves, never a line of an earlier depth
// repeating a move of a later one.
TEST(SearchOptions, EveryLimitAnswersALegalMoveWithAnyNumberOfLines) {
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    for (const int lines : {1, 3}) {
        for (const char* before : {"", "position startpos\ngo depth 3\n"}) {
            for (const int nodes : {1, 40, 700, 3000, 9000}) {
                const std::string where = "MultiPV " + std::to_string(lines) + ", go nodes " +
                                          std::to_string(nodes) + (*before ? " after a search" : "");
                std::string output = session("setoption name MultiPV value " + std::to_string(lines) + "\n" + before +
                                             "position startpos moves e2e4\ngo nodes " + std::to_string(nodes) + "\n");
                if (*before) output = output.substr(output.find("bestmove ") + 9);
                const auto legal = legal_move_texts(after_e4);
                EXPECT_NE(std::find(legal.begin(), legal.end(), bestmove_of(output)), legal.end())
                    << where << ": bestmove " << bestmove_of(output);
                const auto reports = iteration_reports(output);
                std::vector<std::string> set;
                for (const auto& report : reports) {
                    ASSERT_FALSE(first_move_of(report).empty()) << where << ": " << report;
                    EXPECT_NE(std::find(legal.begin(), legal.end(), first_move_of(report)), legal.end()) << report;
                    if (lines == 1) continue;
                    const std::string number = words_after(report, "multipv");
                    if (number == "1") set.clear();
                    EXPECT_EQ(number, std::to_string(set.size() + 1)) << where << ": " << report;
                    EXPECT_EQ(std::find(set.begin(), set.end(), first_move_of(report)), set.end()) << where << ": " << report;
                    set.push_back(first_move_of(report));
                }
                if (lines > 1 && !reports.empty()) {
                    // Only a first iteration cut short has no earlier lines to fill its set with.
                    if (words_after(reports.back(), "depth") != "1") {
                        EXPECT_EQ(set.size(), 3u) << where << "\n" << output;
                    }
                    EXPECT_EQ(bestmove_of(output), first_move_of(reports[reports.size() - set.size()])) << where;
                }
                // Several lines are reported only as whole sets, once each line's place is known.
                if (lines > 1) {
                    for (const auto& line : lines_of(output))
                        EXPECT_FALSE(starts_with(line, "info  depth ")) << where << ": " << line;
                }
            }
        }
    }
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
    limits.movetime_given = true;
    limits.movetime_ms = 1;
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
