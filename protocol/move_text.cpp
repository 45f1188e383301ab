// Move text as clients write it: coordinates (e2e4) and a promotion letter (e7e8q). The
// one place that knows how castling is written: the king's two-square step (e1g1) for
// standard clients, the king taking its own rook (e1h1) with UCI_Chess960 on, which is
// how the move is kept inside the engine in both games.
#include "protocol/protocol.h"

namespace {

bool is_castling(u32 m) { return move_type(m) == move_castle_queen_side || move_type(m) == move_castle_king_side; }

// Where the king lands: g or c on its own rank.
int castling_king_to(u32 m) {
    return (move_from(m) & 56) + (move_type(m) == move_castle_king_side ? 6 : 2);
}

int file_index(char c) { return c >= 'a' && c <= 'h' ? c - 'a' : -1; }
int rank_index(char c) { return c >= '1' && c <= '8' ? c - '1' : -1; }

// Promotions of one pawn move come as four entries: queen, rook, bishop, knight.
int promotion_step(char letter) {
    switch (letter) {
    case '\0':
    case ' ':
    case 'q': return 0;
    case 'r': return 1;
    case 'b': return 2;
    case 'n': return 3;
    default: return -1;
    }
}

bool is_promotion(u32 m) { return move_type(m) >= move_promote_knight; }

// Whether the four coordinates from-to name move m.
bool squares_name(int from, int to, u32 m) {
    if (move_from(m) != from) return false;
    if (!is_castling(m)) return move_to(m) == to;
    if (chess960()) {
        // Many clients send the king's step in Chess960 too when the king starts on e1/e8.
        const bool king_on_e_file = from == 4 || from == 60;
        return move_to(m) == to || (king_on_e_file && castling_king_to(m) == to);
    }
    return castling_king_to(m) == to;
}

}  // namespace

int write_move_squares(char* text, u32 m) {
    const int from = move_from(m);
    const int to = is_castling(m) && !chess960() ? castling_king_to(m) : move_to(m);
    text[0] = static_cast<char>('a' + from % 8);
    text[1] = static_cast<char>('1' + from / 8);
    text[2] = static_cast<char>('a' + to % 8);
    text[3] = static_cast<char>('1' + to / 8);
    text[4] = '\0';
    return 4;
}

int find_named_move(const T_list_moves& list, const char* text) {
    for (int k = 0; k < 4; ++k)
        if (!text[k]) return -1;
    const int from_file = file_index(text[0]), from_rank = rank_index(text[1]);
    const int to_file = file_index(text[2]), to_rank = rank_index(text[3]);
    // An unreadable coordinate names no square at all (it must not slide onto a
    // neighbouring square's number).
    if (from_file < 0 || from_rank < 0 || to_file < 0 || to_rank < 0) return -1;
    const int from = from_file + 8 * from_rank, to = to_file + 8 * to_rank;
    int i = 0;
    while (i < list.count && !squares_name(from, to, list.moves[i])) ++i;
    if (i == list.count) return -1;

    const char letter = text[4];
    if (letter && letter != ' ' && text[5] && text[5] != ' ') return -1;
    const int step = promotion_step(letter);
    if (step < 0) return -1;
    if (step > 0) {
        // The step must stay among the four promotions of the matched move.
        const int j = i + step;
        if (!is_promotion(list.moves[i]) || j >= list.count || move_from(list.moves[j]) != from ||
            move_to(list.moves[j]) != to)
            return -1;
        i = j;
    }
    return i;
}
