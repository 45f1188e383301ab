// Strength levels: playing like a weaker player rather than like a broken engine. A level
// searches a few of the best root lines, to a shallower depth and within a node budget
// (so a low level also spends less time and processor), then plays the line whose score,
// less a random penalty, comes out on top. The penalty can reach further as the level
// falls, so the weaker the level the more often a worse line wins and the worse it may
// be. Every line is still a proper search of a legal move: a level still sees a mate in
// one and never plays an illegal move; only its judgement weakens.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "search/search.h"

namespace {

// The levels between two rows are interpolated: depth, lines and penalty linearly,
// nodes geometrically (strength grows with the logarithm of the nodes). The top row is
// full strength: one line, no penalty, only the clocks as limits.
struct T_strength_row {
    std::int32_t elo;
    std::int32_t depth;
    double nodes;
    std::int32_t lines;
    std::int32_t penalty_cp;
};

constexpr T_strength_row strength_rows[] = {
    {strength_elo_lowest, 2, 1500, 5, 260},
    {1350, 4, 5000, 4, 130},
    {1500, 5, 12000, 3, 80},
    {1700, 7, 25000, 2, 50},
    {strength_elo_highest, max_iterations, 4e9, 1, 0},
};

// One stream of pseudo-random numbers for the program (splitmix64), seeded from the
// clock and an address on first use so that two games, or two engine processes, differ.
u64 random_state = 0;

u64 mix(u64 z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

u64 next_random() {
    if (random_state == 0) {
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        random_state = mix(static_cast<u64>(ticks) ^ reinterpret_cast<std::uintptr_t>(&random_state)) | 1;
    }
    random_state += 0x9E3779B97F4A7C15ULL;
    return mix(random_state);
}

// The penalties of one search. A move's penalty depends only on the search's draw and
// the move, so every iteration of a search judges a move alike and the line reported at
// the end of each iteration is the one the search would play if it ended there.
u64 search_draw = 0;

std::int32_t penalty(u32 move, std::int32_t most_cp) {
    if (most_cp <= 0) return 0;
    return static_cast<std::int32_t>(mix(search_draw ^ move) % static_cast<u64>(most_cp + 1));
}

}  // namespace

T_strength strength_level(std::int32_t elo) {
    constexpr int rows = sizeof strength_rows / sizeof strength_rows[0];
    elo = std::clamp(elo, strength_elo_lowest, strength_elo_highest);
    int r = 0;
    while (r + 2 < rows && elo > strength_rows[r + 1].elo) ++r;
    const T_strength_row& a = strength_rows[r];
    const T_strength_row& b = strength_rows[r + 1];
    const double t = static_cast<double>(elo - a.elo) / (b.elo - a.elo);
    const auto between = [t](std::int32_t x, std::int32_t y) {
        return static_cast<std::int32_t>(std::lround(x + t * (y - x)));
    };
    T_strength level;
    level.depth = between(a.depth, b.depth);
    level.nodes = static_cast<u64>(std::llround(a.nodes * std::pow(b.nodes / a.nodes, t)));
    level.lines = std::clamp(between(a.lines, b.lines), 1, max_multipv);
    level.penalty_cp = between(a.penalty_cp, b.penalty_cp);
    return level;
}

void strength_new_search() { search_draw = next_random(); }

int strength_choice(const T_strength& level, const T_PV_line* lines, const std::int32_t* scores, int count) {
    int chosen = 0;
    std::int64_t chosen_value = 0;
    for (int k = 0; k < count; ++k) {
        // Mate scores stay far beyond any penalty: a found mate is always played, and a
        // line that gets mated is never preferred to one that does not.
        const std::int64_t value = static_cast<std::int64_t>(scores[k]) - penalty(lines[k].moves[0], level.penalty_cp);
        if (k == 0 || value > chosen_value) {
            chosen = k;
            chosen_value = value;
        }
    }
    return chosen;
}
