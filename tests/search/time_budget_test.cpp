// How the "go" limits become a time budget and an iteration limit: the budget shares the
// mover's clock over the moves still expected (with an increment or moves to go, over
// those moves, plus most of the increment, capped from the "go"), a fixed move time given
// with the clock is one more limit on top of it, and any budget lets the search deepen
// until time, not depth, ends it.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/protocol.h"
#include "search/search.h"
#include "support/engine.h"

namespace {

// The budget reads the game length; every test leaves it as it found it.
struct T_saved_search_globals {
    std::int32_t game_length;
    int search_depth_cap;
};

T_saved_search_globals save_search_globals() { return {game_length, search_depth_cap}; }

void restore_search_globals(const T_saved_search_globals& saved) {
    game_length = saved.game_length;
    search_depth_cap = saved.search_depth_cap;
}

// A limit written as -1 is one the client did not give.
// The increments and moves to go, 0 when absent.
struct T_controls {
    std::int64_t winc, binc;
    std::int32_t movestogo;
};

T_go_limits clock_limits(std::int64_t wtime_ms, std::int64_t btime_ms, std::int64_t movetime_ms,
                         const T_controls& controls = {}) {
    T_go_limits limits;
    limits.winc_ms = controls.winc;
    limits.binc_ms = controls.binc;
    limits.movestogo = controls.movestogo;
    limits.wtime_given = wtime_ms != -1;
    limits.wtime_ms = wtime_ms;
    limits.btime_given = btime_ms != -1;
    limits.btime_ms = btime_ms;
    limits.movetime_given = movetime_ms != -1;
    limits.movetime_ms = movetime_ms;
    return limits;
}

}  // namespace

