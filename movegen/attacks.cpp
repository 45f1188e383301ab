// Attack tables, computed at compile time from the board geometry.
#include "movegen/movegen.h"

namespace {

// Builds the attack sets for each square by stepping in file and rank coordinates and setting bit
// 8 * rank + file for each square reached. The leaper and ray builders drop steps that leave the
// board through on_board, so no set wraps from the h-file to the a-file. The ray tables are then
// merged into the straight and diagonal line tables.
constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// A knight on a1 keeps only b3 and c2.
constexpr T_square_sets leaper_table(const int (&steps)[8][2]) {
    T_square_sets t{};
    for (int s = 0; s < 64; ++s)
        for (const auto& step : steps) {
            const int f = s % 8 + step[0], r = s / 8 + step[1];
            if (on_board(f, r)) t[s] |= u64{1} << (8 * r + f);
        }
    return t;
}

constexpr int king_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

constexpr T_square_sets pawn_table(int forward) {
    T_square_sets t{};
    // Skipping the first and last ranks keeps r within 0 to 7 without a check; those entries stay
    // empty.
    for (int s = 8; s < 56; ++s) {
        const int f = s % 8, r = s / 8 + forward;
        if (f > 0) t[s] |= u64{1} << (8 * r + f - 1);
        if (f < 7) t[s] |= u64{1} << (8 * r + f + 1);
    }
    return t;
}

// Direction order must match the enum in movegen.h.
constexpr int direction_steps[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// A ray leaves out its own square and ignores blockers. Callers cut it by XOR with the ray from
// the blocker: a1 north XOR a4 north leaves a2, a3 and a4.
constexpr std::array<T_square_sets, 8> ray_tables() {
    std::array<T_square_sets, 8> t{};
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 64; ++s) {
            int f = s % 8 + direction_steps[d][0], r = s / 8 + direction_steps[d][1];
            while (on_board(f, r)) {
                t[d][s] |= u64{1} << (8 * r + f);
                f += direction_steps[d][0];
                r += direction_steps[d][1];
            }
        }
    return t;
}

// One AND with this union tells whether a slider shares any line with s, before single rays are
// scanned.
constexpr T_square_sets line_table(const std::array<T_square_sets, 8>& rays, const int (&directions)[4]) {
    T_square_sets t{};
    for (int s = 0; s < 64; ++s)
        for (int d : directions) t[s] |= rays[d][s];
    return t;
}

constexpr int straight_directions[4] = {north, south, west, east};
constexpr int diagonal_directions[4] = {north_east, north_west, south_east, south_west};

}  // namespace

constexpr T_square_sets king_attacks = leaper_table(king_steps);
constexpr T_square_sets knight_attacks = leaper_table(knight_steps);
constexpr T_square_sets pawn_attacks_white = pawn_table(1);
constexpr T_square_sets pawn_attacks_black = pawn_table(-1);
constexpr std::array<T_square_sets, 8> ray = ray_tables();
constexpr T_square_sets straight_lines = line_table(ray_tables(), straight_directions);
constexpr T_square_sets diagonal_lines = line_table(ray_tables(), diagonal_directions);
