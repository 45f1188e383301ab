// The position record, the square/piece conventions, bit scans, make/unmake
// and the Zobrist keys. Everything above the board works through this header.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// Squares: 8 * rank + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
// Piece codes are colourless; the table or board that holds a code tells its colour.
enum : int { none = 0, pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };

struct T_Bitboard {
    u64 all_piece;
    u64 all_white_piece;
    u64 all_black_piece;
    u64 white_piece[7];  // by piece code; entry 0 stays empty
    u64 black_piece[7];
    std::int32_t white_name_from_coord[64];  // piece code per square, 0 when empty
    std::int32_t black_name_from_coord[64];
    std::uint8_t colour_move;  // 1 White, 0 Black
    std::uint8_t taking_passage_yes;
    std::int32_t taking_passage_x;  // file of the square the double-stepping pawn passed over
    std::int32_t taking_passage_y;  // its rank: 2 after a white double step, 5 after a black one
    std::uint8_t castling_Q;
    std::uint8_t castling_K;
    std::uint8_t castling_q;
    std::uint8_t castling_k;
    u64 hash_key;
    std::int32_t eval;  // material, White minus Black
};

// What unmake cannot recompute from the move word: the rights and en-passant state
// from before the move. The captured piece travels in the move word itself.
struct T_undo {
    std::uint8_t taking_passage_yes;
    std::int32_t taking_passage_x;
    std::int32_t taking_passage_y;
    std::uint8_t castling_Q;
    std::uint8_t castling_K;
    std::uint8_t castling_q;
    std::uint8_t castling_k;
};

struct T_list_moves;

// Single-square sets, one per square.
inline constexpr std::array<u64, 64> square_mask = [] {
    std::array<u64, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = u64{1} << s;
    return t;
}();

// The edge files, for shifts that must not wrap from one edge of the board to the other.
inline constexpr u64 file_a = 0x0101010101010101ULL;
inline constexpr u64 file_h = file_a << 7;

// Callers test the set for emptiness first: the scans of an empty set have no answer.
inline int bit_scan_forward(u64 set) { return std::countr_zero(set); }
inline int bit_scan_reverse(u64 set) { return 63 - std::countl_zero(set); }
inline int bit_count(u64 set) { return std::popcount(set); }

void copy_position(T_Bitboard& destination, const T_Bitboard& source);
void check_position(const T_Bitboard& snapshot, const T_Bitboard& bitboard);

void make_move_white(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo);
void make_move_black(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo);
void unmake_move_white(T_Bitboard& bitboard, const T_list_moves& list, int i, const T_undo& undo);
void unmake_move_black(T_Bitboard& bitboard, const T_list_moves& list, int i, const T_undo& undo);

// Zobrist keys, indexed [colour][piece code][square] with colour 1 = White, 0 = Black.
extern u64 zobrist_keys[2][7][64];
inline constexpr u64 key_white_to_move = 0x7C0228DD624EC390ULL;
inline constexpr u64 key_castling_K = 0xB3598055CE64A656ULL;
inline constexpr u64 key_castling_Q = 0x12A8F886AF9418C2ULL;
inline constexpr u64 key_castling_k = 0x1877B67E57A764D5ULL;
inline constexpr u64 key_castling_q = 0xD4490AD346F14431ULL;
inline constexpr u64 key_en_passant = 0x6BE8C34538F83F11ULL;

// The en-passant term depends only on x XOR y, sign-extended to 64 bits.
inline u64 en_passant_term(std::int32_t x, std::int32_t y) {
    return static_cast<u64>(static_cast<std::int64_t>(x ^ y)) ^ key_en_passant;
}

void init_hash_keys();
void compute_hash_key(T_Bitboard& bitboard);
void update_hash_key(const T_list_moves& list, int i, int colour, T_Bitboard& bitboard, const T_undo& undo);
