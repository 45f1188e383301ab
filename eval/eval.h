// Evaluation parameters and the static evaluation. Scores are centipawns from
// White's point of view; the material balance lives in the position's `eval`.
#pragma once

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

void init_evaluation();
// Forgets the pawn terms computed so far; init_evaluation does it.
void clear_pawn_cache();

std::int32_t evaluate_position(const T_Bitboard& bitboard);
std::int32_t material_from_scratch(const T_Bitboard& bitboard);
int rook_file_mobility(int s, u64 occupied, u64 own);
// The sum of rook_file_mobility over the squares of `rooks`.
int rooks_file_mobility(u64 rooks, u64 occupied, u64 own);
