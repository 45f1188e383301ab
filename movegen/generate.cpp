// Pseudo-legal move generation: tactical moves (captures, en passant, promotions)
// with their sort keys, then quiet moves appended behind them. Legality is left to
// the caller, who makes the move and asks whether its own king is attacked.
#include "movegen/movegen.h"

namespace {

constexpr u64 rank_1 = 0x00000000000000FFULL;
constexpr u64 rank_2 = 0x000000000000FF00ULL;
constexpr u64 rank_7 = 0x00FF000000000000ULL;
constexpr u64 rank_8 = 0xFF00000000000000ULL;
constexpr u64 rank_4 = 0x00000000FF000000ULL;
constexpr u64 rank_5 = 0x000000FF00000000ULL;

constexpr int file_of(int s) { return s & 7; }
constexpr int rank_of(int s) { return s >> 3; }

// north, east, north_east and north_west run towards higher squares.
constexpr bool runs_up(int d) { return d == north || d == east || d == north_east || d == north_west; }

inline int nearest_on_ray(int d, u64 blockers) {
    return runs_up(d) ? bit_scan_forward(blockers) : bit_scan_reverse(blockers);
}

// Squares strictly between s and the first blocker in direction d (the whole ray if none).
inline u64 free_squares(int d, int s, u64 all_piece) {
    const u64 blockers = ray[d][s] & all_piece;
    if (!blockers) return ray[d][s];
    const int b = nearest_on_ray(d, blockers);
    return ray[d][s] ^ ray[d][b] ^ square_mask[b];
}

// The list never grows past its capacity, whatever position a FEN describes.
inline void add_keyed(T_list_moves& list, int& n, u32 move, int key) {
    if (n < max_moves) {
        list.moves[n] = move;
        list.keys[n] = key;
        ++n;
    }
}

// Quiet moves are never sorted by key, but the ordering code moves keys along with
// their moves, so each gets a defined one.
inline void add_quiet(T_list_moves& list, int& n, u32 move) { add_keyed(list, n, move, 0); }

inline void add_quiet_targets(T_list_moves& list, int& n, int s, u64 targets, int piece) {
    for (; targets; targets &= targets - 1)
        add_quiet(list, n, make_move_word(0, move_quiet, s, bit_scan_forward(targets), piece));
}

inline void add_captures(T_list_moves& list, int& n, int s, u64 targets, int piece, const std::int32_t* victims) {
    for (; targets; targets &= targets - 1) {
        const int t = bit_scan_forward(targets);
        const int captured = victims[t];
        add_keyed(list, n, make_move_word(captured, move_capture, s, t, piece), 10 * captured - piece);
    }
}

inline void add_promotions(T_list_moves& list, int& n, int from, int to, int captured, int base) {
    for (int type = base + queen; type >= base + knight; --type)
        add_keyed(list, n, make_move_word(captured, type, from, to, pawn), type);
}

// Only the nearest piece on each ray can be captured; a ray without a target on it
// needs no scan.
inline void add_slider_captures(T_list_moves& list, int& n, const T_Bitboard& b, int s, int piece, int d, u64 targets,
                                const std::int32_t* victims) {
    if (!(ray[d][s] & targets)) return;
    const u64 blockers = ray[d][s] & b.all_piece;
    const int t = nearest_on_ray(d, blockers);
    if (targets & square_mask[t]) {
        const int captured = victims[t];
        add_keyed(list, n, make_move_word(captured, move_capture, s, t, piece), 10 * captured - piece);
    }
}

// A slider's directions, in generation order, as a type: each direction's code is then
// compiled with the direction as a constant.
template <int... D>
struct T_directions {};
using rook_directions = T_directions<north, west, south, east>;
using bishop_directions = T_directions<north_east, north_west, south_west, south_east>;
using queen_directions = T_directions<north, west, south, east, north_east, north_west, south_west, south_east>;

template <int... D>
inline void add_slider_captures_all(T_list_moves& list, int& n, const T_Bitboard& b, u64 pieces, int piece,
                                    T_directions<D...>, u64 targets, const std::int32_t* victims) {
    for (; pieces; pieces &= pieces - 1) {
        const int s = bit_scan_forward(pieces);
        (add_slider_captures(list, n, b, s, piece, D, targets, victims), ...);
    }
}

template <int... D>
inline void add_slider_quiets_all(T_list_moves& list, int& n, u64 all_piece, u64 pieces, int piece,
                                  T_directions<D...>) {
    for (; pieces; pieces &= pieces - 1) {
        const int s = bit_scan_forward(pieces);
        (add_quiet_targets(list, n, s, free_squares(D, s, all_piece), piece), ...);
    }
}

inline void add_leaper_captures(T_list_moves& list, int& n, u64 pieces, int piece, const T_square_sets& table,
                                u64 targets, const std::int32_t* victims) {
    for (; pieces; pieces &= pieces - 1) {
        const int s = bit_scan_forward(pieces);
        add_captures(list, n, s, table[s] & targets, piece, victims);
    }
}

inline void add_leaper_quiets(T_list_moves& list, int& n, u64 pieces, int piece, const T_square_sets& table,
                              u64 empty) {
    for (; pieces; pieces &= pieces - 1) {
        const int s = bit_scan_forward(pieces);
        add_quiet_targets(list, n, s, table[s] & empty, piece);
    }
}

// Pieces and sliders are shared by both colours: only the boards differ. The count goes
// in and comes back by value, so that it can stay in a register while the list is written.
inline int add_piece_captures(T_list_moves& list, int n, const T_Bitboard& b, const u64* own, u64 targets,
                              const std::int32_t* victims) {
    add_leaper_captures(list, n, own[knight], knight, knight_attacks, targets, victims);
    add_slider_captures_all(list, n, b, own[bishop], bishop, bishop_directions{}, targets, victims);
    add_slider_captures_all(list, n, b, own[rook], rook, rook_directions{}, targets, victims);
    add_slider_captures_all(list, n, b, own[queen], queen, queen_directions{}, targets, victims);
    if (own[king]) {
        const int k = bit_scan_forward(own[king]);
        add_captures(list, n, k, king_attacks[k] & targets, king, victims);
    }
    return n;
}

inline int add_piece_quiets(T_list_moves& list, int n, const T_Bitboard& b, const u64* own) {
    const u64 empty = ~b.all_piece;
    add_slider_quiets_all(list, n, b.all_piece, own[queen], queen, queen_directions{});
    add_slider_quiets_all(list, n, b.all_piece, own[rook], rook, rook_directions{});
    add_slider_quiets_all(list, n, b.all_piece, own[bishop], bishop, bishop_directions{});
    add_leaper_quiets(list, n, own[knight], knight, knight_attacks, empty);
    return n;
}

// A right is trusted only with its king and rook where the set-up found them, so a FEN
// with stale rights cannot move a piece that is not there. The castling rook is left out
// of the blockers of the attack tests: once it has moved it shields nothing.
inline bool white_may_castle(const T_Bitboard& b, int k, int slot) {
    const T_castling& c = b.castling_setup;
    const int rook_from = c.rook[slot];
    if (k != c.king[1] || b.white_name_from_coord[rook_from] != rook || (b.all_piece & c.must_be_empty[slot]))
        return false;
    const u64 occupancy = b.all_piece ^ square_mask[rook_from];
    for (u64 path = c.must_be_safe[slot]; path; path &= path - 1)
        if (square_attacked_by_black(b, bit_scan_forward(path), occupancy)) return false;
    return true;
}

inline bool black_may_castle(const T_Bitboard& b, int k, int slot) {
    const T_castling& c = b.castling_setup;
    const int rook_from = c.rook[slot];
    if (k != c.king[0] || b.black_name_from_coord[rook_from] != rook || (b.all_piece & c.must_be_empty[slot]))
        return false;
    const u64 occupancy = b.all_piece ^ square_mask[rook_from];
    for (u64 path = c.must_be_safe[slot]; path; path &= path - 1)
        if (square_attacked_by_white(b, bit_scan_forward(path), occupancy)) return false;
    return true;
}

// Whether a slider standing on `from` reaches the empty square `to` along one of the
// directions given, over empty squares only.
template <int... D>
inline bool slider_reaches(int from, int to, u64 all_piece, T_directions<D...>) {
    return ((free_squares(D, from, all_piece) & square_mask[to]) || ...);
}

// The quiet move of `piece` (no pawn, no castling) from `from` to `to`, for a side whose
// first king stands on `first_king`, as the piece generators would list it.
inline bool piece_quiet_listed(int piece, int from, int to, u64 all_piece, int first_king) {
    switch (piece) {
    case knight: return knight_attacks[from] & square_mask[to];
    case bishop: return slider_reaches(from, to, all_piece, bishop_directions{});
    case rook: return slider_reaches(from, to, all_piece, rook_directions{});
    case queen: return slider_reaches(from, to, all_piece, queen_directions{});
    case king: return from == first_king && (king_attacks[from] & square_mask[to]);
    default: return false;
    }
}

}  // namespace

