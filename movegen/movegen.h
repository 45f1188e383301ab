// The attack tables and the pseudo-legal generators, plus the king-attack tests that make
// pseudo-legal moves legal. The move word and the move list are the board's (board.h).
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

enum : int { north, south, west, east, north_east, north_west, south_east, south_west };

using T_square_sets = std::array<u64, 64>;

extern const T_square_sets king_attacks;
extern const T_square_sets knight_attacks;
extern const T_square_sets pawn_attacks_white;
extern const T_square_sets pawn_attacks_black;
extern const std::array<T_square_sets, 8> ray;
// The four rank and file rays, and the four diagonal rays, of each square together.
extern const T_square_sets straight_lines;
extern const T_square_sets diagonal_lines;

void generate_tactical_white(const T_Bitboard& bitboard, T_list_moves& list);
void generate_tactical_black(const T_Bitboard& bitboard, T_list_moves& list);
void generate_quiet_white(const T_Bitboard& bitboard, T_list_moves& list);
void generate_quiet_black(const T_Bitboard& bitboard, T_list_moves& list);

// Whether generate_quiet_white (black) would list move m in this position: a search can
// try its hash move and killers before it generates the quiet moves, and often never
// needs them.
bool quiet_listed_white(const T_Bitboard& bitboard, u32 m);
bool quiet_listed_black(const T_Bitboard& bitboard, u32 m);
// A bound on how many quiet moves a side with the pieces `own` can have: a list with this
// much room left cannot lose quiet moves to its capacity.
int quiet_moves_at_most(const u64* own);

// Tactical then quiet moves of the side to move, in one list.
void generate_moves(const T_Bitboard& bitboard, T_list_moves& list);

// 0 when not attacked, else the code of the first attacker found. Both answer 0
// for a side without a king.
int white_king_attacked(const T_Bitboard& bitboard);
int black_king_attacked(const T_Bitboard& bitboard);
// Castling's square tests, on the mover's back rank, with the pieces on `occupancy` as
// blockers (the castling rook left out: it does not shield the king's path).
int square_attacked_by_black(const T_Bitboard& bitboard, int s, u64 occupancy);
int square_attacked_by_white(const T_Bitboard& bitboard, int s, u64 occupancy);

// The squares whose moves can leave the own king attacked, so that only they need the king
// test after the move is made: the king's own (its steps and castling) and those of the
// pieces pinned to it; every square while the king is in check; none without a king. A
// move from any other square cannot uncover the king, except en passant, which lifts two
// pieces from their squares and is always tested.
u64 white_moves_to_test(const T_Bitboard& bitboard);
u64 black_moves_to_test(const T_Bitboard& bitboard);
// The same for a caller that already knows whether the king is in check. `in_check` must
// be exactly what the king test would answer: a king in check passed as safe would let
// moves that ignore the check through untested.
u64 white_moves_to_test(const T_Bitboard& bitboard, bool in_check);
u64 black_moves_to_test(const T_Bitboard& bitboard, bool in_check);

// For a side in check: the squares a move of any piece but the king must reach to answer
// the check, which are the checker's own and, for a checking slider, those between it
// and the king; none when two pieces give check. In check most pseudo-legal moves are
// illegal, and this rules out nearly all of them without making them. Every square when
// the king is not attacked, or there is no king.
u64 white_evasion_squares(const T_Bitboard& bitboard);
u64 black_evasion_squares(const T_Bitboard& bitboard);

// Whether move m can answer a check, given the evasion squares above: a move that
// cannot is illegal. King moves, castling included, and en passant, which lifts a pawn
// from another square than the one it reaches, need the king test whatever they reach.
inline bool may_answer_check(u32 m, u64 evasions) {
    return (evasions & square_mask[move_to(m)]) || move_piece(m) == king || move_type(m) == move_en_passant;
}

// Leaf nodes of the legal move tree to `depth` (perft), for checking and timing the
// generators, make/unmake and the king tests together.
u64 perft_white(T_Bitboard& bitboard, int depth);
u64 perft_black(T_Bitboard& bitboard, int depth);
u64 perft(T_Bitboard& bitboard, int depth);

// Makes move i of the list and keeps it only when it leaves the mover's own king safe;
// otherwise takes it back at once and answers false.
inline bool make_legal_move_white(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo) {
    make_move_white(list, i, bitboard, undo);
    if (!white_king_attacked(bitboard)) return true;
    unmake_move_white(bitboard, list, i, undo);
    return false;
}

inline bool make_legal_move_black(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo) {
    make_move_black(list, i, bitboard, undo);
    if (!black_king_attacked(bitboard)) return true;
    unmake_move_black(bitboard, list, i, undo);
    return false;
}

// The same, with the king test only for moves from `to_test` (white_moves_to_test before
// the move) and for en passant.
inline bool make_legal_move_white(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo, u64 to_test) {
    make_move_white(list, i, bitboard, undo);
    const u32 m = list.moves[i];
    if (!(to_test & square_mask[move_from(m)]) && move_type(m) != move_en_passant) return true;
    if (!white_king_attacked(bitboard)) return true;
    unmake_move_white(bitboard, list, i, undo);
    return false;
}

inline bool make_legal_move_black(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo, u64 to_test) {
    make_move_black(list, i, bitboard, undo);
    const u32 m = list.moves[i];
    if (!(to_test & square_mask[move_from(m)]) && move_type(m) != move_en_passant) return true;
    if (!black_king_attacked(bitboard)) return true;
    unmake_move_black(bitboard, list, i, undo);
    return false;
}

// Whether move i of the list (for the side to move) is legal; the position is left as it was.
inline bool move_is_legal(T_Bitboard& bitboard, const T_list_moves& list, int i) {
    T_undo undo;
    if (bitboard.colour_move == 1) {
        if (!make_legal_move_white(list, i, bitboard, undo)) return false;
        unmake_move_white(bitboard, list, i, undo);
    } else {
        if (!make_legal_move_black(list, i, bitboard, undo)) return false;
        unmake_move_black(bitboard, list, i, undo);
    }
    return true;
}
