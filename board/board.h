// The position record, the square/piece conventions, bit scans, the move word and move
// list, make/unmake and the Zobrist keys. Everything above the board works through this
// header; the board itself needs nothing above it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// Squares: 8 * rank + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
// Piece codes are colourless; the table or board that holds a code tells its colour.
enum : int { none = 0, pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };

// Castling, one path for both games. A right names the square of the rook that castles
// with the king; castling moves the king to g1 (c1 on the queen side) and that rook to f1
// (d1), wherever the two stood, and internally it is the king "taking" its own rook:
// from = king square, to = rook square. Standard chess is the case of the corner rooks
// and the king on e1/e8.
//
// The rights are four bits, one per right (slot): K, Q, k, q.
enum : int { slot_K = 0, slot_Q = 1, slot_k = 2, slot_q = 3 };
enum : std::uint8_t { castle_K = 1, castle_Q = 2, castle_k = 4, castle_q = 8 };

// What the rights need, per right and per square, from the position's set-up.
struct T_castling {
    std::int8_t rook[4];  // the rook square of each right (slot)
    std::int8_t king[2];  // the king's square for each colour, [1] White, [0] Black
    // Per square, the rights a move from or to it keeps: a king square drops both of its
    // side's rights, a rook square its own, so make-move clears rights with one AND.
    std::uint8_t keep[64];
    u64 must_be_empty[4];  // between king and rook and their destinations, both pieces excepted
    u64 must_be_safe[4];   // the king's path, its square and its destination included
};

// Where castling puts the king and the rook: g1/f1 on the king side, c1/d1 on the queen
// side, the same files on the eighth rank for Black (slot_k, slot_q).
inline constexpr int castle_king_to[4] = {6, 2, 62, 58};
inline constexpr int castle_rook_to[4] = {5, 3, 61, 59};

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
    std::uint8_t castling;  // the rights still held: castle_K | castle_Q | castle_k | castle_q
    u64 hash_key;
    std::int32_t eval;  // material, White minus Black
    // White's knight and bishop square terms less Black's, for the evaluation: set with the
    // search's position (set_minor_square_sum) and kept up to date by the searches move by
    // move, as they keep the key; make and unmake leave it alone.
    std::int32_t minor_square_sum;
    // Worked out once when the position is set up (set_up_castling); moves never change it.
    T_castling castling_setup;
};

// What unmake cannot recompute from the move word: the rights and en-passant state
// from before the move. The captured piece travels in the move word itself.
// The file and rank are kept apart on purpose: side by side, as in the position record, the
// compiler copies them with one wide load that waits for the two narrow stores unmake made
// to the record just before, a stall at every move.
struct T_undo {
    std::uint8_t taking_passage_yes;
    std::int32_t taking_passage_x;
    std::uint8_t castling;
    std::int32_t taking_passage_y;
};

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

// A hint that the memory at `address` will be read soon; it changes nothing the program
// computes, only when the memory arrives.
inline void prefetch_memory(const void* address) { __builtin_prefetch(address); }

void copy_position(T_Bitboard& destination, const T_Bitboard& source);
void check_position(const T_Bitboard& snapshot, const T_Bitboard& bitboard);

void make_move_white(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo);
void make_move_black(const T_list_moves& list, int i, T_Bitboard& bitboard, T_undo& undo);

// Unmake of every move but the quiet ones, after the rights and en-passant state are back.
void unmake_other_move_white(T_Bitboard& bitboard, u32 m);
void unmake_other_move_black(T_Bitboard& bitboard, u32 m);

// Unmake is laid into the loops that call it at every move: for a quiet move, by far the
// commonest, the work is a few exclusive-ors and stores, less than the call cost. The
// move word names the piece and both squares, so nothing is read back from the record.
// A make changes no other saved field than those of the undo record, so restoring them
// all is exact.
inline void restore_saved_state(T_Bitboard& bitboard, const T_undo& undo) {
    bitboard.taking_passage_yes = undo.taking_passage_yes;
    bitboard.taking_passage_x = undo.taking_passage_x;
    bitboard.taking_passage_y = undo.taking_passage_y;
    bitboard.castling = undo.castling;
}

