// Make and unmake. Straight-line updates of the record in place; the undo record
// keeps only the rights and en-passant state, the move word carries the rest. The unmake
// of a quiet move is in board.h, laid into its callers.
// The white and black functions are mirror images: keep them side by side.
#include "board/board.h"
#include "eval/eval.h"

namespace {

// One side's view of the record: its occupancy, piece boards and name table.
struct T_side {
    u64& all;
    u64* pieces;
    std::int32_t* names;
};

inline T_side white_side(T_Bitboard& b) { return {b.all_white_piece, b.white_piece, b.white_name_from_coord}; }
inline T_side black_side(T_Bitboard& b) { return {b.all_black_piece, b.black_piece, b.black_name_from_coord}; }

// Toggling serves both for lifting a piece and for putting it down.
inline void toggle(T_side side, int s) {
    side.all ^= square_mask[s];
    side.pieces[side.names[s]] ^= square_mask[s];
}

// One exclusive-or lifts the piece from `from` and puts it down on `to`; answers the two
// squares.
inline u64 shift_piece(T_side side, int from, int to, int code) {
    const u64 both = (u64{1} << from) | (u64{1} << to);
    side.all ^= both;
    side.pieces[code] ^= both;
    side.names[to] = code;
    side.names[from] = 0;
    return both;
}
inline void shift_piece(T_side side, int from, int to) { shift_piece(side, from, to, side.names[from]); }

inline void remove_piece(T_side side, int s) {
    toggle(side, s);
    side.names[s] = 0;
}

inline void restore_piece(T_side side, int s, int code) {
    side.names[s] = code;
    toggle(side, s);
}

inline void promote(T_side side, int from, int to, int code) {
    toggle(side, from);
    side.names[to] = code;
    side.names[from] = 0;
    toggle(side, to);
}

inline void unpromote(T_side side, int from, int to) {
    toggle(side, to);
    side.names[from] = pawn;
    side.names[to] = 0;
    toggle(side, from);
}

inline void save_state(const T_Bitboard& b, T_undo& u) {
    u.taking_passage_yes = b.taking_passage_yes;
    u.taking_passage_x = b.taking_passage_x;
    u.taking_passage_y = b.taking_passage_y;
    u.castling = b.castling;
}

// A move from or to a king or rook square of a right drops it, whatever piece moves or is
// taken there: the set-up's masks say which, so any move clears rights with one AND.
inline void clear_rights(T_Bitboard& b, int from, int to) {
    b.castling &= b.castling_setup.keep[from] & b.castling_setup.keep[to];
}

// A quiet move lands on an empty square, and no right's king or rook square is empty
// while the right stands (the FEN reader drops such rights, and any move leaving or
// taking on one of those squares clears them): only the square it leaves can matter.
inline void clear_rights_quiet(T_Bitboard& b, int from) { b.castling &= b.castling_setup.keep[from]; }

// The king "takes" its own rook: both are lifted before either is put down, since each
// may land on the other's square (or stay where it is).
inline void castle(T_side side, int king_from, int rook_from, int king_to, int rook_to) {
    const u64 king_move = square_mask[king_from] ^ square_mask[king_to];
    const u64 rook_move = square_mask[rook_from] ^ square_mask[rook_to];
    side.all ^= king_move ^ rook_move;
    side.pieces[king] ^= king_move;
    side.pieces[rook] ^= rook_move;
    side.names[king_from] = side.names[rook_from] = 0;
    side.names[king_to] = king;
    side.names[rook_to] = rook;
}

inline void uncastle(T_side side, int king_from, int rook_from, int king_to, int rook_to) {
    const u64 king_move = square_mask[king_from] ^ square_mask[king_to];
    const u64 rook_move = square_mask[rook_from] ^ square_mask[rook_to];
    side.all ^= king_move ^ rook_move;
    side.pieces[king] ^= king_move;
    side.pieces[rook] ^= rook_move;
    side.names[king_to] = side.names[rook_to] = 0;
    side.names[king_from] = king;
    side.names[rook_from] = rook;
}

// A capture, the commonest move after the quiet ones: the move word names both pieces,
// and the square taken on stays occupied, so the whole board loses only the square left.
inline void capture_piece(T_Bitboard& b, T_side own, T_side enemy, u32 m) {
    const int from = move_from(m), to = move_to(m);
    enemy.all ^= square_mask[to];
    enemy.pieces[move_captured(m)] ^= square_mask[to];
    enemy.names[to] = 0;
    shift_piece(own, from, to, move_piece(m));
    b.all_piece ^= square_mask[from];
}

inline void uncapture_piece(T_Bitboard& b, T_side own, T_side enemy, u32 m) {
    const int from = move_from(m), to = move_to(m);
    shift_piece(own, to, from, move_piece(m));
    enemy.names[to] = move_captured(m);
    enemy.all ^= square_mask[to];
    enemy.pieces[move_captured(m)] ^= square_mask[to];
    b.all_piece ^= square_mask[from];
}

// Out of line, as the other moves that are not quiet, but reached without their dispatch.
[[gnu::noinline]] void make_capture_white(T_Bitboard& b, u32 m) {
    b.eval += piece_value[move_captured(m)];
    capture_piece(b, white_side(b), black_side(b), m);
    clear_rights(b, move_from(m), move_to(m));
}

[[gnu::noinline]] void make_capture_black(T_Bitboard& b, u32 m) {
    b.eval -= piece_value[move_captured(m)];
    capture_piece(b, black_side(b), white_side(b), m);
    clear_rights(b, move_from(m), move_to(m));
}

[[gnu::noinline]] void unmake_capture_white(T_Bitboard& b, u32 m) {
    uncapture_piece(b, white_side(b), black_side(b), m);
    b.eval -= piece_value[move_captured(m)];
}

[[gnu::noinline]] void unmake_capture_black(T_Bitboard& b, u32 m) {
    uncapture_piece(b, black_side(b), white_side(b), m);
    b.eval += piece_value[move_captured(m)];
}

// Everything but the quiet moves and captures, kept out of line so that the quiet path, by
// far the most common, needs no more registers than it uses. The rights are cleared by the
// squares the move leaves and reaches, whatever moved or was taken there.
[[gnu::noinline]] void make_special_move_white(T_Bitboard& b, int type, int from, int to) {
    const T_side own = white_side(b), enemy = black_side(b);
    switch (type) {
    case move_castle_queen_side:
        castle(own, from, to, castle_king_to[slot_Q], castle_rook_to[slot_Q]);
        break;
    case move_castle_king_side:
        castle(own, from, to, castle_king_to[slot_K], castle_rook_to[slot_K]);
        break;
    case move_en_passant:
        shift_piece(own, from, to);
        remove_piece(enemy, to - 8);
        b.eval += piece_value[pawn];
        break;
    case move_promote_knight:
    case move_promote_bishop:
    case move_promote_rook:
    case move_promote_queen:
        promote(own, from, to, type - 10);
        b.eval += piece_value[type - 10] - piece_value[pawn];
        break;
    case move_capture_promote_knight:
    case move_capture_promote_bishop:
    case move_capture_promote_rook:
    case move_capture_promote_queen:
        b.eval += piece_value[b.black_name_from_coord[to]] + piece_value[type - 20] - piece_value[pawn];
        remove_piece(enemy, to);
        promote(own, from, to, type - 20);
        break;
    default: return;
    }
    clear_rights(b, from, to);
    b.all_piece = b.all_white_piece | b.all_black_piece;
}


[[gnu::noinline]] void make_special_move_black(T_Bitboard& b, int type, int from, int to) {
    const T_side own = black_side(b), enemy = white_side(b);
    switch (type) {
    case move_castle_queen_side:
        castle(own, from, to, castle_king_to[slot_q], castle_rook_to[slot_q]);
        break;
    case move_castle_king_side:
        castle(own, from, to, castle_king_to[slot_k], castle_rook_to[slot_k]);
        break;
    case move_en_passant:
        shift_piece(own, from, to);
        remove_piece(enemy, to + 8);
        b.eval -= piece_value[pawn];
        break;
    case move_promote_knight:
    case move_promote_bishop:
    case move_promote_rook:
    case move_promote_queen:
        promote(own, from, to, type - 10);
        b.eval -= piece_value[type - 10] - piece_value[pawn];
        break;
    case move_capture_promote_knight:
    case move_capture_promote_bishop:
    case move_capture_promote_rook:
    case move_capture_promote_queen:
        b.eval -= piece_value[b.white_name_from_coord[to]] + piece_value[type - 20] - piece_value[pawn];
        remove_piece(enemy, to);
        promote(own, from, to, type - 20);
        break;
    default: return;
    }
    clear_rights(b, from, to);
    b.all_piece = b.all_white_piece | b.all_black_piece;
}


// Everything but the quiet moves and captures, out of line as in make.
[[gnu::noinline]] void unmake_special_move_white(T_Bitboard& b, u32 m) {
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = white_side(b), enemy = black_side(b);
    switch (type) {
    case move_castle_queen_side: uncastle(own, from, to, castle_king_to[slot_Q], castle_rook_to[slot_Q]); break;
    case move_castle_king_side: uncastle(own, from, to, castle_king_to[slot_K], castle_rook_to[slot_K]); break;
    case move_en_passant:
        shift_piece(own, to, from);
        restore_piece(enemy, to - 8, captured);
        b.eval -= piece_value[pawn];
        break;
    case move_promote_knight:
    case move_promote_bishop:
    case move_promote_rook:
    case move_promote_queen:
        b.eval += piece_value[pawn] - piece_value[b.white_name_from_coord[to]];
        unpromote(own, from, to);
        break;
    case move_capture_promote_knight:
    case move_capture_promote_bishop:
    case move_capture_promote_rook:
    case move_capture_promote_queen:
        b.eval += piece_value[pawn] - piece_value[b.white_name_from_coord[to]] - piece_value[captured];
        unpromote(own, from, to);
        restore_piece(enemy, to, captured);
        break;
    default: return;
    }
    b.all_piece = b.all_white_piece | b.all_black_piece;
}

// Everything but the quiet moves and captures, out of line as in make.
[[gnu::noinline]] void unmake_special_move_black(T_Bitboard& b, u32 m) {
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = black_side(b), enemy = white_side(b);
    switch (type) {
    case move_castle_queen_side: uncastle(own, from, to, castle_king_to[slot_q], castle_rook_to[slot_q]); break;
    case move_castle_king_side: uncastle(own, from, to, castle_king_to[slot_k], castle_rook_to[slot_k]); break;
    case move_en_passant:
        shift_piece(own, to, from);
        restore_piece(enemy, to + 8, captured);
        b.eval += piece_value[pawn];
        break;
    case move_promote_knight:
    case move_promote_bishop:
    case move_promote_rook:
    case move_promote_queen:
        b.eval -= piece_value[pawn] - piece_value[b.black_name_from_coord[to]];
        unpromote(own, from, to);
        break;
    case move_capture_promote_knight:
    case move_capture_promote_bishop:
    case move_capture_promote_rook:
    case move_capture_promote_queen:
        b.eval -= piece_value[pawn] - piece_value[b.black_name_from_coord[to]] - piece_value[captured];
        unpromote(own, from, to);
        restore_piece(enemy, to, captured);
        break;
    default: return;
    }
    b.all_piece = b.all_white_piece | b.all_black_piece;
}

}  // namespace