// The budgets to the millisecond: the share of the clock rounded down, and the hard limit
// of 50 budgets taken from the clock itself, not from the rounded budget. With the mover's
// increment or moves to go, clock / (3 x moves to go) + increment / 4, and a cap from the
// "go" of five such moves' shares, at most half the clock (three quarters for the last
// move before the control), which the budget never exceeds. A move time with the mover's
// clock leaves the clock's limits as they are and is the budget only when it is shorter;
// without the mover's clock it is the budget.
TEST(TimeBudget, SharesTheOwnClockOverTheMovesExpected) {
    struct T_case {
        const char* what;
        int colour_move;
        std::int32_t game_length;
        std::int64_t wtime, btime, movetime;  // ms, -1 when absent
        bool given;
        std::int64_t budget_ms, hard_limit_ms;
        T_controls controls = {};  // the cap a deadline from the "go" exactly when the mover's are given
    };
    const std::vector<T_case> cases = {
        {"start of a game: 300 s over 240", 1, 0, 300000, 300000, -1, true, 1250, 62500},
        {"black reads its own clock", 0, 0, 300000, 240000, -1, true, 1000, 50000},
        {"one replayed half-move still divides by 240 (n/2 rounds down)", 1, 1, 240000, -1, -1, true, 1000, 50000},
        {"20 half-moves: 210 parts", 1, 20, 210000, -1, -1, true, 1000, 50000},
        {"79 half-moves: 123 parts", 1, 79, 123000, -1, -1, true, 1000, 50000},
        {"80 half-moves: the floor of 120 parts", 1, 80, 120000, -1, -1, true, 1000, 50000},
        {"100 half-moves: still 120 parts", 1, 100, 120000, -1, -1, true, 1000, 50000},
        {"a minute at the start: 250.0 ms and 12500 ms", 1, 0, 60000, -1, -1, true, 250, 12500},
        {"rounded down, the hard limit from the clock: 60000/237", 1, 2, 60000, -1, -1, true, 253, 12658},
        {"an empty clock is still a clock", 1, 0, 0, -1, -1, true, 0, 0},
        {"a move time longer than the clock's budget changes nothing", 1, 0, 300000, 300000, 5000, true, 1250, 62500},
        {"a move time shorter than the clock's budget is the budget", 1, 0, 300000, 300000, 500, true, 500, 62500},
        {"black's clock with a move time", 0, 0, 300000, 240000, 5000, true, 1000, 50000},
        {"a fixed move time alone", 0, 30, -1, -1, 2000, true, 2000, 100000},
        {"a move time with only the opponent's clock: the move time's", 0, 0, 300000, -1, 2000, true, 2000, 100000},
        {"a fixed move time of 0 alone", 1, 0, -1, -1, 0, true, 0, 0},
        {"a fixed move time of 0 with the clocks: a budget of nothing", 1, 0, 300000, 300000, 0, true, 0, 62500},
        {"black to move with only white's clock: no budget", 0, 0, 1000, -1, -1, false, 0, 0},
        {"white to move with only black's clock: no budget", 1, 0, -1, 300000, -1, false, 0, 0},
        {"no limits at all", 1, 0, -1, -1, -1, false, 0, 0},
        {"2 s + 1 s: 2000/240 + 1000/4; half the clock", 1, 0, 2000, 2000, -1, true, 258, 1000, {1000, 1000, 0}},
        {"an increment late in the game: 40 moves to go", 1, 100, 60000, -1, -1, true, 1000, 15000, {2000, 0, 0}},
        {"black reads its own increment; five shares", 0, 0, -1, 300000, -1, true, 1750, 26250, {5000, 2000, 0}},
        {"only the opponent's increment: the plain clock", 1, 0, 300000, -1, -1, true, 1250, 62500, {0, 2000, 0}},
        {"an increment of 0 is none", 1, 0, 300000, -1, -1, true, 1250, 62500, {0, 0, 0}},
        {"40 moves in 10 s: 10000/120; five shares", 1, 0, 10000, -1, -1, true, 83, 1250, {0, 0, 40}},
        {"moves to go replace the estimate, whatever the game's length", 0, 150, 1, 60000, -1, true, 1250, 18750,
         {0, 1000, 20}},
        {"movestogo 1: a third, capped at three quarters", 1, 0, 1000, -1, -1, true, 333, 750, {0, 0, 1}},
        {"a clock smaller than the increment: half the clock", 1, 0, 40, -1, -1, true, 20, 20, {1000, 0, 0}},
        {"an empty clock with an increment: a spent clock", 1, 0, 0, -1, -1, true, 0, 0, {1000, 0, 0}},
        {"a clock below zero with moves to go: a spent clock", 1, 0, -500, -1, -1, true, 0, 0, {0, 0, 5}},
        {"a move time with an increment: the cap stays, the shorter budget", 1, 0, 300000, -1, 2000, true, 2000, 150000,
         {1000, 0, 10}},
        {"1 s + 100 ms with a move time of 5 s: the clock's budget and cap", 1, 0, 1000, 1000, 5000, true, 29, 437,
         {100, 100, 0}},
        {"an increment without the mover's clock: no budget", 1, 0, -1, 1000, -1, false, 0, 0, {1000, 1000, 0}},
    };
    const auto saved = save_search_globals();
    for (const auto& c : cases) {
        T_Bitboard b{};
        b.colour_move = static_cast<std::uint8_t>(c.colour_move);
        game_length = c.game_length;
        const T_time_budget budget = time_budget(b, clock_limits(c.wtime, c.btime, c.movetime, c.controls));
        EXPECT_EQ(budget.given, c.given) << c.what;
        if (!c.given) continue;
        EXPECT_EQ(budget.ms, c.budget_ms) << c.what;
        EXPECT_EQ(budget.hard_limit_ms, c.hard_limit_ms) << c.what;
        const bool own_clock = c.colour_move == 1 ? c.wtime != -1 : c.btime != -1;
        const bool controlled = own_clock && ((c.colour_move == 1 ? c.controls.winc : c.controls.binc) > 0 ||
                                              c.controls.movestogo > 0);
        EXPECT_EQ(budget.deadline, controlled) << c.what;
    }
    restore_search_globals(saved);
}

