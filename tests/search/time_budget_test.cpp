// How the "go" limits become a time budget and an iteration limit: the budget shares the
// mover's clock over the moves still expected, a fixed move time wins over the clocks,
// and any budget lets the search deepen until time, not depth, ends it.
#include <gtest/gtest.h>

#include <vector>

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

struct T_budget_case {
    const char* what;
    int colour_move;
    std::int32_t game_length;
    double wtime, btime, movetime;  // seconds, -1 when absent
    double expected;
};

}  // namespace

TEST(TimeBudget, SharesTheOwnClockOverTheMovesExpected) {
    const std::vector<T_budget_case> cases = {
        {"start of a game: 300 s over 240", 1, 0, 300.0, 300.0, -1.0, 1.25},
        {"black reads its own clock", 0, 0, 300.0, 240.0, -1.0, 1.0},
        {"one replayed half-move still divides by 240 (n/2 rounds down)", 1, 1, 240.0, -1.0, -1.0, 1.0},
        {"20 half-moves: 210 parts", 1, 20, 210.0, -1.0, -1.0, 1.0},
        {"79 half-moves: 123 parts", 1, 79, 123.0, -1.0, -1.0, 1.0},
        {"80 half-moves: the floor of 120 parts", 1, 80, 120.0, -1.0, -1.0, 1.0},
        {"100 half-moves: still 120 parts", 1, 100, 120.0, -1.0, -1.0, 1.0},
        {"an empty clock is still a clock", 1, 0, 0.0, -1.0, -1.0, 0.0},
        {"a fixed move time wins over the clocks", 1, 0, 300.0, 300.0, 2.0, 2.0},
        {"a fixed move time alone", 0, 30, -1.0, -1.0, 2.0, 2.0},
        {"a fixed move time of 0", 1, 0, 300.0, 300.0, 0.0, 0.0},
        {"black to move with only white's clock: no budget", 0, 0, 1.0, -1.0, -1.0, -1.0},
        {"white to move with only black's clock: no budget", 1, 0, -1.0, 300.0, -1.0, -1.0},
        {"no limits at all", 1, 0, -1.0, -1.0, -1.0, -1.0},
    };
    const auto saved = save_search_globals();
    for (const auto& c : cases) {
        T_Bitboard b{};
        b.colour_move = static_cast<std::uint8_t>(c.colour_move);
        game_length = c.game_length;
        EXPECT_DOUBLE_EQ(time_budget(b, c.wtime, c.btime, c.movetime), c.expected) << c.what;
    }
    restore_search_globals(saved);
}

TEST(TimeBudget, AnyBudgetOrInfiniteDeepensToFiftyOtherwiseTheGivenDepth) {
    struct T_case {
        double budget;
        bool infinite;
        std::int32_t depth;
        int expected;
    };
    const std::vector<T_case> cases = {
        {1.25, false, -1, 50},   {1.25, false, 7, 50},                        // a budget overrides a given depth
        {0.0, false, 3, 50},                                                  // a budget of 0 is still a budget
        {-1.0, true, 7, 50},     {1.25, true, 7, 50},  {-1.0, false, -1, 1},  // no limit at all: one iteration
        {-1.0, false, 7, 7},     {-1.0, false, 0, 0},  {-1.0, false, -5, -5},
        {-1.0, false, 100, 100},  // the driver itself stops after 50 iterations
    };
    const auto saved = save_search_globals();
    search_depth_cap = 0;
    for (const auto& c : cases)
        EXPECT_EQ(depth_limit(c.budget, c.infinite, c.depth), c.expected)
            << "budget " << c.budget << " infinite " << c.infinite << " depth " << c.depth;
    restore_search_globals(saved);
}

// One iteration may last 50 budgets before the poll stops it; with no budget the limit is
// negative and never applies.
TEST(TimeBudget, SearchSetsTheHardLimitToFiftyBudgets) {
    struct T_case {
        double wtime, movetime;
        std::int32_t depth;
        double expected;
    };
    // A mate in one ends the deepening after the first iteration, whatever the limits.
    const std::vector<T_case> cases = {
        {300.0, -1.0, -1, 62.5},
        {-1.0, 2.0, -1, 100.0},
        {-1.0, 0.0, -1, 0.0},
        {-1.0, -1.0, 1, -50.0},
    };
    const auto saved = save_search_globals();
    game_length = 0;
    for (const auto& c : cases) {
        T_Bitboard b = position_from_fen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
        testing::internal::CaptureStdout();
        T_go_limits limits;
        limits.depth = c.depth;
        limits.wtime = c.wtime;
        limits.movetime = c.movetime;
        Deepening(b, limits);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(search_state.clock.hard_time_limit, c.expected) << output;
        EXPECT_NE(output.find("bestmove d1d8\n"), std::string::npos) << output;
    }
    restore_search_globals(saved);
}
