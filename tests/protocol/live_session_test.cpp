// Sessions written line by line while the engine works, as a client writes them, with
// every time measured here, outside the engine: a fixed time per move is kept, "isready"
// is answered during a search without disturbing it, and an infinite search answers only
// after "stop".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine.h"
#include "support/text.h"
#include "support/transcripts.h"

namespace {

const char* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const char* const bare_kings = "8/8/8/3k4/8/8/3K4/8 w - - 0 1";

int depth_of(const std::string& report) {
    const auto at = report.find(" depth ");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 7);
}

// An engine past the handshake.
T_live_engine ready_engine() {
    T_live_engine engine = start_live_engine();
    send_text(engine, "uci\nisready\n");
    EXPECT_TRUE(wait_for_line(engine, "readyok ", 10000));
    return engine;
}

// Waits for an iteration report of at least `depth`; its depth, or -1.
int wait_for_depth(T_live_engine& engine, int depth, double timeout_ms) {
    const double deadline = session_ms(engine) + timeout_ms;
    while (wait_for_line(engine, "info  nps ", deadline - session_ms(engine)))
        if (depth_of(engine.lines[engine.next - 1].text) >= depth) return depth_of(engine.lines[engine.next - 1].text);
    return -1;
}

int count_starting(const T_live_engine& engine, const std::string& prefix) {
    int n = 0;
    for (const auto& line : engine.lines) n += starts_with(line.text, prefix);
    return n;
}

// The output with the speed and time figures masked and the "readyok " replies taken out.
std::vector<std::string> output_without_readyok(const T_live_engine& engine) {
    std::vector<std::string> lines;
    for (const auto& line : engine.lines)
        if (line.text != "readyok ") lines.push_back(mask_speed(line.text));
    return lines;
}

// A late run as a failure shows it: its wall-clock time, the engine's processor time
// during it and the time it waited for a processor other programs held (the machine's
// share of the delay).
struct T_usage {
    double processor_ms, waiting_ms;
};

T_usage usage_of(const T_live_engine& engine) {
    return {live_engine_processor_ms(engine), live_engine_waiting_ms(engine)};
}

std::string late_run(double took_ms, const T_live_engine& engine, const T_usage& before) {
    const T_usage now = usage_of(engine);
    return "\n  " + std::to_string(took_ms) + " ms, the engine on a processor for " +
           std::to_string(now.processor_ms - before.processor_ms) + " ms and waiting for one " +
           std::to_string(now.waiting_ms - before.waiting_ms) + " ms";
}

// "go movetime N" answers within N milliseconds of the "go", counted by the client, with a
// legal move and its last iteration report before it, even where the next iteration
// would take far longer than N. Each run of a case must answer with such a move; one run
// in time is enough for the limit.
TEST(LiveSession, FixedTimePerMoveIsKept) {
    struct T_case {
        const char* fen;
        int movetime;
    };
    const std::vector<T_case> cases = {
        {start_fen, 1000},
        {kiwipete, 300},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 100},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 50},
    };
    T_live_engine engine = ready_engine();
    for (const auto& c : cases) {
        const std::string where = std::string(c.fen) + ", movetime " + std::to_string(c.movetime);
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            const T_usage before = usage_of(engine);
            const double sent = session_ms(engine);
            send_text(engine,
                      "position fen " + std::string(c.fen) + "\ngo movetime " + std::to_string(c.movetime) + "\n");
            ASSERT_TRUE(wait_for_line(engine, "bestmove ", c.movetime + 10000.0)) << where;
            const T_output_line& answer = engine.lines[engine.next - 1];
            kept = answer.at_ms - sent <= c.movetime;
            if (!kept) late += late_run(answer.at_ms - sent, engine, before);
            const std::string move = answer.text.substr(9);
            const auto legal = legal_move_texts(c.fen);
            EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << where << ": bestmove " << move;
            ASSERT_GE(engine.next, 2u);
            // The last report, or the count of a search stopped inside its first root move.
            const std::string& last = engine.lines[engine.next - 2].text;
            EXPECT_TRUE(starts_with(last, "info  nps ") || starts_with(last, "info nodes ")) << where;
        }
        EXPECT_TRUE(kept) << where << ": every run too late:" << late;
    }
    EXPECT_EQ(finish_live_engine(engine), 0);
}

