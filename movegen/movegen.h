// Move words, move lists, the attack tables and the pseudo-legal generators,
// plus the king-attack tests that make pseudo-legal moves legal.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

// Move word, one u32:
//   bits  0- 5  captured   code of the captured piece (1 for en passant), 0 if none
//   bits  6-11  move_type  see the enum below
//   bits 12-17  from       from-square
//   bits 18-23  to         to-square
//   bits 24-31  piece      code of the moving piece (1 for a promoting pawn)
// Every generated move has move_type >= 1, so 0 never names a move and serves as
// "no move" (an empty killer slot, the null move in UCI output).
enum : int {
    move_quiet = 1,
    move_capture = 2,
    move_castle_queen_side = 3,
    move_castle_king_side = 4,
    move_en_passant = 5,
    move_promote_knight = 12,
    move_promote_bishop = 13,
    move_promote_rook = 14,
    move_promote_queen = 15,
    move_capture_promote_knight = 22,
    move_capture_promote_bishop = 23,
    move_capture_promote_rook = 24,
    move_capture_promote_queen = 25,
};

inline constexpr u32 make_move_word(int captured, int type, int from, int to, int piece) {
    return static_cast<u32>(captured) | (static_cast<u32>(type) << 6) | (static_cast<u32>(from) << 12) |
           (static_cast<u32>(to) << 18) | (static_cast<u32>(piece) << 24);
}
inline constexpr int move_captured(u32 m) { return static_cast<int>(m & 63); }
inline constexpr int move_type(u32 m) { return static_cast<int>((m >> 6) & 63); }
inline constexpr int move_from(u32 m) { return static_cast<int>((m >> 12) & 63); }
inline constexpr int move_to(u32 m) { return static_cast<int>((m >> 18) & 63); }
inline constexpr int move_piece(u32 m) { return static_cast<int>((m >> 24) & 7); }

inline constexpr int max_moves = 256;

// Entries below tactical_count are captures and promotions with sort keys;
// the quiet moves follow up to count. Generators stop adding at max_moves.
struct T_list_moves {
    u32 moves[max_moves];
    std::int32_t keys[max_moves];
    std::int32_t tactical_count;
    std::int32_t count;
};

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
