// Iterative deepening: the limits of one "go", one root search per depth (one per best
// line when more than one is wanted), the iteration reports, the self-checks and the
// final "bestmove". When to stop is the search clock's business (clock.cpp).
#include <algorithm>
#include <cstdio>

#include "eval/eval.h"
#include "protocol/protocol.h"
#include "search/search.h"

u64 nodes_searched_total = 0;
std::int32_t multipv_lines = 1;

namespace {

// The first legal move of the list, or 0 when there is none.
u32 first_legal_move(T_Bitboard& b, const T_list_moves& list) {
    for (int i = 0; i < list.count; ++i)
        if (move_is_legal(b, list, i)) return list.moves[i];
    return 0;
}

int legal_move_count(T_Bitboard& b, const T_list_moves& list) {
    int count = 0;
    for (int i = 0; i < list.count; ++i) count += move_is_legal(b, list, i);
    return count;
}

void append_move(T_list_moves& out, const T_list_moves& list, int i) {
    out.moves[out.count] = list.moves[i];
    out.keys[out.count] = list.keys[i];
    ++out.count;
    if (i < list.tactical_count) out.tactical_count = out.count;
}

// "go searchmoves": the root searches only the listed moves that are legal here; when
// none of them is, the list is ignored rather than leaving nothing to play.
void restrict_root_moves(T_Bitboard& b, T_list_moves& list, const T_go_limits& limits) {
    if (limits.searchmoves_count == 0) return;
    T_list_moves kept;
    kept.count = kept.tactical_count = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!move_is_legal(b, list, i)) continue;
        for (int k = 0; k < limits.searchmoves_count; ++k) {
            if (find_named_move(list, limits.searchmoves[k]) != i) continue;
            append_move(kept, list, i);
            break;
        }
    }
    if (kept.count > 0) list = kept;
}

// The root list without the first moves of the lines already found.
void without_moves(T_list_moves& out, const T_list_moves& list, const u32* taken, int taken_count) {
    out.count = out.tactical_count = 0;
    for (int i = 0; i < list.count; ++i)
        if (std::find(taken, taken + taken_count, list.moves[i]) == taken + taken_count) append_move(out, list, i);
}

std::int32_t search_root(T_Bitboard& b, T_list_moves& list, int depth) {
    return b.colour_move == 1 ? root_white(search_state, b, list, depth) : root_black(search_state, b, list, depth);
}

// The second and later best lines of an iteration, each searched without the first
// moves of those before it; a line cut short by a stop is not reported. Returns the
// number of lines found, in lines[] with their scores for the side to move, best first:
// the best of them stays the search's answer.
int find_more_lines(T_Bitboard& b, const T_list_moves& list, int depth, int wanted, T_PV_line* lines,
                    std::int32_t* scores) {
    lines[0] = PV_line;
    u32 taken[max_multipv] = {PV_line.moves[0]};
    int found = 1;
    for (int line = 2; line <= wanted && !search_state.stop_search; ++line) {
        T_list_moves rest;
        without_moves(rest, list, taken, found);
        search_state.root_line = line;
        const std::int32_t r = search_root(b, rest, depth);
        if (search_state.stop_search) break;
        lines[found] = PV_line;
        scores[found] = b.colour_move == 1 ? r : -r;
        taken[found] = PV_line.moves[0];
        ++found;
    }
    search_state.root_line = 1;
    // A later line's search, with the table the earlier ones filled, can come out better
    // than a line before it; clients expect the lines best first.
    for (int k = 1; k < found; ++k) {
        const T_PV_line line = lines[k];
        const std::int32_t score = scores[k];
        int j = k;
        for (; j > 0 && scores[j - 1] < score; --j) {
            lines[j] = lines[j - 1];
            scores[j] = scores[j - 1];
        }
        lines[j] = line;
        scores[j] = score;
    }
    PV_line = lines[0];
    search_state.best_from = move_from(PV_line.moves[0]);
    search_state.best_to = move_to(PV_line.moves[0]);
    return found;
}

void check_key(const T_Bitboard& b, u64 key_snapshot) {
    if (b.hash_key != key_snapshot) std::fputs("\nERROR HESH Test_Deepening \n", stdout);
}

}  // namespace