namespace {

// The answer to `go` on `fen` (from an empty table) within `within_ms` of the "go",
// counted by the client, and a legal move; the last report's depth, or -1. The time the
// engine waited, after that moment, for a processor other programs held is the machine's
// lateness, not the engine's; one run in time is enough (every run must give a legal move).
struct T_timed_answer {
    bool kept;
    int depth;       // of the last iteration report of the run in time, or of the last run
    std::string late;
};

T_timed_answer answer_within(T_live_engine& engine, const std::string& fen, const std::string& go, double within_ms,
                             int runs = timing_runs) {
    const std::string where = fen + ", " + go;
    T_timed_answer result{false, -1, ""};
    for (int run = 0; run < runs && !result.kept; ++run) {
        const T_usage before = usage_of(engine);
        const double sent = session_ms(engine);
        // Each run from an empty table: a table the run before filled makes every
        // iteration quick.
        send_text(engine, "setoption name Clear Hash\nposition fen " + fen + "\n" + go + "\n");
        const std::size_t first = engine.next;
        const bool in_time = wait_for_line(engine, "bestmove ", within_ms - (session_ms(engine) - sent));
        // Past the promised moment, the time the engine waited for a processor is the
        // busy machine's lateness; a deadline kept on the wall clock is not delayed by
        // the waiting before it.
        const T_usage at_promise = usage_of(engine);
        EXPECT_TRUE(in_time || wait_for_line(engine, "bestmove ", 10000.0)) << where;
        if (engine.next <= first) return result;
        const T_output_line& answer = engine.lines[engine.next - 1];
        const double waited = in_time ? 0.0 : std::max(0.0, usage_of(engine).waiting_ms - at_promise.waiting_ms);
        result.kept = answer.at_ms - sent - waited <= within_ms;
        if (!result.kept) result.late += late_run(answer.at_ms - sent, engine, before);
        result.depth = -1;
        for (std::size_t k = first; k + 1 < engine.next; ++k)
            if (starts_with(engine.lines[k].text, "info  nps ")) result.depth = depth_of(engine.lines[k].text);
        const std::string move = answer.text.substr(9);
        const auto legal = legal_move_texts(fen);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << where << ": bestmove " << move;
    }
    return result;
}

const char* const middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

}  // namespace

// With an increment or moves to go the clock is capped by a deadline from the "go": the
// answer, a legal move, comes within the cap even where the next iteration would take far
// longer, and within the clock itself however large the increment that only follows the
// move.
TEST(LiveSession, ClockWithIncrementOrMovesToGoIsCappedFromTheGo) {
    struct T_case {
        const char* fen;
        const char* go;
        double within_ms;
    };
    const std::vector<T_case> cases = {
        {middlegame, "go wtime 40 btime 40 winc 1000 binc 1000", 40},
        // Budget and cap are both half the clock: without the deadline the iterations
        // after the first that passes neither would run past the whole clock here.
        {kiwipete, "go wtime 400 btime 400 winc 10000 binc 10000", 200},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
         "go wtime 1000 btime 1000 movestogo 1", 750},  // most of the clock, not all
    };
    T_live_engine engine = ready_engine();
    for (const auto& c : cases) {
        const T_timed_answer answer = answer_within(engine, c.fen, c.go, c.within_ms);
        EXPECT_TRUE(answer.kept) << c.fen << ", " << c.go << ": every run too late:" << answer.late;
    }
    EXPECT_EQ(finish_live_engine(engine), 0);
}

// A move time given with the clocks is one more limit, the first reached ending the
// search: a move time longer than the clock allows is answered as the clock alone would
// be (within its cap, or well within the clock without one), with any increment, moves to
// go or colour, and a shorter one within its own time. A move time alone is used up to
// its margin, however long.
TEST(LiveSession, MoveTimeWithTheClocksEndsAtTheFirstLimit) {
    struct T_case {
        const char* fen;
        const char* go;
        double within_ms;
    };
    const char* const middlegame_black = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10";
    const std::vector<T_case> cases = {
        // A budget of 4 ms: a few iterations, far from the move time's 5 s or the clock.
        {middlegame, "go wtime 1000 btime 1000 movetime 5000", 250},
        {middlegame, "go wtime 1000 btime 1000 winc 100 binc 100 movetime 5000", 437},  // the clock's cap
        {middlegame_black, "go wtime 5000 btime 1000 movestogo 1 movetime 5000", 750},
        {kiwipete, "go wtime 300000 btime 300000 movetime 200", 200},
    };
    T_live_engine engine = ready_engine();
    for (const auto& c : cases) {
        const T_timed_answer answer = answer_within(engine, c.fen, c.go, c.within_ms);
        EXPECT_TRUE(answer.kept) << c.fen << ", " << c.go << ": every run too late:" << answer.late;
    }
    // The move time alone: stopped by its deadline, 50 ms short of it, not earlier (a
    // busy machine only makes the answer later).
    const double sent = session_ms(engine);
    send_text(engine, "position fen " + std::string(middlegame) + "\ngo movetime 1000\n");
    ASSERT_TRUE(wait_for_line(engine, "bestmove ", 11000));
    EXPECT_GE(engine.lines[engine.next - 1].at_ms - sent, 900);
    EXPECT_EQ(finish_live_engine(engine), 0);
}