// The Move Overhead comes off the clock or the move time before anything is worked out
// from it, so neither the budget, nor the hard limit, nor a fixed move time's deadline
// (which keeps its own margin on top) reaches into the client's share. A clock at or
// below the overhead leaves a budget of nothing: the fewest iterations the driver runs.
TEST(TimeBudget, MoveOverheadIsHeldBackFromEveryClock) {
    struct T_case {
        const char* what;
        std::int32_t overhead;
        std::int64_t wtime, movetime;  // ms, -1 when absent
        std::int64_t budget_ms, hard_limit_ms;
        std::int64_t deadline_ms;      // after the "go"; -1: none
        T_controls controls = {};
    };
    const std::vector<T_case> cases = {
        {"300 s less 100 ms, over 240", 100, 300000, -1, 1249, 62479, -1},
        {"a clock just above the overhead", 1000, 1100, -1, 0, 20, -1},
        {"a clock below the overhead", 100, 50, -1, -1, -11, -1},
        {"a move time less the overhead, less the margin", 100, -1, 1000, 900, 45000, 850},
        {"a short move time keeps half of what is left", 60, -1, 100, 40, 2000, 20},
        {"a move time all overhead: no deadline, no budget", 100, -1, 100, 0, 0, -1},
        {"the largest overhead", 5000, 305000, -1, 1250, 62500, -1},
        // A capped clock's deadline keeps a move time's margin on top of the overhead.
        {"2 s + 1 s less 100 ms: a deadline of half the rest less the margin", 100, 2000, -1, 257, 950, 900,
         {1000, 0, 0}},
        {"40 ms + 1 s less 10 ms: answered 8 ms after the go", 10, 40, -1, 15, 15, 8, {1000, 0, 0}},
        {"movestogo 1 less 100 ms: three quarters of the rest, less the margin", 100, 1100, -1, 333, 750, 700,
         {0, 0, 1}},
        {"a clock below the overhead with an increment: no deadline, two iterations", 100, 50, -1, 0, 0, -1,
         {1000, 0, 0}},
        {"a clock below the overhead with moves to go", 100, 50, -1, 0, 0, -1, {0, 0, 40}},
        // A move time with the clock: whichever deadline comes first.
        {"2 s + 1 s with a move time of 5 s: the cap's deadline", 100, 2000, 5000, 257, 950, 900, {1000, 0, 0}},
        {"2 s + 1 s with a move time of 300 ms: the move time's", 100, 2000, 300, 200, 950, 150, {1000, 0, 0}},
        {"a plain clock with a move time: the move time's deadline on top", 0, 1000, 5000, 4, 208, 4950},
        {"a move time all overhead with a capped clock: the cap's deadline", 100, 2000, 100, 0, 950, 900,
         {1000, 0, 0}},
    };
    const auto saved = save_search_globals();
    game_length = 0;
    for (const auto& c : cases) {
        options[option_move_overhead].value = c.overhead;
        T_Bitboard b{};
        b.colour_move = 1;
        T_go_limits limits = clock_limits(c.wtime, -1, c.movetime, c.controls);
        limits.received_ms = 1000000;
        const T_time_budget budget = time_budget(b, limits);
        EXPECT_TRUE(budget.given) << c.what;
        EXPECT_EQ(budget.ms, c.budget_ms) << c.what;
        EXPECT_EQ(budget.hard_limit_ms, c.hard_limit_ms) << c.what;
        EXPECT_EQ(iteration_limit(budget, limits), max_iterations) << c.what;
        static T_search_state state;
        start_search_clock(state, limits, budget);
        EXPECT_EQ(state.clock.deadline_ms, c.deadline_ms < 0 ? 0 : limits.received_ms + c.deadline_ms) << c.what;
    }
    reset_options();
    restore_search_globals(saved);
}

