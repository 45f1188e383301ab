// Iterative deepening: the limits of one "go", one root search per depth (one per best
// line when more than one is wanted), the iteration reports, the self-checks and the
// final "bestmove". When to stop is the search clock's business (clock.cpp).
#include <algorithm>
#include <cstdio>

#include "eval/eval.h"
#include "protocol/protocol.h"
#include "search/search.h"

u64 nodes_searched_total = 0;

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

// The lines of one iteration, best first, with their scores for the side to move and
// the depth each was found at.
struct T_lines {
    T_PV_line lines[max_multipv];
    std::int32_t scores[max_multipv];
    std::int32_t depths[max_multipv];
    int count;
};

void insert_best_first(T_lines& set, const T_PV_line& line, std::int32_t score, std::int32_t depth) {
    int j = set.count++;
    for (; j > 0 && set.scores[j - 1] < score; --j) {
        set.lines[j] = set.lines[j - 1];
        set.scores[j] = set.scores[j - 1];
        set.depths[j] = set.depths[j - 1];
    }
    set.lines[j] = line;
    set.scores[j] = score;
    set.depths[j] = depth;
}

bool holds_first_move(const T_lines& set, u32 move) {
    for (int k = 0; k < set.count; ++k)
        if (set.lines[k].moves[0] == move) return true;
    return false;
}

// The second and later best lines of an iteration whose first line is in `found`, each
// searched without the first moves of those before it; a line cut short by a stop is
// left out. A later line's search, with the table the earlier ones filled, can come out
// better than a line before it: the set is kept best first, as clients expect.
void find_more_lines(T_Bitboard& b, const T_list_moves& list, int depth, int wanted, T_lines& found) {
    u32 taken[max_multipv] = {found.lines[0].moves[0]};
    for (int line = 2; line <= wanted && !search_state.stop_search; ++line) {
        T_list_moves rest;
        without_moves(rest, list, taken, line - 1);
        search_state.root_line = line;
        const std::int32_t r = search_root(b, rest, depth);
        if (search_state.stop_search) break;
        taken[line - 1] = PV_line.moves[0];
        insert_best_first(found, PV_line, b.colour_move == 1 ? r : -r, depth);
    }
    search_state.root_line = 1;
}

// A search stopped inside an iteration of several lines shows a whole set all the same:
// the lines it finished, then those of the iteration before whose first moves are not
// among them, each at the depth it was found at. Clients keep the last line reported
// under each number, so a line left over from before must not repeat a move.
void complete_from(T_lines& set, const T_lines& previous, int wanted) {
    for (int k = 0; k < previous.count && set.count < wanted; ++k) {
        if (holds_first_move(set, previous.lines[k].moves[0])) continue;
        set.lines[set.count] = previous.lines[k];
        set.scores[set.count] = previous.scores[k];
        set.depths[set.count] = previous.depths[k];
        ++set.count;
    }
}

// Mates count in the mating side's own moves, as the reports give them.
bool mates_within(std::int32_t score, const T_PV_line& line, std::int32_t moves) {
    return score > 900000 && (line.length + 1) / 2 <= moves;
}

bool is_mate_score(std::int32_t score) { return score > 900000 || score < -900000; }

