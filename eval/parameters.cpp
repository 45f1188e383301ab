// Every number the evaluation and the material bookkeeping use. Tables are written
// as White sees the board (rank 8 first) and stored by square (a1 = 0).
#include <cstring>

#include "eval/eval.h"

// Holds the evaluation's parameters as writable globals and fills them from constants. They are
// zero until init_evaluation runs, so it must be called before the first evaluation. The board
// tables pass through load_table, which turns the printed rows into square order, while the plain
// values are copied or assigned. Clearing the pawn cache comes last, because its entries are sums
// built from these numbers.
std::int32_t piece_value[7];
std::int32_t non_pawn_value[7];
std::int32_t endgame_material;
std::int32_t king_shield_penalty;
std::int32_t pawn_file_bonus;
std::int32_t doubled_pawn_penalty;
std::int32_t rook_file_weight;
std::int32_t king_middle_table[64];
std::int32_t king_end_table[64];
std::int32_t knight_table[64];
std::int32_t bishop_table[64];
// Indexed by piece code, then square. init_evaluation fills the knight and bishop rows only; the
// others start at zero as static storage.
std::int32_t minor_square_value[7][64];
std::int32_t pawn_middle_table[64];
std::int32_t pawn_end_table[64];
std::int32_t passed_pawn_table[64];

namespace {

using T_printed_table = std::int32_t[64];

// king_term reads this table with the same square index for both colours, so the rows must stay
// mirrored top to bottom, or one side's king would be judged differently.
constexpr T_printed_table king_middle_printed = {
    30,  30,  30,  -10, 0,   -10, 30,  30,   //
    -5,  -5,  -5,  -10, -10, -10, -5,  -5,   //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
    -5,  -5,  -5,  -10, -10, -10, -5,  -5,   //
    30,  30,  30,  -10, 0,   -10, 30,  30,   //
};

constexpr T_printed_table king_end_printed = {
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 5, 10, 10, 10, 10, 5, 0,  //
    0, 5, 10, 15, 15, 10, 5, 0,  //
    0, 5, 10, 15, 15, 10, 5, 0,  //
    0, 5, 10, 10, 10, 10, 5, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0,  //
};

// Black's knights and bishops are also looked up without turning the board, so this table and the
// bishop one need the same mirroring.
constexpr T_printed_table knight_printed = {
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 5, 10, 0,  0,  10, 5, 0,  //
    0, 5, 10, 15, 15, 10, 5, 0,  //
    0, 5, 10, 15, 15, 10, 5, 0,  //
    0, 5, 10, 0,  0,  10, 5, 0,  //
    0, 5, 5,  5,  5,  5,  5, 0,  //
    0, 0, 0,  0,  0,  0,  0, 0,  //
};

constexpr T_printed_table bishop_printed = {
    0,  0,  0,  0,  0,  0,  0,  0,   //
    10, 15, 10, 10, 10, 10, 15, 10,  //
    0,  10, 15, 0,  0,  15, 10, 0,   //
    0,  20, 20, 15, 15, 20, 20, 0,   //
    0,  20, 20, 15, 15, 20, 20, 0,   //
    0,  10, 15, 0,  0,  15, 10, 0,   //
    10, 15, 10, 10, 10, 10, 15, 10,  //
    0,  0,  0,  0,  0,  0,  0,  0,   //
};

// Black reads entry 63 - square, which turns files as well as ranks: a black pawn on d5 (35) reads
// e4 (28) and gets 25. Each row must therefore be symmetric left to right.
constexpr T_printed_table pawn_middle_printed = {
    0,  0,  0,  0,  0,  0,  0,  0,   //
    30, 30, 30, 35, 35, 30, 30, 30,  //
    0,  0,  5,  30, 30, 5,  0,  0,   //
    0,  0,  5,  25, 25, 5,  0,  0,   //
    0,  0,  0,  25, 25, 0,  0,  0,   //
    0,  0,  0,  21, 21, 0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,   //
};

constexpr T_printed_table pawn_end_printed = {
    0,  0,  0,  0,  0,  0,  0,  0,   //
    50, 50, 50, 50, 50, 50, 50, 50,  //
    40, 40, 40, 40, 40, 40, 40, 40,  //
    30, 30, 30, 30, 30, 30, 30, 30,  //
    20, 20, 20, 20, 20, 20, 20, 20,  //
    10, 10, 10, 10, 10, 10, 10, 10,  //
    0,  0,  0,  0,  0,  0,  0,  0,   //
    0,  0,  0,  0,  0,  0,  0,  0,   //
};

// Added on top of the end-game pawn table, and only there: a passed pawn on its seventh rank gets
// 50 + 150 = 200.
constexpr T_printed_table passed_pawn_printed = {
    0,   0,   0,   0,   0,   0,   0,   0,    //
    150, 150, 150, 150, 150, 150, 150, 150,  //
    70,  70,  70,  70,  70,  70,  70,  70,   //
    50,  50,  50,  50,  50,  50,  50,  50,   //
    30,  30,  30,  30,  30,  30,  30,  30,   //
    20,  20,  20,  20,  20,  20,  20,  20,   //
    0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,    //
};

// Printed row 0 is rank 8; square = 8 * rank + file.
void load_table(std::int32_t* table, const T_printed_table& printed) {
    // Printed index 60 (row 7, file 4) lands on square 4, e1.
    for (int row = 0; row < 8; ++row)
        for (int file = 0; file < 8; ++file) table[8 * (7 - row) + file] = printed[8 * row + file];
}

constexpr std::int32_t piece_values[7] = {0, 100, 400, 400, 600, 1200, 90000};
// Zero for pawns and kings. The other entries repeat piece_values, so change both together.
constexpr std::int32_t non_pawn_values[7] = {0, 0, 400, 400, 600, 1200, 0};

}  // namespace

void init_evaluation() {
    std::memcpy(piece_value, piece_values, sizeof piece_value);
    std::memcpy(non_pawn_value, non_pawn_values, sizeof non_pawn_value);
    // The test is "at most", so an opponent with queen and rook (1200 + 600) already counts as end
    // game; one more knight makes 2200 and does not.
    endgame_material = 1800;
    king_shield_penalty = 20;
    // A passed pawn earns four of these, 40, on an inner file but 30 on the a- or h-file, where
    // one neighbour is absent.
    pawn_file_bonus = 10;
    doubled_pawn_penalty = 20;
    rook_file_weight = 1;
    load_table(king_middle_table, king_middle_printed);
    load_table(king_end_table, king_end_printed);
    load_table(knight_table, knight_printed);
    load_table(bishop_table, bishop_printed);
    // Must follow the two loads above, since it copies their results.
    for (int s = 0; s < 64; ++s) {
        minor_square_value[knight][s] = knight_table[s];
        minor_square_value[bishop][s] = bishop_table[s];
    }
    load_table(pawn_middle_table, pawn_middle_printed);
    load_table(pawn_end_table, pawn_end_printed);
    load_table(passed_pawn_table, passed_pawn_printed);
    // Without this, a second call would leave entries whose boards still match but whose scores
    // come from the old values.
    clear_pawn_cache();
}
