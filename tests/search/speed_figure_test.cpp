// The "nps" figure of the iteration reports: whole nodes per second, the same on every
// build. A floating-point quotient truncated on a unit with extended precision prints
// 1999 for 20 nodes in 10 ms; these cases would show it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "search/search.h"

TEST(SpeedFigure, WholeNodesPerSecondOverAtLeastTenMilliseconds) {
    struct T_case {
        const char* what;
        u64 nodes;
        std::int64_t elapsed_ms;
        std::int32_t expected;
    };
    constexpr std::int64_t thousand_years_ms = std::int64_t{1000} * 365 * 24 * 3600 * 1000;
    const std::vector<T_case> cases = {
        {"exact quotient", 20, 10, 2000},
        {"exact quotient", 195, 10, 19500},
        {"exact quotient", 1119, 10, 111900},
        {"exact quotient", 3'000'000, 1500, 2'000'000},
        {"a fraction is dropped", 2999, 1000, 2999},
        {"a fraction is dropped", 7, 3000, 2},
        {"no nodes", 0, 500, 0},
        {"under 10 ms counts as 10 ms", 20, 3, 2000},
        {"no time at all counts as 10 ms", 20, 0, 2000},
        {"a clock that went back counts as 10 ms", 20, -40, 2000},
        {"just below the largest figure", 21'474'836'460, 10'000, 2'147'483'646},
        {"the largest figure", 21'474'836'470, 10'000, INT32_MAX},
        {"beyond it: saturated", 21'474'836'480, 10'000, INT32_MAX},
        {"beyond it: saturated", UINT64_MAX, 10, INT32_MAX},
        {"nodes times 1000 would overflow, the figure does not", UINT64_MAX, thousand_years_ms, 584'942'417},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodes_per_second(c.nodes, c.elapsed_ms), c.expected)
            << c.what << ": " << c.nodes << " nodes in " << c.elapsed_ms << " ms";
}
