// Leaf counts of the legal move tree, built from exactly what the search uses: the
// generators, make/unmake, and the king-attack tests for the moves that can need them.
#include "movegen/movegen.h"

u64 perft_white(T_Bitboard& b, int depth) {
    if (depth == 0) return 1;
    T_list_moves list;
    generate_tactical_white(b, list);
    generate_quiet_white(b, list);
    const u64 to_test = white_moves_to_test(b);
    T_undo undo;
    u64 nodes = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!make_legal_move_white(list, i, b, undo, to_test)) continue;
        nodes += depth == 1 ? 1 : perft_black(b, depth - 1);
        unmake_move_white(b, list, i, undo);
    }
    return nodes;
}

u64 perft_black(T_Bitboard& b, int depth) {
    if (depth == 0) return 1;
    T_list_moves list;
    generate_tactical_black(b, list);
    generate_quiet_black(b, list);
    const u64 to_test = black_moves_to_test(b);
    T_undo undo;
    u64 nodes = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!make_legal_move_black(list, i, b, undo, to_test)) continue;
        nodes += depth == 1 ? 1 : perft_white(b, depth - 1);
        unmake_move_black(b, list, i, undo);
    }
    return nodes;
}

u64 perft(T_Bitboard& b, int depth) { return b.colour_move == 1 ? perft_white(b, depth) : perft_black(b, depth); }
