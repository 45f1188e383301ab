// Root search: every root move to the iteration's depth, principal-variation style.
// The root list lives across iterations; each move's score becomes its key, so the
// next iteration's sort follows this one's results. For the second and later best
// lines the driver hands in a list without the moves of the lines already found.
#include <cstdio>

#include "eval/eval.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

inline constexpr std::int32_t infinity = 9999999;

void clear_killers() {
    for (int p = 0; p < max_ply; ++p) {
        killer_move_1[p] = 0;
        killer_move_2[p] = 0;
    }
}

// A stop cuts the running move's search short, so its score means nothing. The root
// keeps the best of the moves it finished; when none finished, the previous
// iteration's line stands.
std::int32_t finish_root(bool line_taken, const T_PV_line& best_line, const T_PV_line& previous_line,
                         std::int32_t best) {
    if (line_taken) {
        pv_restore(best_line);
        return best;
    }
    pv_restore(previous_line);
    return previous_line.score_move;
}

// The root's order for this iteration: the captures by their gain, the table's move, and
// in front of all the best move of the iteration before. The table's entry for the root can
// be overwritten during a search, and the moves that failed low share one key, so neither
// keeps that move first on its own; yet a stop that cuts the iteration short keeps what
// the moves searched so far found, so the first one must be the best move known.
void order_root(T_list_moves& list, u64 key) {
    sort_tactical(list);
    hash_move_to_front(list, key);
    if (PV_line.length > 0) move_to_index(list, PV_line.moves[0], 0);
}

}  // namespace

std::int32_t root_white(T_search_state& state, T_Bitboard& b, T_list_moves& list, int depth) {
    std::int32_t best = -infinity;
    bool legal_found = false, line_taken = false;
    int number = 1;
    const u64 key = b.hash_key;
    const std::int32_t minor_sum = b.minor_square_sum;
    state.iteration_depth = depth;
    state.poll_count = 0;
    state.stop_search = false;
    clear_killers();
    order_root(list, key);

    T_Bitboard snapshot;
    copy_position(snapshot, b);
    state.null_move_enabled = true;
    T_PV_line p_PV_best_point, previous_line;
    pv_save(previous_line);
    T_undo undo;

    for (int i = 0; i < list.count; ++i) {
        const u32 m = list.moves[i];
        if (!make_legal_move_white(list, i, b, undo)) {
            list.keys[i] = -1000000;
            continue;
        }
        b.minor_square_sum = minor_sum + minor_square_change(m);
        count_interior_node(state);
        report_currmove(list, i, number, depth);
        legal_found = true;
        PV_path.moves[0] = m;
        update_hash_key(list, i, 1, b, undo);
        key_history[1] = b.hash_key;
        const bool gives_check = black_king_attacked(b) != 0;
        const int new_horizon = gives_check ? depth + 1 : depth;
        const int type = move_type(m);

        std::int32_t score;
        if (i == 0) {
            score = search_black(state, b, -infinity, infinity, new_horizon, 1, type, true, gives_check, false);
        } else {
            score = search_black(state, b, best, best + 1, new_horizon, 1, type, false, gives_check, false);
            if (score > best)
                score = search_black(state, b, best, infinity, new_horizon, 1, type, true, gives_check, false);
        }
        unmake_move_white(b, list, i, undo);
        list.keys[i] = score;
        b.hash_key = key;
        b.minor_square_sum = minor_sum;
        if (state.stop_search) break;

        if (score > best) {
            state.best_from = move_from(m);
            state.best_to = move_to(m);
            best = score;
            pv_save(p_PV_best_point);
            line_taken = true;
            if (best != p_PV_best_point.score_move) std::fputs("ERROR white value \n", stdout);
            // Only the best line speaks for the position; the lines after it leave out better moves.
            if (state.root_line == 1) hash_store(1, state.iteration_depth, 0, list, i, key, best, -infinity, infinity);
        }
        ++number;
        report_best_line(state, best, p_PV_best_point, true);
    }

    check_position(snapshot, b);
    // With no legal move the score is already exact: mate or stalemate.
    state.root_move_finished = line_taken || !legal_found;
    if (!legal_found) {
        const std::int32_t score = white_king_attacked(b) ? -1000000 : 0;
        pv_from_path(0, score);
        return score;
    }
    return finish_root(line_taken, p_PV_best_point, previous_line, best);
}

std::int32_t root_black(T_search_state& state, T_Bitboard& b, T_list_moves& list, int depth) {
    std::int32_t best = infinity;
    bool legal_found = false, line_taken = false;
    int number = 1;
    const u64 key = b.hash_key;
    const std::int32_t minor_sum = b.minor_square_sum;
    state.iteration_depth = depth;
    state.poll_count = 0;
    state.stop_search = false;
    clear_killers();
    order_root(list, key);

    T_Bitboard snapshot;
    copy_position(snapshot, b);
    state.null_move_enabled = true;
    T_PV_line p_PV_best_point, previous_line;
    pv_save(previous_line);
    T_undo undo;

    for (int i = 0; i < list.count; ++i) {
        const u32 m = list.moves[i];
        if (!make_legal_move_black(list, i, b, undo)) {
            list.keys[i] = 1000000;
            continue;
        }
        b.minor_square_sum = minor_sum - minor_square_change(m);
        count_interior_node(state);
        report_currmove(list, i, number, depth);
        legal_found = true;
        PV_path.moves[0] = m;
        update_hash_key(list, i, 0, b, undo);
        key_history[1] = b.hash_key;
        const bool gives_check = white_king_attacked(b) != 0;
        const int new_horizon = gives_check ? depth + 1 : depth;
        const int type = move_type(m);

        std::int32_t score;
        if (i == 0) {
            score = search_white(state, b, -infinity, infinity, new_horizon, 1, type, true, gives_check, false);
        } else {
            score = search_white(state, b, best - 1, best, new_horizon, 1, type, false, gives_check, false);
            if (score < best)
                score = search_white(state, b, -infinity, best, new_horizon, 1, type, true, gives_check, false);
        }
        unmake_move_black(b, list, i, undo);
        list.keys[i] = score;
        b.hash_key = key;
        b.minor_square_sum = minor_sum;
        if (state.stop_search) break;

        if (score < best) {
            state.best_from = move_from(m);
            state.best_to = move_to(m);
            best = score;
            pv_save(p_PV_best_point);
            line_taken = true;
            if (best != p_PV_best_point.score_move) std::fputs("ERROR black value \n", stdout);
            // Only the best line speaks for the position; the lines after it leave out better moves.
            if (state.root_line == 1) hash_store(1, state.iteration_depth, 0, list, i, key, best, -infinity, infinity);
        }
        ++number;
        report_best_line(state, best, p_PV_best_point, false);
    }

    check_position(snapshot, b);
    // With no legal move the score is already exact: mate or stalemate.
    state.root_move_finished = line_taken || !legal_found;
    if (!legal_found) {
        const std::int32_t score = black_king_attacked(b) ? 1000000 : 0;
        pv_from_path(0, score);
        return score;
    }
    return finish_root(line_taken, p_PV_best_point, previous_line, best);
}
