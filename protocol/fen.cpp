// FEN reader. It validates nothing and stores what the text says, but it never reads
// past the end of the text and never writes outside the board.
#include "protocol/protocol.h"

namespace {

int piece_code(char c, bool& white) {
    switch (c) {
    case 'P': white = true; return pawn;
    case 'N': white = true; return knight;
    case 'B': white = true; return bishop;
    case 'R': white = true; return rook;
    case 'Q': white = true; return queen;
    case 'K': white = true; return king;
    case 'p': white = false; return pawn;
    case 'n': white = false; return knight;
    case 'b': white = false; return bishop;
    case 'r': white = false; return rook;
    case 'q': white = false; return queen;
    case 'k': white = false; return king;
    default: return none;
    }
}

void clear_square(T_Bitboard& b, int s) {
    if (const int code = b.white_name_from_coord[s]) {
        b.all_white_piece ^= square_mask[s];
        b.white_piece[code] ^= square_mask[s];
        b.white_name_from_coord[s] = 0;
    }
    if (const int code = b.black_name_from_coord[s]) {
        b.all_black_piece ^= square_mask[s];
        b.black_piece[code] ^= square_mask[s];
        b.black_name_from_coord[s] = 0;
    }
}

// A later letter for the same square replaces the earlier piece, so no square is ever
// held twice; squares off the board are dropped.
void put_piece(T_Bitboard& b, long square, int code, bool white) {
    if (square < 0 || square > 63) return;
    const int s = static_cast<int>(square);
    clear_square(b, s);
    if (white) {
        b.all_white_piece |= square_mask[s];
        b.white_piece[code] |= square_mask[s];
        b.white_name_from_coord[s] = code;
    } else {
        b.all_black_piece |= square_mask[s];
        b.black_piece[code] |= square_mask[s];
        b.black_name_from_coord[s] = code;
    }
}

const char* skip_blanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

const char* skip_field(const char* p) {
    while (*p && *p != ' ') ++p;
    return p;
}

// The FEN ends with the text or where the "position" command's move list begins: a field
// that is the word "moves" is never part of the position.
bool fen_ended(const char* p) {
    if (!*p) return true;
    const char word[] = "moves";
    for (int i = 0; word[i]; ++i)
        if (p[i] != word[i]) return false;
    return !p[5] || p[5] == ' ';
}

// The squares standard chess castles from; rights without a right of their own keep them.
void standard_castling(T_castling& c) {
    c.rook[slot_K] = 7;
    c.rook[slot_Q] = 0;
    c.rook[slot_k] = 63;
    c.rook[slot_q] = 56;
    c.king[1] = 4;
    c.king[0] = 60;
}

// One letter of a Chess960 castling field: K/Q (k/q) the outermost rook on that side of
// the king, a file letter (upper case for White) the rook on that file. A right whose king
// is not on its first rank, or whose rook is not where the letter says, is dropped.
void read_chess960_right(T_Bitboard& b, char letter) {
    const bool white = letter >= 'A' && letter <= 'Z';
    const int colour = white ? 1 : 0;
    const int first_rank = white ? 0 : 56;
    const u64 kings = white ? b.white_piece[king] : b.black_piece[king];
    const u64 rooks = (white ? b.white_piece[rook] : b.black_piece[rook]) & (u64{0xFF} << first_rank);
    if (!kings) return;
    const int k = bit_scan_forward(kings);
    if (k < first_rank || k > first_rank + 7) return;
    const u64 beyond_king = rooks & (~u64{0} << k) & ~square_mask[k];
    const u64 before_king = rooks & ~(~u64{0} << k);
    const char upper = white ? letter : static_cast<char>(letter - 'a' + 'A');
    int r = -1;
    if (upper == 'K' && beyond_king) r = bit_scan_reverse(beyond_king);
    if (upper == 'Q' && before_king) r = bit_scan_forward(before_king);
    if (upper >= 'A' && upper <= 'H' && (rooks & square_mask[first_rank + upper - 'A'])) r = first_rank + upper - 'A';
    if (r < 0 || r == k) return;
    const int slot = (r > k ? slot_K : slot_Q) + (white ? 0 : 2);
    b.castling_setup.rook[slot] = static_cast<std::int8_t>(r);
    b.castling_setup.king[colour] = static_cast<std::int8_t>(k);
    b.castling |= static_cast<std::uint8_t>(1 << slot);
}

// A standard right whose king is not on e1 (e8) or whose rook is not in its corner can
// never be used, and must not come back to life when a piece later stands there: make-move
// clears rights only by the square a quiet move leaves, so the reader drops such rights.
void drop_stale_rights(T_Bitboard& b) {
    const T_castling& c = b.castling_setup;
    for (int slot = 0; slot < 4; ++slot) {
        const bool white = slot < 2;
        const u64 kings = white ? b.white_piece[king] : b.black_piece[king];
        const u64 rooks = white ? b.white_piece[rook] : b.black_piece[rook];
        if (!(kings & square_mask[c.king[white ? 1 : 0]]) || !(rooks & square_mask[c.rook[slot]]))
            b.castling &= static_cast<std::uint8_t>(~(1 << slot));
    }
}

void read_castling_field(T_Bitboard& b, const char* p) {
    for (; *p && *p != ' '; ++p) {
        if (chess960()) {
            read_chess960_right(b, *p);
            continue;
        }
        if (*p == 'K') b.castling |= castle_K;
        if (*p == 'Q') b.castling |= castle_Q;
        if (*p == 'k') b.castling |= castle_k;
        if (*p == 'q') b.castling |= castle_q;
    }
    if (!chess960()) drop_stale_rights(b);
}

void read_fields(T_Bitboard& b, const char* text);

}  // namespace

