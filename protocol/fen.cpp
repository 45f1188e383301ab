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

}  // namespace

void read_fen(T_Bitboard& b, const char* text) {
    b.all_piece = b.all_white_piece = b.all_black_piece = 0;
    for (int code = 0; code < 7; ++code) b.white_piece[code] = b.black_piece[code] = 0;
    for (int s = 0; s < 64; ++s) b.white_name_from_coord[s] = b.black_name_from_coord[s] = 0;
    b.castling_K = b.castling_Q = b.castling_k = b.castling_q = 0;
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
    for (; *p && *p != ' '; ++p) {
        if (*p == 'K') b.castling_K = 1;
        if (*p == 'Q') b.castling_Q = 1;
        if (*p == 'k') b.castling_k = 1;
        if (*p == 'q') b.castling_q = 1;
    }

    p = skip_blanks(p);
    if (fen_ended(p) || *p == '-') return;
    b.taking_passage_yes = 1;
    b.taking_passage_x = *p >= 'a' && *p <= 'h' ? *p - 'a' : -1;
    ++p;
    b.taking_passage_y = *p >= '1' && *p <= '8' ? *p - '1' : -1;
}
