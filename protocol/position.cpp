// The "position" command: set up the start position or a FEN, replay the moves, and
// record the key of every position of the game for repetition detection.
#include <cstdio>
#include <cstring>

#include "protocol/protocol.h"

namespace {

void moves_error() { std::fputs("WARNING ! moves error\n", stdout); }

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
    T_list_moves list;
    generate_moves(b, list);
    const int i = find_named_move(list, text + 1);
    if (i < 0) return moves_error();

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
