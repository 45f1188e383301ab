// Make and unmake. Straight-line updates of the record in place; the undo record
// keeps only the rights and en-passant state, the move word carries the rest.
// The white and black functions are mirror images: keep them side by side.
#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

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

// One exclusive-or lifts the piece from `from` and puts it down on `to`.
inline void shift_piece(T_side side, int from, int to, int code) {
    const u64 both = (u64{1} << from) | (u64{1} << to);
    side.all ^= both;
    side.pieces[code] ^= both;
    side.names[to] = code;
    side.names[from] = 0;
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
    u.castling_Q = b.castling_Q;
    u.castling_K = b.castling_K;
    u.castling_q = b.castling_q;
    u.castling_k = b.castling_k;
}

// A make changes no other saved field than these, so restoring all seven is exact.
inline void restore_state(T_Bitboard& b, const T_undo& u) {
    b.taking_passage_yes = u.taking_passage_yes;
    b.taking_passage_x = u.taking_passage_x;
    b.taking_passage_y = u.taking_passage_y;
    b.castling_Q = u.castling_Q;
    b.castling_K = u.castling_K;
    b.castling_q = u.castling_q;
    b.castling_k = u.castling_k;
}

// Rights are cleared by square, whichever rook stood there.
inline void white_mover_rules(T_Bitboard& b, int piece, int from) {
    if (piece == king) {
        b.castling_Q = 0;
        b.castling_K = 0;
    } else if (piece == rook) {
        if (from == 0) b.castling_Q = 0;
        if (from == 7) b.castling_K = 0;
    }
}

inline void black_mover_rules(T_Bitboard& b, int piece, int from) {
    if (piece == king) {
        b.castling_q = 0;
        b.castling_k = 0;
    } else if (piece == rook) {
        if (from == 56) b.castling_q = 0;
        if (from == 63) b.castling_k = 0;
    }
}

inline void white_captures_rook(T_Bitboard& b, int captured, int to) {
    if (captured != rook) return;
    if (to == 56) b.castling_q = 0;
    if (to == 63) b.castling_k = 0;
}

inline void black_captures_rook(T_Bitboard& b, int captured, int to) {
    if (captured != rook) return;
    if (to == 0) b.castling_Q = 0;
    if (to == 7) b.castling_K = 0;
}

}  // namespace

void make_move_white(const T_list_moves& list, int i, T_Bitboard& b, T_undo& u) {
    save_state(b, u);
    const u32 m = list.moves[i];
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const int piece = b.white_name_from_coord[from];
    const T_side own = white_side(b), enemy = black_side(b);
    b.taking_passage_yes = 0;
    b.colour_move = 0;
    // Most moves are quiet: they skip the dispatch.
    if (type == move_quiet) {
        shift_piece(own, from, to, piece);
        white_mover_rules(b, piece, from);
        if (piece == pawn && to - from == 16) {
            b.taking_passage_yes = 1;
            b.taking_passage_x = from & 7;
            b.taking_passage_y = (from >> 3) + 1;
        }
        b.all_piece = b.all_white_piece | b.all_black_piece;
        return;
    }
    switch (type) {
    case move_capture:
        b.eval += piece_value[b.black_name_from_coord[to]];
        remove_piece(enemy, to);
        shift_piece(own, from, to);
        white_mover_rules(b, piece, from);
        white_captures_rook(b, captured, to);
        break;
    case move_castle_queen_side:
        shift_piece(own, from, to);
        shift_piece(own, 0, 3);
        b.castling_Q = 0;
        b.castling_K = 0;
        break;
    case move_castle_king_side:
        shift_piece(own, from, to);
        shift_piece(own, 7, 5);
        b.castling_Q = 0;
        b.castling_K = 0;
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
        white_captures_rook(b, captured, to);
        break;
    default: return;
    }
    b.all_piece = b.all_white_piece | b.all_black_piece;
}

void make_move_black(const T_list_moves& list, int i, T_Bitboard& b, T_undo& u) {
    save_state(b, u);
    const u32 m = list.moves[i];
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const int piece = b.black_name_from_coord[from];
    const T_side own = black_side(b), enemy = white_side(b);
    b.taking_passage_yes = 0;
    b.colour_move = 1;
    if (type == move_quiet) {
        shift_piece(own, from, to, piece);
        black_mover_rules(b, piece, from);
        if (piece == pawn && to - from == -16) {
            b.taking_passage_yes = 1;
            b.taking_passage_x = from & 7;
            b.taking_passage_y = (from >> 3) - 1;
        }
        b.all_piece = b.all_white_piece | b.all_black_piece;
        return;
    }
    switch (type) {
    case move_capture:
        b.eval -= piece_value[b.white_name_from_coord[to]];
        remove_piece(enemy, to);
        shift_piece(own, from, to);
        black_mover_rules(b, piece, from);
        black_captures_rook(b, captured, to);
        break;
    case move_castle_queen_side:
        shift_piece(own, from, to);
        shift_piece(own, 56, 59);
        b.castling_q = 0;
        b.castling_k = 0;
        break;
    case move_castle_king_side:
        shift_piece(own, from, to);
        shift_piece(own, 63, 61);
        b.castling_q = 0;
        b.castling_k = 0;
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
        black_captures_rook(b, captured, to);
        break;
    default: return;
    }
    b.all_piece = b.all_white_piece | b.all_black_piece;
}

void unmake_move_white(T_Bitboard& b, const T_list_moves& list, int i, const T_undo& u) {
    const u32 m = list.moves[i];
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = white_side(b), enemy = black_side(b);
    restore_state(b, u);
    b.colour_move = 1;
    if (type == move_quiet) {
        shift_piece(own, to, from);
        b.all_piece = b.all_white_piece | b.all_black_piece;
        return;
    }
    switch (type) {
    case move_capture:
        shift_piece(own, to, from);
        restore_piece(enemy, to, captured);
        b.eval -= piece_value[captured];
        break;
    case move_castle_queen_side:
        shift_piece(own, to, from);
        shift_piece(own, 3, 0);
        break;
    case move_castle_king_side:
        shift_piece(own, to, from);
        shift_piece(own, 5, 7);
        break;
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

void unmake_move_black(T_Bitboard& b, const T_list_moves& list, int i, const T_undo& u) {
    const u32 m = list.moves[i];
    const int captured = move_captured(m), type = move_type(m), from = move_from(m), to = move_to(m);
    const T_side own = black_side(b), enemy = white_side(b);
    restore_state(b, u);
    b.colour_move = 0;
    if (type == move_quiet) {
        shift_piece(own, to, from);
        b.all_piece = b.all_white_piece | b.all_black_piece;
        return;
    }
    switch (type) {
    case move_capture:
        shift_piece(own, to, from);
        restore_piece(enemy, to, captured);
        b.eval += piece_value[captured];
        break;
    case move_castle_queen_side:
        shift_piece(own, to, from);
        shift_piece(own, 59, 56);
        break;
    case move_castle_king_side:
        shift_piece(own, to, from);
        shift_piece(own, 61, 63);
        break;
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
