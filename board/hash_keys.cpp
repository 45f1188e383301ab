// Zobrist keys. The tables are drawn from the classic C-library linear congruential
// generator in its unseeded state, so the key values are the same on every platform.
#include "board/board.h"

// Fills the key table, computes a position's key from the whole record, and carries a stored key
// over one move. The table must be filled before either key function runs, and keys made before a
// refill no longer match those made after it. Both functions must fold in the same terms, because
// a key carried move by move has to equal one computed afresh.
u64 zobrist_keys[2][7][64];

namespace {

// The state carries over from one "uci" to the next: each refill draws new keys.
u32 rand_state = 1;

// Unsigned wrap keeps the state modulo 2^32; bits 16 to 30 are the result. From state 1 the next
// state is 2745024, which yields 41.
u64 draw() {
    rand_state = rand_state * 214013u + 2531011u;
    return (rand_state >> 16) & 0x7FFF;
}

}  // namespace

void init_hash_keys() {
    for (int colour = 0; colour < 2; ++colour)
        for (int code = 1; code <= 6; ++code)
            for (int s = 0; s < 64; ++s) {
                u64 v = draw();
                v = (v << 12) ^ draw();
                v = (v << 16) ^ draw();
                v = (v << 16) ^ draw();
                v = (v << 15) ^ draw();
                zobrist_keys[colour][code][s] = v;
            }
}

void compute_hash_key(T_Bitboard& b) {
    u64 key = 0;
    for (int s = 0; s < 64; ++s) {
        // An empty square has code 0, whose row is never filled and stays zero, so it adds nothing
        // and needs no test.
        key ^= zobrist_keys[1][b.white_name_from_coord[s]][s];
        key ^= zobrist_keys[0][b.black_name_from_coord[s]][s];
    }
    if (b.colour_move == 1) key ^= key_white_to_move;
    key ^= castling_term(b.castling_setup, b.castling);
    if (b.taking_passage_yes) key ^= en_passant_term(b.taking_passage_x, b.taking_passage_y);
    b.hash_key = key;
}

// Runs after the move is made: `b` already holds the new rights and en-passant state, `u` the old
// ones, while hash_key is still the old key. `colour` is the side that moved.
void update_hash_key(const T_list_moves& list, int i, int colour, T_Bitboard& b, const T_undo& u) {
    const u32 m = list.moves[i];
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const int p = move_piece(m), c = colour, o = 1 - colour;
    const auto& own = zobrist_keys[c];
    u64 key = b.hash_key;
    switch (type) {
    case move_quiet: key ^= own[p][from] ^ own[p][to]; break;
    case move_capture: key ^= own[p][from] ^ own[p][to] ^ zobrist_keys[o][captured][to]; break;
    case move_castle_queen_side:
    case move_castle_king_side: {
        // The king takes its own rook: `to` is the rook's square.
        const int slot = (type == move_castle_queen_side ? slot_Q : slot_K) + (c == 1 ? 0 : 2);
        key ^= own[king][from] ^ own[king][castle_king_to[slot]] ^ own[rook][to] ^ own[rook][castle_rook_to[slot]];
        break;
    }
    // The pawn taken stands one rank behind the target: White's e5 to d6 has `to` = 43 and removes
    // the pawn on 35.
    case move_en_passant: key ^= own[p][from] ^ own[p][to] ^ zobrist_keys[o][captured][c == 1 ? to - 8 : to + 8]; break;
    case move_promote_knight:
    case move_promote_bishop:
    case move_promote_rook:
    case move_promote_queen: key ^= own[p][from] ^ own[type - 10][to]; break;
    case move_capture_promote_knight:
    case move_capture_promote_bishop:
    case move_capture_promote_rook:
    case move_capture_promote_queen: key ^= own[p][from] ^ own[type - 20][to] ^ zobrist_keys[o][captured][to]; break;
    default: break;
    }
    key ^= key_white_to_move;
    // The exclusive-or leaves just the rights lost: 15 before and 12 after give 3, so the K and Q
    // terms drop out.
    if (b.castling != u.castling) key ^= castling_term(b.castling_setup, b.castling ^ u.castling);
    if (u.taking_passage_yes) key ^= en_passant_term(u.taking_passage_x, u.taking_passage_y);
    if (b.taking_passage_yes) key ^= en_passant_term(b.taking_passage_x, b.taking_passage_y);
    b.hash_key = key;
}