// A budget of a few milliseconds (a clock under 2.4 s at the start of a game) is still
// spent deepening: an iteration is compared with the budget by the time it truly took,
// so the answer comes from past depth 2, and still well within the clock. On a busy
// machine an iteration can outlast the budget by the machine's delay alone: one run
// past depth 2 is enough.
TEST(LiveSession, BudgetsOfAFewMillisecondsDeepenPastTwoIterations) {
    const char* const opening = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    struct T_case {
        const char* go;
        double within_ms;
    };
    const std::vector<T_case> cases = {
        {"go wtime 2300 btime 2300", 1150},                   // a budget of 9 ms
        {"go wtime 1200 btime 1200", 600},                    // 5 ms
        {"go wtime 500 btime 500 winc 20 binc 20", 106},      // 7 ms, capped at 106 ms
    };
    T_live_engine engine = ready_engine();
    for (const auto& c : cases) {
        bool kept = false, deeper = false;
        std::string late, depths;
        for (int run = 0; run < timing_runs && !(kept && deeper); ++run) {
            const T_timed_answer answer = answer_within(engine, opening, c.go, c.within_ms, 1);
            kept |= answer.kept;
            deeper |= answer.depth > 2;
            late += answer.late;
            depths += " " + std::to_string(answer.depth);
        }
        EXPECT_TRUE(kept) << c.go << ": every run too late:" << late;
        EXPECT_TRUE(deeper) << c.go << ": the last depth of every run:" << depths;
    }
    EXPECT_EQ(finish_live_engine(engine), 0);
}

// "isready" during a search gets "readyok " at once, and the search
// goes on exactly as it would have without it: same reports, same node counts, same move.
TEST(LiveSession, IsreadyDuringASearchIsAnsweredAndChangesNothing) {
    const std::string go = "position startpos\ngo depth 10\n";
    T_live_engine quiet = ready_engine();
    send_text(quiet, go);
    ASSERT_TRUE(wait_for_line(quiet, "bestmove ", 120000));
    finish_live_engine(quiet);

    // "readyok " within a second (in one run at least).
    std::string late;
    bool kept = false;
    for (int run = 0; run < timing_runs && !kept; ++run) {
        T_live_engine pinged = ready_engine();
        send_text(pinged, go);
        ASSERT_GE(wait_for_depth(pinged, 7, 60000), 7);
        const T_usage before = usage_of(pinged);
        const double sent = session_ms(pinged);
        send_text(pinged, "isready\n");
        ASSERT_TRUE(wait_for_line(pinged, "readyok ", 10000));
        const double took = pinged.lines[pinged.next - 1].at_ms - sent;
        kept = took <= 1000;
        if (!kept) late += late_run(took, pinged, before);
        ASSERT_TRUE(wait_for_line(pinged, "bestmove ", 120000)) << "the search must still end by itself";
        EXPECT_EQ(finish_live_engine(pinged), 0);
        EXPECT_EQ(count_starting(pinged, "readyok "), 2);  // the handshake's and the one during the search
        EXPECT_EQ(output_without_readyok(pinged), output_without_readyok(quiet));
    }
    EXPECT_TRUE(kept) << "\"readyok \" over 1000 ms in every run:" << late;

    // "go infinite": the answer comes while deeper iterations keep being reported, and
    // "stop" is answered within two seconds.
    late.clear();
    kept = false;
    for (int run = 0; run < timing_runs && !kept; ++run) {
        T_live_engine infinite = ready_engine();
        send_text(infinite, "position startpos\ngo infinite\n");
        const int depth = wait_for_depth(infinite, 5, 60000);
        ASSERT_GE(depth, 5);
        const T_usage before = usage_of(infinite);
        const double sent = session_ms(infinite);
        send_text(infinite, "isready\n");
        ASSERT_TRUE(wait_for_line(infinite, "readyok ", 10000));
        const double readyok_ms = infinite.lines[infinite.next - 1].at_ms - sent;
        EXPECT_GT(wait_for_depth(infinite, depth + 1, 60000), depth);
        const double stopped = session_ms(infinite);
        send_text(infinite, "stop\n");
        ASSERT_TRUE(wait_for_line(infinite, "bestmove ", 10000));
        const double bestmove_ms = infinite.lines[infinite.next - 1].at_ms - stopped;
        kept = readyok_ms <= 1000 && bestmove_ms <= 2000;
        if (!kept)
            late += late_run(readyok_ms, infinite, before) + " to \"readyok \", " + std::to_string(bestmove_ms) +
                    " ms to \"bestmove\"";
        EXPECT_EQ(finish_live_engine(infinite), 0);
        EXPECT_EQ(count_starting(infinite, "bestmove"), 1);
    }
    EXPECT_TRUE(kept) << "\"readyok \" over 1000 ms or \"bestmove\" over 2000 ms in every run:" << late;
}

