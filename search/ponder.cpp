// Pondering: a "go ponder" search is the ordinary search with its clock switched off. It
// deepens without looking at the time, and "ponderhit" switches the clock on as if the
// search had started at the "go ponder": the time already spent counts, so a long ponder
// answers at once and never takes more of the engine's own clock than the limits allow.
// Also here: the ponder move that "bestmove" offers, checked legal.
#include <cstdint>

#include "search/search.h"

namespace {

// Where move m stands in the side to move's list, or -1.
int index_of(const T_list_moves& list, u32 m) {
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i] == m) return i;
    return -1;
}

}  // namespace

int ponder_iteration_limit(const T_time_budget& budget, const T_go_limits& limits) {
    // Without a depth the ponder deepens as "go infinite" would: the opponent's time is
    // free, and a ponder without a clock ends only on "ponderhit" or "stop".
    T_go_limits open = limits;
    if (!open.depth_given) open.infinite = true;
    return iteration_limit(budget, open);
}

void switch_clock_off(T_search_state& state, const T_time_budget& budget, int iteration_limit) {
    T_ponder& ponder = state.ponder;
    ponder.pondering = true;
    ponder.budget_given = budget.given;
    ponder.budget_ms = budget.ms;
    ponder.iteration_limit = iteration_limit;
    ponder.deadline_ms = state.clock.deadline_ms;
    ponder.hard_limit_ms = state.clock.hard_limit_ms;
    state.clock.deadline_ms = 0;
    // A test harness's cap on one iteration holds while pondering too.
    state.clock.hard_limit_ms = search_time_cap_ms > 0 ? search_time_cap_ms : 0;
    if (state.clock.node_limit == 0) state.clock.countdown = INT32_MAX;
}

void ponderhit(T_search_state& state) {
    T_ponder& ponder = state.ponder;
    if (!ponder.pondering) return;
    ponder.pondering = false;
    state.clock.deadline_ms = ponder.deadline_ms;
    state.clock.hard_limit_ms = ponder.hard_limit_ms;
    // The ordinary search would have ended by now: its whole budget has passed since the
    // "go ponder", or it would have run fewer iterations than the one under way.
    const bool budget_spent = ponder.budget_given && search_elapsed_ms(state) >= ponder.budget_ms;
    if (budget_spent || state.iteration_depth > ponder.iteration_limit) state.stop_search = true;
    check_clock(state);
}

u32 ponder_move(T_Bitboard& b, const T_PV_line& line) {
    if (line.length < 2) return 0;
    T_list_moves list;
    generate_moves(b, list);
    const int i = index_of(list, line.moves[0]);
    if (i < 0) return 0;
    T_undo undo;
    u32 answer = 0;
    if (b.colour_move == 1) {
        if (!make_legal_move_white(list, i, b, undo)) return 0;
        T_list_moves replies;
        generate_moves(b, replies);
        const int k = index_of(replies, line.moves[1]);
        if (k >= 0 && move_is_legal(b, replies, k)) answer = line.moves[1];
        unmake_move_white(b, list, i, undo);
    } else {
        if (!make_legal_move_black(list, i, b, undo)) return 0;
        T_list_moves replies;
        generate_moves(b, replies);
        const int k = index_of(replies, line.moves[1]);
        if (k >= 0 && move_is_legal(b, replies, k)) answer = line.moves[1];
        unmake_move_black(b, list, i, undo);
    }
    return answer;
}
