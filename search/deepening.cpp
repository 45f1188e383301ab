// Iterative deepening: the time budget and depth limit, one root search per depth,
// the iteration reports, the self-checks and the final "bestmove".
#include <algorithm>
#include <cstdio>

#include "eval/eval.h"
#include "protocol/protocol.h"
#include "search/search.h"

int search_depth_cap = 0;
double search_seconds_cap = 0;
u64 nodes_searched_total = 0;

namespace {

inline constexpr int max_iterations = 50;

// The search stops this long before a fixed move time is up, so that its answer still
// reaches the client in time on a loaded machine; short move times keep half of theirs.
inline constexpr std::int64_t fixed_time_margin_ms = 50;

std::int64_t fixed_time_ms(double movetime) {
    const auto given = static_cast<std::int64_t>(movetime * 1000.0 + 0.5);
    return given - std::min(fixed_time_margin_ms, given / 2);
}

}  // namespace

// The budget shares the own clock over the moves still expected: 240 parts at the start
// of a game, falling to 120 from the 80th half-move on.
double time_budget(const T_Bitboard& b, double wtime, double btime, double movetime) {
    const int half_moves = game_length / 2;
    const double divisor = half_moves <= 40 ? 3.0 * (80 - half_moves) : 120.0;
    const double own_clock = b.colour_move == 1 ? wtime : btime;
    double budget = -1.0;
    if (own_clock != -1.0) budget = own_clock / divisor;
    if (movetime != -1.0) budget = movetime;
    return budget;
}

int depth_limit(double budget, bool infinite, std::int32_t depth) {
    int limit = depth == -1 ? 1 : depth;
    if (budget != -1.0 || infinite) limit = max_iterations;
    if (search_depth_cap > 0 && limit > search_depth_cap) limit = search_depth_cap;
    return limit;
}

namespace {

// The first legal move of the list, or 0 when there is none.
u32 first_legal_move(T_Bitboard& b, const T_list_moves& list) {
    T_undo undo;
    for (int i = 0; i < list.count; ++i) {
        bool legal;
        if (b.colour_move == 1) {
            make_move_white(list, i, b, undo);
            legal = !white_king_attacked(b);
            unmake_move_white(b, list, i, undo);
        } else {
            make_move_black(list, i, b, undo);
            legal = !black_king_attacked(b);
            unmake_move_black(b, list, i, undo);
        }
        if (legal) return list.moves[i];
    }
    return 0;
}

void check_key(const T_Bitboard& b, u64 key_snapshot) {
    if (b.hash_key != key_snapshot) std::fputs("\nERROR HESH Test_Deepening \n", stdout);
}

}  // namespace

bool position_searchable(const T_Bitboard& b) {
    if (!b.white_piece[king] || !b.black_piece[king]) return false;
    return b.colour_move == 1 ? !black_king_attacked(b) : !white_king_attacked(b);
}

void Deepening(T_Bitboard& b, std::int32_t depth, bool infinite, double wtime, double btime, double movetime) {
    // A fixed move time is a promise to the client: "bestmove" within that time of the
    // "go", counted from here, not from an iteration's start.
    start_clock_checks(search_state, movetime > 0 ? now_ms() + fixed_time_ms(movetime) : 0);
    const double budget = time_budget(b, wtime, btime, movetime);
    search_state.hard_time_limit = 50 * budget;
    if (search_seconds_cap > 0 &&
        (search_state.hard_time_limit <= 0 || search_state.hard_time_limit > search_seconds_cap))
        search_state.hard_time_limit = search_seconds_cap;
    const int limit = depth_limit(budget, infinite, depth);

    search_state.poll_count = 0;
    search_state.stop_search = false;
    search_state.stop_ordered = false;
    const std::int32_t test_eval = material_from_scratch(b);
    b.eval = test_eval;
    compute_hash_key(b);
    const u64 key_snapshot = b.hash_key;
    fill_key_list(key_history, key_history_size);
    key_history[0] = b.hash_key;

    T_list_moves list;
    generate_moves(b, list);
    const u32 fallback_move = first_legal_move(b, list);
    // Nothing of an earlier search may pass for this one's answer.
    search_state.best_from = search_state.best_to = -1;
    PV_line.length = 0;
    PV_line.score_move = 0;

    bool mate = false;
    int iterations = 0;
    for (int i = 1; i <= limit; ++i) {
        check_deadline(search_state);  // no iteration starts after a fixed move time is up
        if (mate || i > max_iterations || search_state.stop_search) break;
        search_state.nodes = 0;
        iteration_start_ms = now_ms();
        const std::int32_t r =
            b.colour_move == 1 ? root_white(search_state, b, list, i) : root_black(search_state, b, list, i);
        const std::int64_t elapsed_ms = now_ms() - iteration_start_ms;
        const double elapsed = std::max(0.01, static_cast<double>(elapsed_ms) / 1000.0);
        if (b.eval != test_eval) std::fputs("ERROR test_eval != bitboard->eval\n", stdout);
        check_key(b, key_snapshot);
        nodes_searched_total += search_state.nodes;
        const std::int32_t s = b.colour_move == 1 ? r : -r;
        report_iteration(nodes_per_second(search_state.nodes, elapsed_ms), i, s, search_state.nodes, PV_line);
        mate = s > 900000 || s < -900000;
        ++iterations;
        // An iteration that outlasted the whole budget says the next one would too.
        if (budget != -1.0 && budget < elapsed && i >= 2) break;
    }
    check_key(b, key_snapshot);
    // An infinite search answers only after "stop", even when it has nothing left to search.
    if (infinite) wait_for_stop(search_state);
    search_state.stop_search = false;
    start_clock_checks(search_state, 0);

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