void generate_tactical_white(const T_Bitboard& b, T_list_moves& list) {
    int n = 0;
    const u64 targets = b.all_black_piece;
    const int en_passant = b.taking_passage_x + 8 * b.taking_passage_y;
    // Only pawns with a target on a capture square, about to promote, or beside an
    // en-passant target have tactical moves; the others are not visited.
    const u64 capturing = ((targets >> 7) & ~file_a) | ((targets >> 9) & ~file_h);
    const u64 active = capturing | rank_7 | (b.taking_passage_yes ? rank_5 : 0);
    for (u64 pawns = b.white_piece[pawn] & active; pawns; pawns &= pawns - 1) {
        const int s = bit_scan_forward(pawns);
        if (rank_of(s) == 6) {
            if (!(b.all_piece & square_mask[s + 8])) add_promotions(list, n, s, s + 8, 0, 10);
            for (u64 t = pawn_attacks_white[s] & targets; t; t &= t - 1) {
                const int to = bit_scan_forward(t);
                add_promotions(list, n, s, to, b.black_name_from_coord[to], 20);
            }
        } else {
            add_captures(list, n, s, pawn_attacks_white[s] & targets, pawn, b.black_name_from_coord);
        }
        // The target must be empty with a black pawn behind it; a FEN may claim otherwise.
        if (b.taking_passage_yes && rank_of(s) == 4) {
            if (en_passant == s + 9 && file_of(s) != 7 && b.black_name_from_coord[s + 1] == pawn &&
                !(b.all_piece & square_mask[s + 9]))
                add_keyed(list, n, make_move_word(pawn, move_en_passant, s, s + 9, pawn), 5);
            if (en_passant == s + 7 && file_of(s) != 0 && b.black_name_from_coord[s - 1] == pawn &&
                !(b.all_piece & square_mask[s + 7]))
                add_keyed(list, n, make_move_word(pawn, move_en_passant, s, s + 7, pawn), 5);
        }
    }
    n = add_piece_captures(list, n, b, b.white_piece, targets, b.black_name_from_coord);
    list.tactical_count = n;
    list.count = n;
}