// "isready" and "stop" arriving in one write during a search: one "readyok " and one
// "bestmove", whichever comes first.
TEST(LiveSession, IsreadyAndStopInOneWrite) {
    for (const char* both : {"isready\nstop\n", "stop\nisready\n"}) {
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            T_live_engine engine = ready_engine();
            send_text(engine, "position startpos\ngo infinite\n");
            ASSERT_GE(wait_for_depth(engine, 5, 60000), 5);
            const T_usage before = usage_of(engine);
            const double sent = session_ms(engine);
            send_text(engine, both);
            ASSERT_TRUE(wait_for_line(engine, "bestmove ", 10000)) << both;
            const double took = engine.lines[engine.next - 1].at_ms - sent;
            kept = took <= 2000;
            if (!kept) late += late_run(took, engine, before);
            EXPECT_EQ(finish_live_engine(engine), 0);
            EXPECT_EQ(count_starting(engine, "readyok "), 2) << both;
            EXPECT_EQ(count_starting(engine, "bestmove"), 1) << both;
        }
        EXPECT_TRUE(kept) << both << "\"bestmove\" over 2000 ms in every run:" << late;
    }
}

// An infinite search that has nothing more to search (a mate found, fifty iterations of
// bare kings, a position it cannot search) still answers only after "stop", and keeps
// answering "isready" while it waits, each answer within a second (in one run of a case
// at least; every run must give them).
TEST(LiveSession, InfiniteSearchAnswersOnlyAfterStop) {
    struct T_case {
        const char* fen;
        const char* bestmove;
    };
    const std::vector<T_case> cases = {
        {mate_in_one, "bestmove d1d8"},
        {bare_kings, "bestmove "},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "bestmove 0000"},  // no black king: not searched
    };
    constexpr double answer_ms = 1000, patience_ms = 10000;
    for (const auto& c : cases) {
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            T_live_engine engine = ready_engine();
            send_text(engine, "position fen " + std::string(c.fen) + "\ngo infinite\n");
            EXPECT_FALSE(wait_for_line(engine, "bestmove", 2000)) << c.fen;
            const T_usage before = usage_of(engine);
            double sent = session_ms(engine);
            send_text(engine, "isready\n");
            ASSERT_TRUE(wait_for_line(engine, "readyok ", patience_ms)) << c.fen;
            const double readyok_ms = engine.lines[engine.next - 1].at_ms - sent;
            sent = session_ms(engine);
            send_text(engine, "stop\n");
            ASSERT_TRUE(wait_for_line(engine, c.bestmove, patience_ms)) << c.fen;
            const double bestmove_ms = engine.lines[engine.next - 1].at_ms - sent;
            kept = readyok_ms <= answer_ms && bestmove_ms <= answer_ms;
            if (!kept) late += late_run(std::max(readyok_ms, bestmove_ms), engine, before);
            EXPECT_EQ(finish_live_engine(engine), 0) << c.fen;
            EXPECT_EQ(count_starting(engine, "bestmove"), 1) << c.fen;
        }
        EXPECT_TRUE(kept) << c.fen << ": \"readyok \" or \"bestmove\" over " << answer_ms
                          << " ms in every run:" << late;
    }

    // "quit" while waiting ends the engine as "quit" does; the end of the input ends the
    // wait as "stop" would.
    T_live_engine quit = ready_engine();
    send_text(quit, "position fen " + std::string(mate_in_one) + "\ngo infinite\n");
    ASSERT_TRUE(wait_for_line(quit, "info  nps ", 10000));
    send_text(quit, "quit\n");
    EXPECT_EQ(finish_live_engine(quit), 1);
    EXPECT_EQ(count_starting(quit, "bestmove"), 0);

    T_live_engine closed = ready_engine();
    send_text(closed, "position fen " + std::string(mate_in_one) + "\ngo infinite\n");
    ASSERT_TRUE(wait_for_line(closed, "info  nps ", 10000));
    EXPECT_EQ(finish_live_engine(closed), 0);
    EXPECT_EQ(count_starting(closed, "bestmove d1d8"), 1);
}

}  // namespace