bool all_mates(const T_lines& set) {
    for (int k = 0; k < set.count; ++k)
        if (!is_mate_score(set.scores[k])) return false;
    return true;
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
    const T_time_budget budget = time_budget(b, limits);
    // A strength level keeps the clocks and adds its own depth and node budget.
    const bool limited = option_value(option_limit_strength) != 0;
    const T_strength level = strength_level(option_value(option_elo));
    T_go_limits clock_limits = limits;
    if (limited) clock_limits.nodes = limits.nodes > 0 ? std::min<u64>(limits.nodes, level.nodes) : level.nodes;
    start_search_clock(search_state, clock_limits, budget);
    const int full_limit = iteration_limit(budget, limits);
    const int limit = limited ? std::min(full_limit, level.depth) : full_limit;
    search_state.limited_strength = limited;
    if (limited) strength_new_search();
    search_state.ponder.pondering = false;
    if (limits.ponder) switch_clock_off(search_state, budget, limit);
    // A level ponders no deeper than it plays.
    const int full_ponder_limit = ponder_iteration_limit(budget, limits);
    const int ponder_limit = limited ? std::min(full_ponder_limit, level.depth) : full_ponder_limit;

    search_state.infinite = limits.infinite;
    search_state.stop_search = false;
    search_state.stop_ordered = false;
    search_state.nodes = 0;
    search_state.nodes_before = 0;
    search_state.root_line = 1;
    search_state.root_material = wdl_material(b);
    const std::int32_t test_eval = material_from_scratch(b);
    b.eval = test_eval;
    set_minor_square_sum(b);
    compute_hash_key(b);
    const u64 key_snapshot = b.hash_key;
    fill_key_list(key_history, key_history_size);
    key_history[0] = b.hash_key;

    T_list_moves list;
    generate_moves(b, list);
    restrict_root_moves(b, list, limits);
    // A level that picks this move at a glance searches only the move it picked: the
    // reports then show what the move is worth, and every limit works as usual.
    if (limited) {
        const int glanced = strength_glance(level, b, list);
        if (glanced >= 0) {
            T_list_moves only;
            only.count = only.tactical_count = 0;
            append_move(only, list, glanced);
            list = only;
        }
    }
    const u32 fallback_move = first_legal_move(b, list);
    // More lines than legal moves cannot be found; one line is the ordinary search.
    const std::int32_t multipv = option_value(option_multipv);
    const int lines_wanted = multipv > 1 || limited
                                 ? std::clamp(std::min(limited ? level.lines : multipv, legal_move_count(b, list)), 1,
                                              max_multipv)
                                 : 1;
    // Nothing of an earlier search may pass for this one's answer.
    search_state.best_from = search_state.best_to = -1;
    PV_line.length = 0;
    PV_line.score_move = 0;

    T_lines shown{}, found{};
    bool done = false;
    // A "ponderhit" read during an iteration brings back the ordinary search's limit.
    for (int i = 1; i <= (search_state.ponder.pondering ? ponder_limit : limit) && i <= max_iterations && !done; ++i) {
        // No iteration starts once the time or the nodes are spent, but the first always
        // does: a search with legal moves answers one of them, however short its time.
        if (i > 1) check_clock(search_state);
        if (search_state.stop_search) break;
        search_state.nodes = 0;
        search_state.clock.iteration_start_ms = now_ms();
        const std::int32_t r = search_root(b, list, i);
        // Stopped before one root move was done: the iteration has nothing to say, and
        // the line the root handed back is the one from before (or none at all).
        const bool line_found = search_state.root_move_finished;
        found.count = 0;
        if (line_found) {
            insert_best_first(found, PV_line, b.colour_move == 1 ? r : -r, i);
            if (lines_wanted > 1) find_more_lines(b, list, i, lines_wanted, found);
        }
        // The iteration's true time, however short: a floor under it would end every search
        // whose budget lies below the floor after two iterations, a clock of a few seconds
        // played at depth 2.
        const std::int64_t elapsed_ms = now_ms() - search_state.clock.iteration_start_ms;
        if (b.eval != test_eval) std::fputs("ERROR test_eval != bitboard->eval\n", stdout);
        check_key(b, key_snapshot);
        if (line_found) {
            if (found.count < lines_wanted) complete_from(found, shown, lines_wanted);
            shown = found;
            // A level plays, and reports, the line its penalties choose; full strength the best.
            const int played = limited ? strength_choice(level, shown.lines, shown.scores, shown.count) : 0;
            PV_line = shown.lines[played];
            search_state.best_from = move_from(PV_line.moves[0]);
            search_state.best_to = move_to(PV_line.moves[0]);
            if (limited)
                report_iteration(search_state, shown.depths[played], shown.scores[played], PV_line, 1);
            else
                for (int k = 0; k < shown.count; ++k)
                    report_iteration(search_state, shown.depths[k], shown.scores[k], shown.lines[k], k + 1);
        }
        nodes_searched_total += search_state.nodes;
        search_state.nodes_before += search_state.nodes;
        search_state.nodes = 0;
        if (!line_found) {
            report_search_progress(search_state);
            break;
        }
        const std::int32_t s = shown.scores[0];
        // A mate ends the deepening; "go mate N" goes on until it has one in N moves or
        // fewer (or has been shown to be mated itself). Several lines go on until each of
        // them has its mate: the other lines' scores are worth deepening, and an analysis
        // would otherwise keep the shallow ones of the iteration that found line 1's mate.
        // A level's lines are its own business, and it stops on the first mate.
        if (limits.mate > 0)
            done = mates_within(s, PV_line, limits.mate) || s < -900000;
        else if (lines_wanted > 1 && !limited)
            done = all_mates(shown);
        else
            done = is_mate_score(s);
        // An iteration that outlasted the whole budget says the next one would too. A
        // budget of nothing (a spent clock, "go movetime 0") gets the fewest iterations.
        const bool budget_spent = budget.ms <= 0 || budget.ms < elapsed_ms;
        if (budget.given && budget_spent && i >= 2 && !search_state.ponder.pondering) break;
    }
    check_key(b, key_snapshot);
    // An infinite or ponder search answers only after "stop" (or "ponderhit"), even when
    // it has nothing left to search.
    wait_for_stop(search_state);
    search_state.stop_search = false;
    search_state.infinite = false;
    search_state.ponder.pondering = false;
    search_state.limited_strength = false;
    stop_search_clock(search_state);

    // Nothing legal to play, or a depth that asks for no iteration at all: the null move.
    if (!fallback_move || limit < 1) {
        std::fputs("bestmove 0000\n", stdout);
        return;
    }
    // A stop so early that not one root move was finished: any legal move beats none.
    if (search_state.best_from < 0) {
        search_state.best_from = move_from(fallback_move);
        search_state.best_to = move_to(fallback_move);
        PV_line.moves[0] = fallback_move;
    }
    const u32 ponder = option_value(option_ponder) ? ponder_move(b, PV_line) : 0;
    report_bestmove(search_state.best_from, search_state.best_to, PV_line.moves[0], ponder);
    if (move_from(PV_line.moves[0]) != search_state.best_from) std::fputs("ERROR from(Deepening)\n", stdout);
    if (move_to(PV_line.moves[0]) != search_state.best_to) std::fputs("ERROR to(Deepening)\n", stdout);
}
