// Static evaluation: king placement and shelter, pawn structure, rook mobility along
// files, knight and bishop placement. Material is kept apart, in the record's `eval`.
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"

namespace {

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

// The table entries of the squares in the set; the black version reads the tables, which
// are written for White, from Black's side of the board.
std::int32_t table_sum(u64 set, const std::int32_t* table) {
    std::int32_t sum = 0;
    for (; set; set &= set - 1) sum += table[bit_scan_forward(set)];
    return sum;
}
std::int32_t table_sum_from_black(u64 set, const std::int32_t* table) {
    std::int32_t sum = 0;
    for (; set; set &= set - 1) sum += table[63 - bit_scan_forward(set)];
    return sum;
}

// Every square below (south_fill) or above (north_fill) a piece of the set on its file,
// the piece's own square included.
constexpr u64 south_fill(u64 set) {
    set |= set >> 8;
    set |= set >> 16;
    return set | set >> 32;
}
constexpr u64 north_fill(u64 set) {
    set |= set << 8;
    set |= set << 16;
    return set | set << 32;
}

// A file with two or more pawns counts once, however many it holds.
std::int32_t doubled_pawns(u64 pawns) {
    const u64 with_pawn_above = pawns & south_fill(pawns >> 8);
    return bit_count(north_fill(with_pawn_above) >> 56) * doubled_pawn_penalty;
}

// The file bonuses for one side's pawns. `enemy_ahead` holds the squares that have an
// enemy pawn ahead of them on their file, so a pawn outside it stands on a file free of
// enemy pawns ahead; the neighbouring files are then asked the same about the squares
// beside it. A file beyond the board's edge counts as free for the passed pawn, but
// earns no bonus.
struct T_pawn_files {
    std::int32_t bonus;
    u64 passed;
};

T_pawn_files pawn_file_terms(u64 pawns, u64 enemy_ahead) {
    const u64 open = pawns & ~enemy_ahead;
    const u64 right_free = open & ~file_h & ~(enemy_ahead >> 1);
    const u64 left_free = open & ~file_a & ~(enemy_ahead << 1);
    const std::int32_t bonus = pawn_file_bonus * (2 * bit_count(open) + bit_count(right_free) + bit_count(left_free));
    return {bonus, open & (right_free | file_h) & (left_free | file_a)};
}

// The pawn terms depend on the two pawn boards alone, once for the middle game and once
// for the end game; the search meets the same few pawn structures over and over, so they
// are kept in a small table indexed by a hash of the boards. A cleared entry holds the
// boards without pawns, whose terms are all zero. An entry keeps the four sums the
// evaluation can ask for, so that it is 32 bytes and one look-up reads one cache line.
struct alignas(32) T_pawn_entry {
    u64 white_pawns;
    u64 black_pawns;
    // White minus Black, by [White's end game][Black's end game]: the file bonuses and
    // doubled pawns, and each side's placement (and passed pawns in its end game).
    std::int32_t score[2][2];
};

constexpr int pawn_cache_bits = 12;
alignas(64) T_pawn_entry pawn_cache[1 << pawn_cache_bits];

const T_pawn_entry& pawn_terms(u64 white_pawns, u64 black_pawns) {
    const u64 mixed = (white_pawns ^ (black_pawns * 0x9E3779B97F4A7C15ULL)) * 0xC2B2AE3D27D4EB4FULL;
    T_pawn_entry& e = pawn_cache[mixed >> (64 - pawn_cache_bits)];
    if (e.white_pawns == white_pawns && e.black_pawns == black_pawns) return e;

    const T_pawn_files white_files = pawn_file_terms(white_pawns, south_fill(black_pawns >> 8));
    const T_pawn_files black_files = pawn_file_terms(black_pawns, north_fill(white_pawns << 8));
    const std::int32_t structure =
        white_files.bonus - black_files.bonus - doubled_pawns(white_pawns) + doubled_pawns(black_pawns);
    const std::int32_t white[2] = {
        table_sum(white_pawns, pawn_middle_table),
        table_sum(white_pawns, pawn_end_table) + table_sum(white_files.passed, passed_pawn_table)};
    const std::int32_t black[2] = {
        table_sum_from_black(black_pawns, pawn_middle_table),
        table_sum_from_black(black_pawns, pawn_end_table) +
            table_sum_from_black(black_files.passed, passed_pawn_table)};
    e.white_pawns = white_pawns;
    e.black_pawns = black_pawns;
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 2; ++k) e.score[w][k] = structure + white[w] - black[k];
    return e;
}

// The squares the pieces of `from` reach going north (south) over empty squares, the
// first piece in the way included: every piece's file ray at once, by doubling steps.
constexpr u64 north_reach(u64 from, u64 empty) {
    from |= empty & (from << 8);
    empty &= empty << 8;
    from |= empty & (from << 16);
    empty &= empty << 16;
    from |= empty & (from << 32);
    return from << 8;
}
constexpr u64 south_reach(u64 from, u64 empty) {
    from |= empty & (from >> 8);
    empty &= empty >> 8;
    from |= empty & (from >> 16);
    empty &= empty >> 16;
    from |= empty & (from >> 32);
    return from >> 8;
}

// All the rooks' rays at once. No two rooks' rays in one direction share a square the count
// takes: the lower of two rooks on a file stops going north at or below the upper one,
// whose square is its own side's and not counted, and the same going south.
inline int file_mobility(u64 rooks, u64 occupied, u64 own) {
    return bit_count(north_reach(rooks, ~occupied) & ~own) + bit_count(south_reach(rooks, ~occupied) & ~own);
}

}  // namespace

// The parameters may have changed: no entry computed with the old ones may stay.
void clear_pawn_cache() { std::memset(pawn_cache, 0, sizeof pawn_cache); }

// Each ray is cut behind its first piece. No ray runs on from h8 north or from a1 south, so
// those squares stop an empty ray without a branch: whether a file is open is as good as
// random to the processor.
int rook_file_mobility(int s, u64 occupied, u64 own) {
    const u64 up = ray[north][s] ^ ray[north][bit_scan_forward((ray[north][s] & occupied) | square_mask[63])];
    const u64 down = ray[south][s] ^ ray[south][bit_scan_reverse((ray[south][s] & occupied) | square_mask[0])];
    return bit_count((up | down) & ~own);
}

int rooks_file_mobility(u64 rooks, u64 occupied, u64 own) { return file_mobility(rooks, occupied, own); }

std::int32_t material_from_scratch(const T_Bitboard& b) {
    std::int32_t sum = 0;
    if (b.white_piece[king]) sum += piece_value[king];
    if (b.black_piece[king]) sum -= piece_value[king];
    for (int code = pawn; code <= queen; ++code)
        sum += piece_value[code] * (bit_count(b.white_piece[code]) - bit_count(b.black_piece[code]));
    return sum;
}

void set_minor_square_sum(T_Bitboard& b) {
    b.minor_square_sum = table_sum(b.white_piece[knight], knight_table) +
                         table_sum(b.white_piece[bishop], bishop_table) -
                         table_sum(b.black_piece[knight], knight_table) - table_sum(b.black_piece[bishop], bishop_table);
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

    score += pawn_terms(b.white_piece[pawn], b.black_piece[pawn]).score[white_end_game][black_end_game];

    score += b.minor_square_sum;
    score += rook_file_weight * (file_mobility(b.white_piece[rook], b.all_piece, b.all_white_piece) -
                                 file_mobility(b.black_piece[rook], b.all_piece, b.all_black_piece));
    return score;
}