void make_move_white(const T_list_moves& list, int i, T_Bitboard& b, T_undo& u) {
    save_state(b, u);
    const u32 m = list.moves[i];
    const int type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = white_side(b);
    b.taking_passage_yes = 0;
    b.colour_move = 0;
    // Most moves are quiet: they skip the dispatch. The move word names the piece, and only
    // the two squares change, so nothing is read back from the record just written; the
    // same in unmake.
    if (type == move_quiet) {
        const int piece = move_piece(m);
        const u64 both = shift_piece(own, from, to, piece);
        clear_rights_quiet(b, from);
        if (piece == pawn && to - from == 16) {
            b.taking_passage_yes = 1;
            b.taking_passage_x = from & 7;
            b.taking_passage_y = (from >> 3) + 1;
        }
        b.all_piece ^= both;
        return;
    }
    if (type == move_capture) {
        make_capture_white(b, m);
        return;
    }
    make_special_move_white(b, type, from, to);
}

void make_move_black(const T_list_moves& list, int i, T_Bitboard& b, T_undo& u) {
    save_state(b, u);
    const u32 m = list.moves[i];
    const int type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = black_side(b);
    b.taking_passage_yes = 0;
    b.colour_move = 1;
    if (type == move_quiet) {
        const int piece = move_piece(m);
        const u64 both = shift_piece(own, from, to, piece);
        clear_rights_quiet(b, from);
        if (piece == pawn && to - from == -16) {
            b.taking_passage_yes = 1;
            b.taking_passage_x = from & 7;
            b.taking_passage_y = (from >> 3) - 1;
        }
        b.all_piece ^= both;
        return;
    }
    if (type == move_capture) {
        make_capture_black(b, m);
        return;
    }
    make_special_move_black(b, type, from, to);
}

void unmake_other_move_white(T_Bitboard& b, u32 m) {
    if (move_type(m) == move_capture) {
        unmake_capture_white(b, m);
        return;
    }
    unmake_special_move_white(b, m);
}

void unmake_other_move_black(T_Bitboard& b, u32 m) {
    if (move_type(m) == move_capture) {
        unmake_capture_black(b, m);
        return;
    }
    unmake_special_move_black(b, m);
}