TEST(TimeBudget, AnyBudgetOrInfiniteDeepensToFiftyOtherwiseTheGivenDepth) {
    struct T_case {
        bool budget;
        bool infinite;
        std::int32_t depth;  // -1: none given
        int expected;
    };
    const std::vector<T_case> cases = {
        {true, false, -1, 50},  {true, false, 7, 50},                        // a budget overrides a given depth
        {true, true, 3, 50},    {false, true, 7, 50}, {false, false, -1, 1},  // no limit at all: one iteration
        {false, false, 7, 7},   {false, false, 0, 0}, {false, false, -5, -5},
        {false, false, 100, 100},  // the driver itself stops after 50 iterations
    };
    const auto saved = save_search_globals();
    search_depth_cap = 0;
    for (const auto& c : cases) {
        T_go_limits limits;
        limits.depth_given = c.depth != -1;
        limits.depth = c.depth;
        limits.infinite = c.infinite;
        const T_time_budget budget{c.budget, 1250, 62500, false};
        EXPECT_EQ(iteration_limit(budget, limits), c.expected)
            << "budget " << c.budget << " infinite " << c.infinite << " depth " << c.depth;
    }
    restore_search_globals(saved);
}

// One iteration may last 50 budgets before the poll stops it; with no budget there is no
// hard limit.
TEST(TimeBudget, SearchSetsTheHardLimitToFiftyBudgets) {
    struct T_case {
        std::int64_t wtime, movetime;
        std::int32_t depth;
        std::int64_t expected;
    };
    // A mate in one ends the deepening after the first iteration, whatever the limits.
    const std::vector<T_case> cases = {
        {300000, -1, -1, 62500},
        {-1, 2000, -1, 100000},
        {-1, 0, -1, 0},
        {-1, -1, 1, 0},
    };
    const auto saved = save_search_globals();
    game_length = 0;
    for (const auto& c : cases) {
        T_Bitboard b = position_from_fen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
        testing::internal::CaptureStdout();
        T_go_limits limits = clock_limits(c.wtime, -1, c.movetime);
        limits.depth_given = c.depth != -1;
        limits.depth = c.depth;
        Deepening(b, limits);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(search_state.clock.hard_limit_ms, c.expected) << output;
        EXPECT_NE(output.find("bestmove d1d8\n"), std::string::npos) << output;
    }
    restore_search_globals(saved);
}

// The go reader keeps the clock words as given; an increment or a count of moves below 1
// asks for nothing, and a word standing last without its value is absent.
TEST(GoReader, StoresTheClocksIncrementsAndMovesToGo) {
    struct T_case {
        const char* line;
        std::int64_t wtime, btime;  // -1: absent
        T_controls controls;
    };
    const std::vector<T_case> cases = {
        {"go wtime 120000 btime 90000 winc 1000 binc 2000 movestogo 17", 120000, 90000, {1000, 2000, 17}},
        {"go movestogo 40 wtime 10000 btime 10000", 10000, 10000, {0, 0, 40}},
        {"go wtime 500 btime 500 winc -100 binc 0 movestogo 0", 500, 500, {0, 0, 0}},
        {"go wtime -20 binc 300 movestogo -3", -20, -1, {0, 300, 0}},
        {"go winc 100 binc", -1, -1, {100, 0, 0}},
    };
    for (const auto& c : cases) {
        T_go_limits limits;
        read_go_limits(c.line, limits);
        EXPECT_EQ(limits.wtime_given ? limits.wtime_ms : -1, c.wtime) << c.line;
        EXPECT_EQ(limits.btime_given ? limits.btime_ms : -1, c.btime) << c.line;
        EXPECT_EQ(limits.winc_ms, c.controls.winc) << c.line;
        EXPECT_EQ(limits.binc_ms, c.controls.binc) << c.line;
        EXPECT_EQ(limits.movestogo, c.controls.movestogo) << c.line;
    }
}
