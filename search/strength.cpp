// Strength levels: playing like a weaker player rather than like a broken engine. A level
// searches a few of the best root lines, to a shallower depth and within a node budget
// (so a low level also spends less time and processor), then plays the line whose score,
// less a random penalty, comes out on top. The penalty can reach further as the level
// falls, so the weaker the level the more often a worse line wins and the worse it may
// be. Every line is still a proper search of a legal move: from 1000 up a level sees every
// mate in one and never plays an illegal move; only its judgement weakens.
//
// Below 1000 a level plays as a beginner does: on some moves, more of them the lower the
// level, it does not think at all. It picks its move at a glance, by what the board looks
// like right after the move (the material and the squares), blind to every reply: it
// grabs a defended piece, leaves one of its own to be taken, walks past a mate in one.
// The move so picked is one of the legal root moves, and the search then reads only that
// move, so everything else (the clocks, pondering, stop, the reports) goes as usual.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "eval/eval.h"
#include "search/search.h"

namespace {

// The levels between two rows are interpolated: depth, lines and penalty linearly,
// nodes geometrically (strength grows with the logarithm of the nodes). The top row is
// full strength: one line, no penalty, only the clocks as limits. The chance of a move
// picked at a glance is interpolated linearly too; it is nothing from 1000 up.
struct T_strength_row {
    std::int32_t elo;
    std::int32_t depth;
    double nodes;
    std::int32_t lines;
    std::int32_t penalty_cp;
    std::int32_t glance_permille;
};

constexpr T_strength_row strength_rows[] = {
    {strength_elo_lowest, 2, 1500, 5, 260, 300},
    {600, 2, 1500, 5, 260, 160},
    {800, 2, 1500, 5, 260, 60},
    {1000, 2, 1500, 5, 260, 0},
    {1350, 4, 5000, 4, 130, 0},
    {1500, 5, 12000, 3, 80, 0},
    {1700, 7, 25000, 2, 50, 0},
    {strength_elo_highest, max_iterations, 4e9, 1, 0, 0},
};

// How much a glance's judgement of the moves varies from one move to the next: enough
// that it does not always pick the same of the moves that look alike, little enough that
// it sees a piece it can take.
constexpr std::int32_t glance_penalty_cp = 60;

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

// The glance's own numbers come from the same draw, mixed apart from the penalties so
// that whether a search glances says nothing about how it judges the lines.
u64 glance_draw() { return mix(search_draw ^ 0x676C616E6365ULL); }

// How a move looks to the side making it, from the board right after it: the static
// evaluation, no reply considered. The position is left as it was.
std::int32_t glance_value(T_Bitboard& b, const T_list_moves& list, int i) {
    const u32 m = list.moves[i];
    const std::int32_t minor_sum = b.minor_square_sum;
    T_undo undo;
    std::int32_t value;
    if (b.colour_move == 1) {
        make_move_white(list, i, b, undo);
        b.minor_square_sum = minor_sum + minor_square_change(m);
        value = evaluate_position(b) + b.eval;
        unmake_move_white(b, list, i, undo);
    } else {
        make_move_black(list, i, b, undo);
        b.minor_square_sum = minor_sum - minor_square_change(m);
        value = -(evaluate_position(b) + b.eval);
        unmake_move_black(b, list, i, undo);
    }
    b.minor_square_sum = minor_sum;
    return value;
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
    level.glance_permille = between(a.glance_permille, b.glance_permille);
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

int strength_glance(const T_strength& level, T_Bitboard& b, const T_list_moves& list) {
    if (level.glance_permille <= 0) return -1;
    const u64 draw = glance_draw();
    if (static_cast<std::int32_t>(draw % 1000) >= level.glance_permille) return -1;
    int chosen = -1;
    std::int32_t chosen_value = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!move_is_legal(b, list, i)) continue;
        const auto noise = static_cast<std::int32_t>(mix(draw ^ list.moves[i]) % (glance_penalty_cp + 1));
        const std::int32_t value = glance_value(b, list, i) - noise;
        if (chosen < 0 || value > chosen_value) {
            chosen = i;
            chosen_value = value;
        }
    }
    return chosen;
}
