// Evaluation parameters and the static evaluation. Scores are centipawns from
// White's point of view; the material balance lives in the position's `eval`.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

// Filled by init_evaluation ("isready"); all zero before.
extern std::int32_t piece_value[7];
extern std::int32_t non_pawn_value[7];
extern std::int32_t endgame_material;
extern std::int32_t king_shield_penalty;
extern std::int32_t pawn_file_bonus;
extern std::int32_t doubled_pawn_penalty;
extern std::int32_t rook_file_weight;
extern std::int32_t king_middle_table[64];
extern std::int32_t king_end_table[64];
extern std::int32_t knight_table[64];
extern std::int32_t bishop_table[64];
extern std::int32_t pawn_middle_table[64];
extern std::int32_t pawn_end_table[64];
extern std::int32_t passed_pawn_table[64];
// The knight and bishop tables by piece code, zero for the other pieces: a move's change to
// the position's minor_square_sum is then a few look-ups, whatever it moves.
extern std::int32_t minor_square_value[7][64];

void init_evaluation();
// Forgets the pawn terms computed so far; init_evaluation does it.
void clear_pawn_cache();

// Sets the position's minor_square_sum from its boards. The evaluation reads the sum, so
// every position it sees must have had it set, or be reached from one by the searches.
void set_minor_square_sum(T_Bitboard& bitboard);

// The piece a promotion of each move type puts down, 0 for the other types.
inline constexpr std::array<int, 64> promotion_piece = [] {
    std::array<int, 64> t{};
    for (int type = move_promote_knight; type <= move_promote_queen; ++type) t[type] = type - 10;
    for (int type = move_capture_promote_knight; type <= move_capture_promote_queen; ++type) t[type] = type - 20;
    return t;
}();

// What move m changes in the minor-square terms of the side making it: its piece leaves
// one square for another, the piece it takes leaves the opponent's terms, the piece it
// promotes to arrives. White's moves add it to minor_square_sum, Black's subtract it.
inline std::int32_t minor_square_change(u32 m) {
    const int to = move_to(m), piece = move_piece(m);
    std::int32_t change = minor_square_value[piece][to] - minor_square_value[piece][move_from(m)] +
                          minor_square_value[move_captured(m)][to];
    if (move_type(m) >= move_promote_knight) change += minor_square_value[promotion_piece[move_type(m)]][to];
    return change;
}

std::int32_t evaluate_position(const T_Bitboard& bitboard);
std::int32_t material_from_scratch(const T_Bitboard& bitboard);
int rook_file_mobility(int s, u64 occupied, u64 own);
// The sum of rook_file_mobility over the squares of `rooks`.
int rooks_file_mobility(u64 rooks, u64 occupied, u64 own);

// ---- What a score means in games (wdl.cpp) ---------------------------------------
// Chances per mille for the side whose score it is; the three always sum to 1000.
struct T_wdl {
    std::int32_t win, draw, loss;
};

// The material on the board that the model reads: pawns 1, minors 3, rooks 5, queens 9,
// both sides together.
std::int32_t wdl_material(const T_Bitboard& bitboard);
// A score in centipawns (beyond 900000 a mate, given or suffered) with `material` on the
// board.
T_wdl wdl_from_score(std::int32_t score, std::int32_t material);
