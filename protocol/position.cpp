// The "position" command: set up the start position or a FEN, replay the moves, and
// record the key of every position of the game for repetition detection.
#include <cstdio>
#include <cstring>

#include "protocol/protocol.h"

namespace {

int file_index(char c) { return c >= 'a' && c <= 'h' ? c - 'a' : -1; }
int rank_index(char c) { return c >= '1' && c <= '8' ? c - '1' : -1; }

void moves_error() { std::fputs("WARNING ! moves error\n", stdout); }

// Promotions of one pawn move come as four entries: queen, rook, bishop, knight.
int promotion_step(char letter) {
    switch (letter) {
    case '\0':
    case 'q': return 0;
    case 'r': return 1;
    case 'b': return 2;
    case 'n': return 3;
    default: return -1;
    }
}

bool is_promotion(u32 m) { return move_type(m) >= move_promote_knight; }

// The key list holds the most recent positions; a game too long for it drops its
// oldest pair of entries, which keeps the side to move of every index unchanged.
void record_key(const T_Bitboard& b) {
    if (game_length + 1 >= game_keys_size) {
        std::memmove(game_keys, game_keys + 2, sizeof(u64) * (game_keys_size - 2));
        game_length -= 2;
    }
    ++game_length;
    game_keys[game_length] = b.hash_key;
}

}  // namespace

void replay_move(T_Bitboard& b, const char* text) {
    const int from_file = file_index(text[1]), from_rank = rank_index(text[2]);
    const int to_file = file_index(text[3]), to_rank = rank_index(text[4]);
    // An unreadable coordinate names no square at all (it must not slide onto a
    // neighbouring square's number).
    if (from_file < 0 || from_rank < 0 || to_file < 0 || to_rank < 0) return moves_error();
    const int from = from_file + 8 * from_rank, to = to_file + 8 * to_rank;

    T_list_moves list;
    generate_moves(b, list);
    int i = 0;
    while (i < list.count && (move_from(list.moves[i]) != from || move_to(list.moves[i]) != to)) ++i;
    if (i == list.count) return moves_error();

    const int step = promotion_step(text[5]);
    if (step < 0) return moves_error();
    if (step > 0) {
        // The step must stay among the four promotions of the matched move.
        const int j = i + step;
        if (!is_promotion(list.moves[i]) || j >= list.count || move_from(list.moves[j]) != from ||
            move_to(list.moves[j]) != to)
            return moves_error();
        i = j;
    }

    T_undo undo;
    if (b.colour_move == 1)
        make_move_white(list, i, b, undo);
    else
        make_move_black(list, i, b, undo);
}

void position_command(T_Bitboard& b) {
    const char* fen = std::strstr(line_buffer, "fen ");
    const char* moves = std::strstr(line_buffer, "moves ");
    read_fen(b, fen ? fen : start_position_text);
    fill_key_list(game_keys, game_keys_size);
    compute_hash_key(b);
    game_keys[0] = b.hash_key;
    game_length = 0;
    if (!moves) return;

    // Tokens are four coordinate characters and an optional fifth; they are not split
    // at blanks, so anything longer runs on into the next token.
    const char* p = moves + std::strlen("moves ");
    while (*p) {
        char text[7] = {' ', 0, 0, 0, 0, 0, 0};
        int taken = 0;
        while (taken < 4 && *p) text[1 + taken++] = *p++;
        if (taken == 4 && *p && *p != ' ') text[5] = *p++;
        replay_move(b, text);
        compute_hash_key(b);
        record_key(b);
        if (taken < 4) break;
        while (*p == ' ') ++p;
    }
}
