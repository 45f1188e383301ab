// Static evaluation: king placement and shelter, pawn structure, rook mobility along
// files, knight and bishop placement. Material is kept apart, in the record's `eval`.
#include "eval/eval.h"
#include "movegen/movegen.h"

namespace {

constexpr u64 file_a = 0x0101010101010101ULL;

// The squares in front of a king on its own and the neighbouring files. Squares beyond
// the board's edge do not exist, so they cannot be missing from the shelter: a king on
// the a- or h-file, or on its last rank, is judged by the squares it really has.
constexpr std::array<u64, 64> shelter_table(int forward) {
    std::array<u64, 64> t{};
    for (int k = 0; k < 64; ++k) {
        const int r = k / 8 + forward, f = k % 8;
        if (r < 0 || r > 7) continue;
        for (int df = -1; df <= 1; ++df)
            if (f + df >= 0 && f + df <= 7) t[k] |= u64{1} << (8 * r + f + df);
    }
    return t;
}

constexpr std::array<u64, 64> white_shelter = shelter_table(1);
constexpr std::array<u64, 64> black_shelter = shelter_table(-1);

std::int32_t non_pawn_material(const u64* pieces) {
    std::int32_t sum = 0;
    for (int code = knight; code <= queen; ++code) sum += non_pawn_value[code] * bit_count(pieces[code]);
    return sum;
}

std::int32_t king_term(int k, bool middle_game, u64 shelter, u64 own) {
    if (!middle_game) return king_end_table[k];
    return king_middle_table[k] - king_shield_penalty * bit_count(shelter & ~own);
}

std::int32_t doubled_pawns(u64 pawns) {
    std::int32_t files = 0;
    for (int f = 0; f < 8; ++f) files += bit_count(pawns & (file_a << f)) >= 2;
    return files * doubled_pawn_penalty;
}

// The file bonuses are looked at only when the pawn's own file is free of enemy pawns
// ahead; a neighbouring file beyond the board's edge counts as free.
std::int32_t pawn_file_terms(int s, u64 enemy_pawns, const T_square_sets& ahead, bool end_game,
                             std::int32_t passed_bonus) {
    if (ahead[s] & enemy_pawns) return 0;
    const int f = s & 7;
    std::int32_t score = 2 * pawn_file_bonus;
    int free = (f == 0 || f == 7) ? 1 : 0;
    if (f != 7 && !(ahead[s + 1] & enemy_pawns)) {
        score += pawn_file_bonus;
        ++free;
    }
    if (f != 0 && !(ahead[s - 1] & enemy_pawns)) {
        score += pawn_file_bonus;
        ++free;
    }
    if (free == 2 && end_game) score += passed_bonus;
    return score;
}

std::int32_t minor_and_rook_terms(const u64* pieces, u64 occupied, u64 own) {
    std::int32_t score = 0;
    for (u64 r = pieces[rook]; r; r &= r - 1)
        score += rook_file_weight * rook_file_mobility(bit_scan_forward(r), occupied, own);
    for (u64 bb = pieces[bishop]; bb; bb &= bb - 1) score += bishop_table[bit_scan_forward(bb)];
    for (u64 n = pieces[knight]; n; n &= n - 1) score += knight_table[bit_scan_forward(n)];
    return score;
}

}  // namespace

int rook_file_mobility(int s, u64 occupied, u64 own) {
    u64 up = ray[north][s];
    if (up & occupied) up ^= ray[north][bit_scan_forward(up & occupied)];
    u64 down = ray[south][s];
    if (down & occupied) down ^= ray[south][bit_scan_reverse(down & occupied)];
    return bit_count((up | down) & ~own);
}

std::int32_t material_from_scratch(const T_Bitboard& b) {
    std::int32_t sum = 0;
    if (b.white_piece[king]) sum += piece_value[king];
    if (b.black_piece[king]) sum -= piece_value[king];
    for (int code = pawn; code <= queen; ++code)
        sum += piece_value[code] * (bit_count(b.white_piece[code]) - bit_count(b.black_piece[code]));
    return sum;
}

std::int32_t evaluate_position(const T_Bitboard& b) {
    const std::int32_t white_material = non_pawn_material(b.white_piece);
    const std::int32_t black_material = non_pawn_material(b.black_piece);
    // Each side's king and pawns move to the end-game tables once the opponent's
    // attacking material has shrunk to the threshold.
    const bool white_end_game = black_material <= endgame_material;
    const bool black_end_game = white_material <= endgame_material;
    std::int32_t score = 0;

    if (b.white_piece[king]) {
        const int k = bit_scan_forward(b.white_piece[king]);
        score += king_term(k, !white_end_game, white_shelter[k], b.all_white_piece);
    }
    if (b.black_piece[king]) {
        const int k = bit_scan_forward(b.black_piece[king]);
        score -= king_term(k, !black_end_game, black_shelter[k], b.all_black_piece);
    }

    const u64 white_pawns = b.white_piece[pawn], black_pawns = b.black_piece[pawn];
    for (u64 p = white_pawns; p; p &= p - 1) {
        const int s = bit_scan_forward(p);
        score += white_end_game ? pawn_end_table[s] : pawn_middle_table[s];
        score += pawn_file_terms(s, black_pawns, ray[north], white_end_game, passed_pawn_table[s]);
    }
    for (u64 p = black_pawns; p; p &= p - 1) {
        const int s = bit_scan_forward(p);
        score -= black_end_game ? pawn_end_table[63 - s] : pawn_middle_table[63 - s];
        score -= pawn_file_terms(s, white_pawns, ray[south], black_end_game, passed_pawn_table[63 - s]);
    }
    score -= doubled_pawns(white_pawns);
    score += doubled_pawns(black_pawns);

    score += minor_and_rook_terms(b.white_piece, b.all_piece, b.all_white_piece);
    score -= minor_and_rook_terms(b.black_piece, b.all_piece, b.all_black_piece);
    return score;
}