bool position_searchable(const T_Bitboard& b) {
    if (!b.white_piece[king] || !b.black_piece[king]) return false;
    return b.colour_move == 1 ? !black_king_attacked(b) : !white_king_attacked(b);
}

void Deepening(T_Bitboard& b, const T_go_limits& limits) {
    const double budget = time_budget(b, limits.wtime, limits.btime, limits.movetime);
    start_search_clock(search_state, limits, budget);
    const int limit = iteration_limit(budget, limits);

    search_state.infinite = limits.infinite;
    search_state.stop_search = false;
    search_state.stop_ordered = false;
    search_state.nodes = 0;
    search_state.nodes_before = 0;
    search_state.root_line = 1;
    const std::int32_t test_eval = material_from_scratch(b);
    b.eval = test_eval;
    compute_hash_key(b);
    const u64 key_snapshot = b.hash_key;
    fill_key_list(key_history, key_history_size);
    key_history[0] = b.hash_key;

    T_list_moves list;
    generate_moves(b, list);
    restrict_root_moves(b, list, limits);
    const u32 fallback_move = first_legal_move(b, list);
    // More lines than legal moves cannot be found; one line is the ordinary search.
    const int lines_wanted =
        multipv_lines > 1 ? std::clamp(std::min(multipv_lines, legal_move_count(b, list)), 1, max_multipv) : 1;
    // Nothing of an earlier search may pass for this one's answer.
    search_state.best_from = search_state.best_to = -1;
    PV_line.length = 0;
    PV_line.score_move = 0;

    T_PV_line lines[max_multipv];
    std::int32_t scores[max_multipv];
    bool mate = false;
    int iterations = 0;
    for (int i = 1; i <= limit; ++i) {
        // No iteration starts once the time or the nodes are spent, but the first always
        // does: a search with legal moves answers one of them, however short its time.
        if (i > 1) check_clock(search_state);
        if (mate || i > max_iterations || search_state.stop_search) break;
        search_state.nodes = 0;
        search_state.clock.iteration_start_ms = now_ms();
        const std::int32_t r = search_root(b, list, i);
        scores[0] = b.colour_move == 1 ? r : -r;
        const int found = lines_wanted > 1 ? find_more_lines(b, list, i, lines_wanted, lines, scores) : 1;
        const std::int32_t s = scores[0];
        const double elapsed =
            std::max(0.01, static_cast<double>(now_ms() - search_state.clock.iteration_start_ms) / 1000.0);
        if (b.eval != test_eval) std::fputs("ERROR test_eval != bitboard->eval\n", stdout);
        check_key(b, key_snapshot);
        report_iteration(search_state, s, PV_line, 1);
        for (int k = 1; k < found; ++k) report_iteration(search_state, scores[k], lines[k], k + 1);
        nodes_searched_total += search_state.nodes;
        search_state.nodes_before += search_state.nodes;
        search_state.nodes = 0;
        mate = s > 900000 || s < -900000;
        ++iterations;
        // An iteration that outlasted the whole budget says the next one would too.
        if (budget != -1.0 && budget < elapsed && i >= 2) break;
    }
    check_key(b, key_snapshot);
    // An infinite search answers only after "stop", even when it has nothing left to search.
    if (limits.infinite) wait_for_stop(search_state);
    search_state.stop_search = false;
    search_state.infinite = false;
    stop_search_clock(search_state);

    // With no finished iteration, or nothing legal to play, the only honest answer
    // is the null move.
    if (iterations == 0 || !fallback_move) {
        std::fputs("bestmove 0000\n", stdout);
        return;
    }
    // A stop so early that not one root move was finished: any legal move beats none.
    if (search_state.best_from < 0) {
        search_state.best_from = move_from(fallback_move);
        search_state.best_to = move_to(fallback_move);
        PV_line.moves[0] = fallback_move;
    }
    report_bestmove(search_state.best_from, search_state.best_to, PV_line.moves[0]);
    if (move_from(PV_line.moves[0]) != search_state.best_from) std::fputs("ERROR from(Deepening)\n", stdout);
    if (move_to(PV_line.moves[0]) != search_state.best_to) std::fputs("ERROR to(Deepening)\n", stdout);
}
