// King-attack tests and the castling square tests. Each looks along the rays from
// the square to the nearest piece only, and stops at the first attacker found.
#include "movegen/movegen.h"

namespace {

constexpr bool runs_up(int d) { return d == north || d == east || d == north_east || d == north_west; }

// The code of the nearest piece in direction d when it is one of the attacker's
// sliders for that direction; 0 otherwise. A ray with no such slider on it needs no scan.
inline int nearest_on_ray(int d, u64 blockers) {
    return runs_up(d) ? bit_scan_forward(blockers) : bit_scan_reverse(blockers);
}

inline int line_probe(const u64& occupancy, int s, int d, u64 sliders, const std::int32_t* names) {
    if (!(ray[d][s] & sliders)) return 0;
    const u64 blockers = ray[d][s] & occupancy;
    const int t = nearest_on_ray(d, blockers);
    return sliders & square_mask[t] ? names[t] : 0;
}

// Everything but the pawns, in the order rank and file, diagonals, knights, king. The
// rays are looked at only when an attacking slider stands on one of them.
template <int N, int M>
inline int piece_attack(const u64& occupancy, int s, const std::int32_t* names, const u64* pieces,
                        const int (&straight)[N], const int (&diagonal)[M]) {
    const u64 straight_sliders = pieces[rook] | pieces[queen];
    if (straight_lines[s] & straight_sliders)
        for (int d : straight)
            if (const int c = line_probe(occupancy, s, d, straight_sliders, names)) return c;
    const u64 diagonal_sliders = pieces[bishop] | pieces[queen];
    if (diagonal_lines[s] & diagonal_sliders)
        for (int d : diagonal)
            if (const int c = line_probe(occupancy, s, d, diagonal_sliders, names)) return c;
    if (knight_attacks[s] & pieces[knight]) return knight;
    if (king_attacks[s] & pieces[king]) return king;
    return 0;
}

// The squares from which an enemy pawn attacks s: those a pawn of s's own side would
// capture on, whatever the rank (a king may stand on its first rank).
constexpr T_square_sets pawn_attackers(int forward) {
    T_square_sets t{};
    for (int s = 0; s < 64; ++s) {
        const int f = s % 8, r = s / 8 + forward;
        if (r < 0 || r > 7) continue;
        if (f > 0) t[s] |= u64{1} << (8 * r + f - 1);
        if (f < 7) t[s] |= u64{1} << (8 * r + f + 1);
    }
    return t;
}

constexpr int all_straight[4] = {north, west, south, east};
constexpr int all_diagonal[4] = {north_east, north_west, south_west, south_east};

// The own piece nearest the king in direction d when the next piece beyond it is one of
// the enemy sliders for that direction; empty otherwise.
inline u64 pinned_on_ray(int d, int k, u64 occupancy, u64 own, u64 sliders) {
    if (!(ray[d][k] & sliders)) return 0;
    const int first = nearest_on_ray(d, ray[d][k] & occupancy);
    if (!(own & square_mask[first])) return 0;
    const u64 beyond = ray[d][first] & occupancy;
    return beyond && (sliders & square_mask[nearest_on_ray(d, beyond)]) ? square_mask[first] : 0;
}

inline u64 pinned_pieces(int k, u64 occupancy, u64 own, const u64* enemy) {
    const u64 straight_sliders = enemy[rook] | enemy[queen];
    const u64 diagonal_sliders = enemy[bishop] | enemy[queen];
    u64 pinned = 0;
    if (straight_lines[k] & straight_sliders)
        for (int d : all_straight) pinned |= pinned_on_ray(d, k, occupancy, own, straight_sliders);
    if (diagonal_lines[k] & diagonal_sliders)
        for (int d : all_diagonal) pinned |= pinned_on_ray(d, k, occupancy, own, diagonal_sliders);
    return pinned;
}

constexpr T_square_sets black_pawns_attacking = pawn_attackers(1);
constexpr T_square_sets white_pawns_attacking = pawn_attackers(-1);

// The squares from the king at k (not included) to the nearest piece in direction d when
// that piece is one of the sliders; empty otherwise.
inline u64 checking_line(int d, int k, u64 occupancy, u64 sliders) {
    if (!(ray[d][k] & sliders)) return 0;
    const int t = nearest_on_ray(d, ray[d][k] & occupancy);
    return sliders & square_mask[t] ? ray[d][k] ^ ray[d][t] : 0;
}

// Only the king can answer two checks at once, so two checkers leave no square. A king
// attacked by nothing (the caller was wrong about the check) restricts nothing.
u64 evasion_squares(int k, u64 occupancy, const u64* enemy, const T_square_sets& pawns_attacking) {
    const u64 contact =
        (knight_attacks[k] & enemy[knight]) | (pawns_attacking[k] & enemy[pawn]) | (king_attacks[k] & enemy[king]);
    int checkers = bit_count(contact);
    u64 squares = contact;
    const u64 straight_sliders = enemy[rook] | enemy[queen];
    const u64 diagonal_sliders = enemy[bishop] | enemy[queen];
    for (int d : all_straight)
        if (const u64 line = checking_line(d, k, occupancy, straight_sliders)) {
            ++checkers;
            squares |= line;
        }
    for (int d : all_diagonal)
        if (const u64 line = checking_line(d, k, occupancy, diagonal_sliders)) {
            ++checkers;
            squares |= line;
        }
    if (checkers == 0) return ~u64{0};
    return checkers == 1 ? squares : 0;
}

constexpr int straight_from_rank_1[3] = {north, west, east};
constexpr int diagonal_from_rank_1[2] = {north_east, north_west};
constexpr int straight_from_rank_8[3] = {west, south, east};
constexpr int diagonal_from_rank_8[2] = {south_west, south_east};

}  // namespace