void generate_tactical_black(const T_Bitboard& b, T_list_moves& list) {
    int n = 0;
    const u64 targets = b.all_white_piece;
    const int en_passant = b.taking_passage_x + 8 * b.taking_passage_y;
    const u64 capturing = ((targets << 9) & ~file_a) | ((targets << 7) & ~file_h);
    const u64 active = capturing | rank_2 | (b.taking_passage_yes ? rank_4 : 0);
    for (u64 pawns = b.black_piece[pawn] & active; pawns; pawns &= pawns - 1) {
        const int s = bit_scan_forward(pawns);
        if (rank_of(s) == 1) {
            if (!(b.all_piece & square_mask[s - 8])) add_promotions(list, n, s, s - 8, 0, 10);
            for (u64 t = pawn_attacks_black[s] & targets; t; t &= t - 1) {
                const int to = bit_scan_forward(t);
                add_promotions(list, n, s, to, b.white_name_from_coord[to], 20);
            }
        } else {
            add_captures(list, n, s, pawn_attacks_black[s] & targets, pawn, b.white_name_from_coord);
        }
        if (b.taking_passage_yes && rank_of(s) == 3) {
            if (en_passant == s - 9 && file_of(s) != 0 && b.white_name_from_coord[s - 1] == pawn &&
                !(b.all_piece & square_mask[s - 9]))
                add_keyed(list, n, make_move_word(pawn, move_en_passant, s, s - 9, pawn), 5);
            if (en_passant == s - 7 && file_of(s) != 7 && b.white_name_from_coord[s + 1] == pawn &&
                !(b.all_piece & square_mask[s - 7]))
                add_keyed(list, n, make_move_word(pawn, move_en_passant, s, s - 7, pawn), 5);
        }
    }
    n = add_piece_captures(list, n, b, b.black_piece, targets, b.white_name_from_coord);
    list.tactical_count = n;
    list.count = n;
}

void generate_quiet_white(const T_Bitboard& b, T_list_moves& list) {
    int n = list.count;
    const u64 empty = ~b.all_piece;
    if (b.white_piece[king]) {
        const int k = bit_scan_forward(b.white_piece[king]);
        add_quiet_targets(list, n, k, king_attacks[k] & empty, king);
        if (b.castling & (castle_Q | castle_K)) {
            if ((b.castling & castle_Q) && white_may_castle(b, k, slot_Q))
                add_keyed(list, n, make_move_word(0, move_castle_queen_side, k, b.castling_setup.rook[slot_Q], king), 3);
            if ((b.castling & castle_K) && white_may_castle(b, k, slot_K))
                add_keyed(list, n, make_move_word(0, move_castle_king_side, k, b.castling_setup.rook[slot_K], king), 4);
        }
    }
    n = add_piece_quiets(list, n, b, b.white_piece);
    // The pawns with a free square ahead, and of those the ones free to step twice.
    const u64 stepping = b.white_piece[pawn] & ~(rank_7 | rank_8) & (empty >> 8);
    const u64 doubling = stepping & rank_2 & (empty >> 16);
    for (u64 pawns = stepping; pawns; pawns &= pawns - 1) {
        const int s = bit_scan_forward(pawns);
        add_quiet(list, n, make_move_word(0, move_quiet, s, s + 8, pawn));
        if (doubling & square_mask[s]) add_quiet(list, n, make_move_word(0, move_quiet, s, s + 16, pawn));
    }
    list.count = n;
}

