// Move ordering (tactical sort, killers, bringing a move forward) and the
// principal-variation lines, which are built bottom-up from the path.
#include <algorithm>

#include "search/search.h"

T_PV_line PV_line;
T_PV_line PV_path;
u32 killer_move_1[max_ply + 1];
u32 killer_move_2[max_ply + 1];

namespace {

void exchange(T_list_moves& list, int i, int j) {
    std::swap(list.moves[i], list.moves[j]);
    std::swap(list.keys[i], list.keys[j]);
}

void copy_line(T_PV_line& destination, const T_PV_line& source) {
    std::copy(source.moves, source.moves + source.length, destination.moves);
    destination.score_move = source.score_move;
    destination.length = source.length;
}

}  // namespace

// An exchange sort, not a stable one: the search's move order, and with it every
// node count, depends on exactly how equal keys come out of this sequence.
void sort_tactical_step(T_list_moves& list, int i) {
    const int n = list.tactical_count;
    for (int j = i + 1; j < n; ++j)
        if (list.keys[i] < list.keys[j]) exchange(list, i, j);
}

void sort_tactical(T_list_moves& list) {
    for (int i = 0; i < list.tactical_count - 1; ++i) sort_tactical_step(list, i);
}

void store_killer(const T_list_moves& list, int i, int ply) {
    const u32 m = list.moves[i];
    if (killer_move_1[ply] == m) return;
    killer_move_2[ply] = killer_move_1[ply];
    killer_move_1[ply] = m;
}

void move_to_index(T_list_moves& list, u32 move, int s) {
    // No list holds 0 (an empty killer or hash slot): nothing to look for.
    if (!move) return;
    int j = s;
    while (j < list.count && list.moves[j] != move) ++j;
    if (j >= list.count) return;
    const u32 kept_move = list.moves[j];
    const std::int32_t kept_key = list.keys[j];
    std::copy_backward(list.moves + s, list.moves + j, list.moves + j + 1);
    std::copy_backward(list.keys + s, list.keys + j, list.keys + j + 1);
    list.moves[s] = kept_move;
    list.keys[s] = kept_key;
}

// The second killer goes to s + 1 whether or not the first one was found.
void killers_to_front(T_list_moves& list, int s, int ply) {
    move_to_index(list, killer_move_1[ply], s);
    move_to_index(list, killer_move_2[ply], s + 1);
}

void pv_save(T_PV_line& destination) { copy_line(destination, PV_line); }

void pv_restore(const T_PV_line& source) { copy_line(PV_line, source); }

void pv_from_path(int ply, std::int32_t score) {
    std::copy(PV_path.moves, PV_path.moves + ply, PV_line.moves);
    PV_line.score_move = score;
    PV_line.length = ply;
}