int white_king_attacked(const T_Bitboard& b) {
    if (!b.white_piece[king]) return 0;
    const int k = bit_scan_forward(b.white_piece[king]);
    if (const int c = piece_attack(b.all_piece, k, b.black_name_from_coord, b.black_piece, all_straight, all_diagonal))
        return c;
    return black_pawns_attacking[k] & b.black_piece[pawn] ? pawn : 0;
}

int black_king_attacked(const T_Bitboard& b) {
    if (!b.black_piece[king]) return 0;
    const int k = bit_scan_forward(b.black_piece[king]);
    if (const int c = piece_attack(b.all_piece, k, b.white_name_from_coord, b.white_piece, all_straight, all_diagonal))
        return c;
    return white_pawns_attacking[k] & b.white_piece[pawn] ? pawn : 0;
}

u64 white_moves_to_test(const T_Bitboard& b) { return white_moves_to_test(b, white_king_attacked(b) != 0); }

u64 black_moves_to_test(const T_Bitboard& b) { return black_moves_to_test(b, black_king_attacked(b) != 0); }

u64 white_moves_to_test(const T_Bitboard& b, bool in_check) {
    if (!b.white_piece[king]) return 0;
    if (in_check) return ~u64{0};
    const int k = bit_scan_forward(b.white_piece[king]);
    return b.white_piece[king] | pinned_pieces(k, b.all_piece, b.all_white_piece, b.black_piece);
}

u64 black_moves_to_test(const T_Bitboard& b, bool in_check) {
    if (!b.black_piece[king]) return 0;
    if (in_check) return ~u64{0};
    const int k = bit_scan_forward(b.black_piece[king]);
    return b.black_piece[king] | pinned_pieces(k, b.all_piece, b.all_black_piece, b.white_piece);
}

u64 white_evasion_squares(const T_Bitboard& b) {
    if (!b.white_piece[king]) return ~u64{0};
    return evasion_squares(bit_scan_forward(b.white_piece[king]), b.all_piece, b.black_piece, black_pawns_attacking);
}

u64 black_evasion_squares(const T_Bitboard& b) {
    if (!b.black_piece[king]) return ~u64{0};
    return evasion_squares(bit_scan_forward(b.black_piece[king]), b.all_piece, b.white_piece, white_pawns_attacking);
}

// Only asked about squares of the first rank.
int square_attacked_by_black(const T_Bitboard& b, int s, u64 occupancy) {
    if (const int c = piece_attack(occupancy, s, b.black_name_from_coord, b.black_piece, straight_from_rank_1,
                                   diagonal_from_rank_1))
        return c;
    return black_pawns_attacking[s] & b.black_piece[pawn] ? pawn : 0;
}

// Only asked about squares of the eighth rank.
int square_attacked_by_white(const T_Bitboard& b, int s, u64 occupancy) {
    if (const int c = piece_attack(occupancy, s, b.white_name_from_coord, b.white_piece, straight_from_rank_8,
                                   diagonal_from_rank_8))
        return c;
    return white_pawns_attacking[s] & b.white_piece[pawn] ? pawn : 0;
}