void generate_quiet_black(const T_Bitboard& b, T_list_moves& list) {
    int n = list.count;
    const u64 empty = ~b.all_piece;
    if (b.black_piece[king]) {
        const int k = bit_scan_forward(b.black_piece[king]);
        add_quiet_targets(list, n, k, king_attacks[k] & empty, king);
        if (b.castling & (castle_q | castle_k)) {
            if ((b.castling & castle_q) && black_may_castle(b, k, slot_q))
                add_keyed(list, n, make_move_word(0, move_castle_queen_side, k, b.castling_setup.rook[slot_q], king), 3);
            if ((b.castling & castle_k) && black_may_castle(b, k, slot_k))
                add_keyed(list, n, make_move_word(0, move_castle_king_side, k, b.castling_setup.rook[slot_k], king), 4);
        }
    }
    n = add_piece_quiets(list, n, b, b.black_piece);
    // Ascending squares: the double step (lower square) comes before the single step.
    const u64 stepping = b.black_piece[pawn] & ~(rank_2 | rank_1) & (empty << 8);
    const u64 doubling = stepping & rank_7 & (empty << 16);
    for (u64 pawns = stepping; pawns; pawns &= pawns - 1) {
        const int s = bit_scan_forward(pawns);
        if (doubling & square_mask[s]) add_quiet(list, n, make_move_word(0, move_quiet, s, s - 16, pawn));
        add_quiet(list, n, make_move_word(0, move_quiet, s, s - 8, pawn));
    }
    list.count = n;
}

void generate_moves(const T_Bitboard& b, T_list_moves& list) {
    if (b.colour_move == 1) {
        generate_tactical_white(b, list);
        generate_quiet_white(b, list);
    } else {
        generate_tactical_black(b, list);
        generate_quiet_black(b, list);
    }
}

bool quiet_listed_white(const T_Bitboard& b, u32 m) {
    const int type = move_type(m), from = move_from(m), to = move_to(m), piece = move_piece(m);
    // A word the generator would not have written (stray bits, a capture) is not listed;
    // k is -1 for a side without a king.
    if (m != make_move_word(0, type, from, to, piece)) return false;
    const int k = b.white_piece[king] ? bit_scan_forward(b.white_piece[king]) : -1;
    if (type == move_castle_queen_side || type == move_castle_king_side) {
        const int slot = type == move_castle_queen_side ? slot_Q : slot_K;
        return piece == king && from == k && to == b.castling_setup.rook[slot] && (b.castling & (1 << slot)) &&
               white_may_castle(b, k, slot);
    }
    if (type != move_quiet || b.white_name_from_coord[from] != piece || (b.all_piece & square_mask[to])) return false;
    if (piece != pawn) return piece_quiet_listed(piece, from, to, b.all_piece, k);
    if (square_mask[from] & (rank_7 | rank_8)) return false;
    return to == from + 8 ||
           (to == from + 16 && (square_mask[from] & rank_2) && !(b.all_piece & square_mask[from + 8]));
}

bool quiet_listed_black(const T_Bitboard& b, u32 m) {
    const int type = move_type(m), from = move_from(m), to = move_to(m), piece = move_piece(m);
    if (m != make_move_word(0, type, from, to, piece)) return false;
    const int k = b.black_piece[king] ? bit_scan_forward(b.black_piece[king]) : -1;
    if (type == move_castle_queen_side || type == move_castle_king_side) {
        const int slot = type == move_castle_queen_side ? slot_q : slot_k;
        return piece == king && from == k && to == b.castling_setup.rook[slot] && (b.castling & (1 << slot)) &&
               black_may_castle(b, k, slot);
    }
    if (type != move_quiet || b.black_name_from_coord[from] != piece || (b.all_piece & square_mask[to])) return false;
    if (piece != pawn) return piece_quiet_listed(piece, from, to, b.all_piece, k);
    if (square_mask[from] & (rank_2 | rank_1)) return false;
    return to == from - 8 ||
           (to == from - 16 && (square_mask[from] & rank_7) && !(b.all_piece & square_mask[from - 8]));
}

int quiet_moves_at_most(const u64* own) {
    return 10 + 27 * bit_count(own[queen]) + 14 * bit_count(own[rook]) + 13 * bit_count(own[bishop]) +
           8 * bit_count(own[knight]) + 2 * bit_count(own[pawn]);
}