// Every way through the fields ends with the castling set-up of what was read.
void read_fen(T_Bitboard& b, const char* text) {
    b.castling = 0;
    standard_castling(b.castling_setup);
    read_fields(b, text);
    set_up_castling(b);
}

namespace {

void read_fields(T_Bitboard& b, const char* text) {
    b.all_piece = b.all_white_piece = b.all_black_piece = 0;
    for (int code = 0; code < 7; ++code) b.white_piece[code] = b.black_piece[code] = 0;
    for (int s = 0; s < 64; ++s) b.white_name_from_coord[s] = b.black_name_from_coord[s] = 0;
    b.taking_passage_yes = 0;
    b.taking_passage_x = b.taking_passage_y = 0;

    const char* p = skip_blanks(skip_field(text));
    if (fen_ended(p)) p = "";

    // Files past h run on into the next rank up, as the square number keeps counting.
    long base = 56, file = 0;
    for (; *p && *p != ' '; ++p) {
        bool white = false;
        if (const int code = piece_code(*p, white)) {
            put_piece(b, base + file, code, white);
            ++file;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
        } else if (*p == '/') {
            base -= 8;
            file = 0;
        } else {
            ++file;
        }
    }
    b.all_piece = b.all_white_piece | b.all_black_piece;

    // Any run of blanks separates two fields. A text that stops after the placement
    // has White to move, as one without castling rights has none; so does one whose
    // move list follows the placement.
    p = skip_blanks(p);
    if (fen_ended(p)) p = "";
    if (!*p) b.colour_move = 1;
    if (*p == 'w') b.colour_move = 1;
    if (*p == 'b') b.colour_move = 0;
    p = skip_field(p);

    p = skip_blanks(p);
    if (fen_ended(p)) return;
    read_castling_field(b, p);
    p = skip_field(p);

    p = skip_blanks(p);
    if (fen_ended(p) || *p == '-') return;
    b.taking_passage_yes = 1;
    b.taking_passage_x = *p >= 'a' && *p <= 'h' ? *p - 'a' : -1;
    ++p;
    b.taking_passage_y = *p >= '1' && *p <= '8' ? *p - '1' : -1;
}

}  // namespace