inline void unmake_move_white(T_Bitboard& bitboard, const T_list_moves& list, int i, const T_undo& undo) {
    const u32 m = list.moves[i];
    restore_saved_state(bitboard, undo);
    bitboard.colour_move = 1;
    if (move_type(m) != move_quiet) {
        unmake_other_move_white(bitboard, m);
        return;
    }
    const int from = move_from(m), to = move_to(m), piece = move_piece(m);
    const u64 both = square_mask[from] | square_mask[to];
    bitboard.all_white_piece ^= both;
    bitboard.white_piece[piece] ^= both;
    bitboard.white_name_from_coord[from] = piece;
    bitboard.white_name_from_coord[to] = 0;
    bitboard.all_piece ^= both;
}

inline void unmake_move_black(T_Bitboard& bitboard, const T_list_moves& list, int i, const T_undo& undo) {
    const u32 m = list.moves[i];
    restore_saved_state(bitboard, undo);
    bitboard.colour_move = 0;
    if (move_type(m) != move_quiet) {
        unmake_other_move_black(bitboard, m);
        return;
    }
    const int from = move_from(m), to = move_to(m), piece = move_piece(m);
    const u64 both = square_mask[from] | square_mask[to];
    bitboard.all_black_piece ^= both;
    bitboard.black_piece[piece] ^= both;
    bitboard.black_name_from_coord[from] = piece;
    bitboard.black_name_from_coord[to] = 0;
    bitboard.all_piece ^= both;
}

// Zobrist keys, indexed [colour][piece code][square] with colour 1 = White, 0 = Black.
extern u64 zobrist_keys[2][7][64];
inline constexpr u64 key_white_to_move = 0x7C0228DD624EC390ULL;
inline constexpr u64 key_castling_K = 0xB3598055CE64A656ULL;
inline constexpr u64 key_castling_Q = 0x12A8F886AF9418C2ULL;
inline constexpr u64 key_castling_k = 0x1877B67E57A764D5ULL;
inline constexpr u64 key_castling_q = 0xD4490AD346F14431ULL;

// One key term per right, by its rook square: the corners keep the four terms above, so
// standard positions keep their keys; the other back-rank squares (Chess960) get terms
// of their own, fixed constants like the rest.
inline constexpr std::array<u64, 64> key_castling_rook = [] {
    std::array<u64, 64> t{};
    u64 state = 0x2545F4914F6CDD1DULL;
    for (int s = 0; s < 64; ++s) {
        state += 0x9E3779B97F4A7C15ULL;
        u64 z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        t[s] = z ^ (z >> 31);
    }
    t[7] = key_castling_K;
    t[0] = key_castling_Q;
    t[63] = key_castling_k;
    t[56] = key_castling_q;
    return t;
}();
inline constexpr u64 key_en_passant = 0x6BE8C34538F83F11ULL;

// The en-passant term depends only on x XOR y, sign-extended to 64 bits.
inline u64 en_passant_term(std::int32_t x, std::int32_t y) {
    return static_cast<u64>(static_cast<std::int64_t>(x ^ y)) ^ key_en_passant;
}

// The key terms of the rights held in `rights`.
inline u64 castling_term(const T_castling& setup, std::uint8_t rights) {
    u64 key = 0;
    for (int slot = 0; slot < 4; ++slot)
        if (rights & (1 << slot)) key ^= key_castling_rook[setup.rook[slot]];
    return key;
}

// Fills b.castling_setup from its rook and king squares (which the caller has set for
// every slot, held or not) and the pieces' paths between them.
void set_up_castling(T_Bitboard& bitboard);

void init_hash_keys();
void compute_hash_key(T_Bitboard& bitboard);
void update_hash_key(const T_list_moves& list, int i, int colour, T_Bitboard& bitboard, const T_undo& undo);
