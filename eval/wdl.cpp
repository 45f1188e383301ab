// What a score means in games: the chance of a win, a draw and a loss, per mille, for the
// side whose score it is. The model was fitted to Morvane's own games (doc/wdl.md, and
// tools/fit_wdl.py to fit it again):
//     win  = 1 / (1 + exp((a - s) / b)),   loss = 1 / (1 + exp((a + s) / b)),
// the draw the rest, where s is the score in centipawns and a and b are cubics in the
// material on the board. The score where a win becomes as likely as not is a; b is how
// quickly the chance grows around it. Both depend on the material: the same edge wins far
// less surely with a few pieces left, where endings are drawn, than with all of them.
#include <algorithm>
#include <cmath>

#include "eval/eval.h"

namespace {

// Material in pawns as players count it, both sides together; 78 is the starting set.
constexpr std::int32_t wdl_piece_count_value[7] = {0, 1, 3, 3, 5, 9, 0};

// Below this the games hold too few positions to tell the materials apart (a few pawns,
// a minor piece and a pawn): they take the model of this much material, as promoted
// pieces beyond the starting set take that of the starting set.
constexpr std::int32_t wdl_material_lowest = 4;
constexpr std::int32_t wdl_material_highest = 78;

// Coefficients of a and b, constant term first, in powers of material / 78: the fit to
// 3,004 games of 666f222 against itself at 1 s + 0.03 s, 358,393 positions.
constexpr double wdl_a[4] = {547.8911, -1838.0924, 2472.3119, -1128.5817};
constexpr double wdl_b[4] = {196.1342, -444.6748, 810.2236, -449.9434};

double cubic(const double (&c)[4], double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; }

// 1000 / (1 + exp(x)), rounded. Beyond 40 the answer is 0 or 1000 anyway, and exp stays
// far from overflow.
std::int32_t per_mille_logistic(double x) {
    return static_cast<std::int32_t>(std::lround(1000.0 / (1.0 + std::exp(std::clamp(x, -40.0, 40.0)))));
}

}  // namespace

std::int32_t wdl_material(const T_Bitboard& b) {
    std::int32_t material = 0;
    for (int piece = pawn; piece <= queen; ++piece)
        material += wdl_piece_count_value[piece] * (bit_count(b.white_piece[piece]) + bit_count(b.black_piece[piece]));
    return material;
}

T_wdl wdl_from_score(std::int32_t score, std::int32_t material) {
    if (score > 900000) return {1000, 0, 0};
    if (score < -900000) return {0, 0, 1000};
    const double x = std::clamp(material, wdl_material_lowest, wdl_material_highest) / 78.0;
    // With a at 0 or above, win + loss never exceeds 1, so the draw is never negative; the
    // fit's a is well above 0 everywhere, and so is its b: the bounds only guard the sum
    // and the division.
    const double a = std::max(0.0, cubic(wdl_a, x));
    const double b = std::max(1.0, cubic(wdl_b, x));
    const double s = score;
    const std::int32_t win = per_mille_logistic((a - s) / b);
    // Each rounded on its own, the two could still come to 1001.
    const std::int32_t loss = std::min(per_mille_logistic((a + s) / b), 1000 - win);
    return {win, 1000 - win - loss, loss};
}
