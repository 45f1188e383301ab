// Interior alpha-beta search in principal-variation form. Fail-soft, white-relative
// scores; search_white and search_black are mirror images, kept side by side.
#include "eval/eval.h"
#include "search/search.h"


namespace {

inline constexpr std::int32_t infinity = 9999999;

// A null move hands the move to the other side without moving a piece; the en-passant
// right lapses with it.
struct T_null_undo {
    std::uint8_t colour_move;
    std::uint8_t taking_passage_yes;
    std::int32_t taking_passage_x;
    std::int32_t taking_passage_y;
    u64 hash_key;
    u64 nodes;
};

inline T_null_undo make_null_move(T_search_state& state, T_Bitboard& b, int ply) {
    const T_null_undo undo{b.colour_move,      b.taking_passage_yes, b.taking_passage_x,
                           b.taking_passage_y, b.hash_key,           state.nodes};
    if (b.taking_passage_yes) b.hash_key ^= en_passant_term(b.taking_passage_x, b.taking_passage_y);
    b.hash_key ^= key_white_to_move;
    b.colour_move ^= 1;
    b.taking_passage_yes = 0;
    b.taking_passage_x = 0;
    b.taking_passage_y = 0;
    key_history[ply + 1] = b.hash_key;
    return undo;
}

// Moves searched below a null move are not counted.
inline void unmake_null_move(T_search_state& state, T_Bitboard& b, const T_null_undo& undo) {
    state.nodes = undo.nodes;
    b.colour_move = undo.colour_move;
    b.taking_passage_yes = undo.taking_passage_yes;
    b.taking_passage_x = undo.taking_passage_x;
    b.taking_passage_y = undo.taking_passage_y;
    b.hash_key = undo.hash_key;
}

inline bool null_move_allowed(const T_search_state& state, int horizon, int ply, int last_move_type, bool pv_node,
                              bool in_check, bool null_banned) {
    return state.null_move_enabled && !null_banned && horizon - ply >= 2 && !pv_node &&
           last_move_type != move_capture && !in_check;
}

// The quiet moves of a node wait until the search reaches them, since most nodes end on
// the hash move, a capture or a killer first. Until then the list holds the tactical
// moves and, of the hash move and the killers, those that are quiet moves here: ordered
// as below, each lands where it would in the whole list, and the other quiet moves
// follow them in generation order once they are generated.
//
// Most nodes cut off on their first move, and unless the hash move is listed that move is
// the best tactical move, which the sort's first pass finds: the rest of the ordering then
// waits until the search gets past it.
struct T_quiet_stage {
    bool first_only;  // only the first move is in its place yet
    bool pending;     // the other quiet moves are still to be generated
    bool hash_quiet;  // the hash move is a quiet move listed here
    u32 hash;         // the hash move, 0 for none
    int held;         // quiet moves in the list ahead of their turn
    u32 moves[3];
};

// Where the killers go: in front of the quiet moves, behind the best capture when it wins
// material or is at least even. The tactical moves must be sorted.
inline int killer_index(const T_list_moves& list) { return list.tactical_count != 0 && list.keys[0] >= 0 ? 1 : 0; }

// Puts the listed ones of `wanted` (first killer, second killer, hash move) behind the
// tactical moves, and answers false, leaving the list as it was, when that could order
// them differently from the whole list: the second killer moves only when found beyond
// its place, and with the first killer not quiet here and no more than its place's worth
// of tactical moves, whether it is depends on the quiet moves generated before it.
inline bool hold_quiets(T_list_moves& list, const u32 (&wanted)[3], const bool (&listed)[3], T_quiet_stage& stage) {
    if (listed[1] && list.tactical_count + (listed[0] ? 1 : 0) == killer_index(list)) return false;
    stage.pending = true;
    for (int w = 0; w < 3; ++w) {
        // A hash move that is also a killer is held once.
        if (!listed[w] || (w == 2 && (wanted[2] == wanted[0] || wanted[2] == wanted[1]))) continue;
        stage.moves[stage.held++] = wanted[w];
        list.moves[list.count] = wanted[w];
        list.keys[list.count] = 0;
        ++list.count;
    }
    return true;
}

// The quiet moves generated from `start` on, less those the list already held.
inline void drop_held(T_list_moves& list, int start, const T_quiet_stage& stage) {
    if (!stage.held) return;
    int n = start;
    for (int j = start; j < list.count; ++j) {
        const u32 m = list.moves[j];
        bool held = false;
        for (int h = 0; h < stage.held; ++h) held |= stage.moves[h] == m;
        if (!held) list.moves[n++] = m;
    }
    list.count = n;
}

// The hash move goes in front of everything; the killers as killer_index says.
inline void order_held_moves(T_list_moves& list, u32 hash_move, int ply) {
    killers_to_front(list, killer_index(list), ply);
    move_to_index(list, hash_move, 0);
}

// Whether the whole order starts with the best tactical move: there is one, and no listed
// hash move goes in front of it.
inline bool best_tactical_leads(const T_list_moves& list, const T_quiet_stage& stage) {
    if (!list.tactical_count || stage.hash_quiet) return false;
    for (int j = 0; stage.hash && j < list.tactical_count; ++j)
        if (list.moves[j] == stage.hash) return false;
    return true;
}

// Sorts the tactical moves, their first pass done, and orders the list, with the quiet
// moves held back when the list has room for all of them whatever they are.
inline void order_moves_white(const T_Bitboard& b, T_list_moves& list, int ply, T_quiet_stage& stage) {
    stage.first_only = false;
    for (int i = 1; i < list.tactical_count - 1; ++i) sort_tactical_step(list, i);
    const u32 wanted[3] = {killer_move_1[ply], killer_move_2[ply], stage.hash};
    bool listed[3] = {};
    const bool room = list.count + quiet_moves_at_most(b.white_piece) <= max_moves;
    for (int w = 0; room && w < 2; ++w) listed[w] = wanted[w] && quiet_listed_white(b, wanted[w]);
    listed[2] = room && stage.hash_quiet;
    if (!room || !hold_quiets(list, wanted, listed, stage)) generate_quiet_white(b, list);
    order_held_moves(list, stage.hash, ply);
}

inline void order_moves_black(const T_Bitboard& b, T_list_moves& list, int ply, T_quiet_stage& stage) {
    stage.first_only = false;
    for (int i = 1; i < list.tactical_count - 1; ++i) sort_tactical_step(list, i);
    const u32 wanted[3] = {killer_move_1[ply], killer_move_2[ply], stage.hash};
    bool listed[3] = {};
    const bool room = list.count + quiet_moves_at_most(b.black_piece) <= max_moves;
    for (int w = 0; room && w < 2; ++w) listed[w] = wanted[w] && quiet_listed_black(b, wanted[w]);
    listed[2] = room && stage.hash_quiet;
    if (!room || !hold_quiets(list, wanted, listed, stage)) generate_quiet_black(b, list);
    order_held_moves(list, stage.hash, ply);
}

// Puts the first move in its place, and the others too unless it is the best tactical move.
inline T_quiet_stage first_move_white(const T_Bitboard& b, T_list_moves& list, int ply) {
    T_quiet_stage stage{};
    sort_tactical_step(list, 0);
    stage.hash = hash_move(b.hash_key);
    stage.hash_quiet = stage.hash && quiet_listed_white(b, stage.hash);
    stage.first_only = best_tactical_leads(list, stage);
    if (!stage.first_only) order_moves_white(b, list, ply, stage);
    return stage;
}

inline T_quiet_stage first_move_black(const T_Bitboard& b, T_list_moves& list, int ply) {
    T_quiet_stage stage{};
    sort_tactical_step(list, 0);
    stage.hash = hash_move(b.hash_key);
    stage.hash_quiet = stage.hash && quiet_listed_black(b, stage.hash);
    stage.first_only = best_tactical_leads(list, stage);
    if (!stage.first_only) order_moves_black(b, list, ply, stage);
    return stage;
}

// Called when the search has run through the list: generates the quiet moves still held
// back, and answers whether the list has grown.
inline bool later_quiets_white(const T_Bitboard& b, T_list_moves& list, T_quiet_stage& stage) {
    if (!stage.pending) return false;
    stage.pending = false;
    const int start = list.count;
    generate_quiet_white(b, list);
    drop_held(list, start, stage);
    return start < list.count;
}

inline bool later_quiets_black(const T_Bitboard& b, T_list_moves& list, T_quiet_stage& stage) {
    if (!stage.pending) return false;
    stage.pending = false;
    const int start = list.count;
    generate_quiet_black(b, list);
    drop_held(list, start, stage);
    return start < list.count;
}

// Whether the list has a move i: the ordering is finished once the search is past the
// first move, and the held-back quiet moves come in once it has run through the list.
inline bool more_moves_white(const T_Bitboard& b, T_list_moves& list, T_quiet_stage& stage, int i, int ply) {
    if (stage.first_only && i > 0) order_moves_white(b, list, ply, stage);
    return i < list.count || later_quiets_white(b, list, stage);
}

inline bool more_moves_black(const T_Bitboard& b, T_list_moves& list, T_quiet_stage& stage, int i, int ply) {
    if (stage.first_only && i > 0) order_moves_black(b, list, ply, stage);
    return i < list.count || later_quiets_black(b, list, stage);
}

// On the principal variation, winning or even captures are searched a ply deeper.
inline int capture_extension(int new_horizon, int horizon, u32 m, bool pv_node) {
    if (pv_node && move_type(m) == move_capture && move_piece(m) <= move_captured(m)) return horizon + 1;
    return new_horizon;
}

// A child on the horizon goes straight to the capture search, as the full search would
// at once: every leaf is spared the call into it and its large frame.
inline std::int32_t child_black(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta,
                                int horizon, int ply, int last_move_type, bool pv_node, bool in_check,
                                bool null_banned) {
    if (ply >= horizon || ply >= max_ply)
        return state.stop_search ? 0 : horizon_step_black(state, b, alpha, beta, pv_node, ply);
    return search_black(state, b, alpha, beta, horizon, ply, last_move_type, pv_node, in_check, null_banned);
}

inline std::int32_t child_white(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta,
                                int horizon, int ply, int last_move_type, bool pv_node, bool in_check,
                                bool null_banned) {
    if (ply >= horizon || ply >= max_ply)
        return state.stop_search ? 0 : horizon_step_white(state, b, alpha, beta, pv_node, ply);
    return search_white(state, b, alpha, beta, horizon, ply, last_move_type, pv_node, in_check, null_banned);
}

}  // namespace

std::int32_t search_white(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta, int horizon,
                          int ply, int last_move_type, bool pv_node, bool in_check, bool null_banned) {
    std::int32_t best = -infinity;
    bool improved = false, legal_found = false;
    int best_index = 0, improving_index = 0;
    const u64 key = b.hash_key;
    const std::int32_t minor_sum = b.minor_square_sum;
    const std::int32_t entry_alpha = alpha;

    if (state.stop_search) return 0;
    // The ply cap keeps every ply-indexed table in bounds when extensions pile up.
    if (ply >= horizon || ply >= max_ply) return horizon_step_white(state, b, alpha, beta, pv_node, ply);
    if (is_repetition(ply)) {
        if (pv_node) pv_from_path(ply, 0);
        return 0;
    }
    if (!pv_node) {
        const std::int32_t stored = hash_probe_white(state.iteration_depth, key, ply, alpha, beta);
        if (stored != hash_no_cutoff) return stored;
    }

    // Null move: if passing still fails high, the position is good enough to cut; with
    // plenty of depth left a reduced verification search has to confirm it.
    if (null_move_allowed(state, horizon, ply, last_move_type, pv_node, in_check, null_banned)) {
        const T_null_undo undo = make_null_move(state, b, ply);
        const std::int32_t null_score =
            search_black(state, b, alpha, alpha + 1, horizon - 4, ply + 1, last_move_type, false, false, true);
        unmake_null_move(state, b, undo);
        if (state.stop_search) return 0;
        if (null_score >= beta) {
            if (horizon - ply < 6) return null_score;
            if (search_white(state, b, beta - 1, beta, horizon - 5, ply, last_move_type, false, false, true) >= beta)
                return beta;
        }
    }

    T_list_moves list;
    generate_tactical_white(b, list);
    T_quiet_stage quiets = first_move_white(b, list, ply);
    const int late_move_threshold = list.tactical_count + 2;
    const u64 to_test = white_moves_to_test(b, in_check);
    const u64 evasions = in_check ? white_evasion_squares(b) : ~u64{0};

    T_PV_line line;
    T_undo undo;
    for (int i = 0; more_moves_white(b, list, quiets, i, ply); ++i) {
        const u32 m = list.moves[i];
        if ((in_check && !may_answer_check(m, evasions)) || !make_legal_move_white(list, i, b, undo, to_test)) continue;
        b.minor_square_sum = minor_sum + minor_square_change(m);
        count_interior_node(state);
        legal_found = true;
        if (pv_node) PV_path.moves[ply] = m;
        const bool gives_check = black_king_attacked(b) != 0;
        const int new_horizon = capture_extension(gives_check ? horizon + 1 : horizon, horizon, m, pv_node);
        const int type = move_type(m);
        // The capture search below the horizon needs no key.
        if (ply + 1 < new_horizon && ply + 1 < max_ply) {
            update_hash_key(list, i, 1, b, undo);
            hash_prefetch(b.hash_key);
            key_history[ply + 1] = b.hash_key;
        }

        std::int32_t score = 0;
        if (pv_node && i == 0) {
            score = child_black(state, b, alpha, beta, new_horizon, ply + 1, type, true, gives_check, null_banned);
        } else if (pv_node) {
            score =
                child_black(state, b, alpha, alpha + 1, new_horizon, ply + 1, type, false, gives_check, null_banned);
            if (score > alpha)
                score = child_black(state, b, alpha, beta, new_horizon, ply + 1, type, true, gives_check, null_banned);
        } else {
            // Late quiet moves are tried a ply shallower first; only a fail-high is re-searched.
            const bool reduce = i > late_move_threshold && !gives_check && !in_check && horizon - ply >= 3;
            if (reduce)
                score =
                    child_black(state, b, alpha, alpha + 1, new_horizon - 1, ply + 1, type, false, false, null_banned);
            if (!reduce || score >= beta)
                score = child_black(state, b, alpha, alpha + 1, new_horizon, ply + 1, type, false, gives_check,
                                     null_banned);
        }
        unmake_move_white(b, list, i, undo);
        b.hash_key = key;
        b.minor_square_sum = minor_sum;
        // A stopped search's scores are the zeros of cut-off subtrees: nothing of them may
        // reach the table, the killers or the line.
        if (state.stop_search) return 0;

        if (score > best) {
            if (score > alpha && score >= beta) {
                if (type != move_capture) store_killer(list, i, ply);
                hash_store(2, state.iteration_depth, ply, list, i, key, score, entry_alpha, beta);
                return score;
            }
            if (score > alpha) {
                alpha = score;
                improved = true;
                improving_index = i;
                if (pv_node) pv_save(line);
            }
            best = score;
            best_index = i;
        }
    }

    if (!legal_found) {
        const std::int32_t score = white_king_attacked(b) ? ply * 1000 - 1000000 : 0;
        if (pv_node) pv_from_path(ply, score);
        return score;
    }
    if (improved) {
        if (pv_node) pv_restore(line);
        hash_store(1, state.iteration_depth, ply, list, improving_index, key, alpha, entry_alpha, beta);
        return best;
    }
    hash_store(3, state.iteration_depth, ply, list, best_index, key, best, entry_alpha, beta);
    return best;
}

std::int32_t search_black(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta, int horizon,
                          int ply, int last_move_type, bool pv_node, bool in_check, bool null_banned) {
    std::int32_t best = infinity;
    bool improved = false, legal_found = false;
    int best_index = 0, improving_index = 0;
    const u64 key = b.hash_key;
    const std::int32_t minor_sum = b.minor_square_sum;
    const std::int32_t entry_beta = beta;

    if (state.stop_search) return 0;
    if (ply >= horizon || ply >= max_ply) return horizon_step_black(state, b, alpha, beta, pv_node, ply);
    if (is_repetition(ply)) {
        if (pv_node) pv_from_path(ply, 0);
        return 0;
    }
    if (!pv_node) {
        const std::int32_t stored = hash_probe_black(state.iteration_depth, key, ply, alpha, beta);
        if (stored != hash_no_cutoff) return stored;
    }

    if (null_move_allowed(state, horizon, ply, last_move_type, pv_node, in_check, null_banned)) {
        const T_null_undo undo = make_null_move(state, b, ply);
        const std::int32_t null_score =
            search_white(state, b, beta - 1, beta, horizon - 4, ply + 1, last_move_type, false, false, true);
        unmake_null_move(state, b, undo);
        if (state.stop_search) return 0;
        if (null_score <= alpha) {
            if (horizon - ply < 6) return null_score;
            if (search_black(state, b, alpha, alpha + 1, horizon - 5, ply, last_move_type, false, false, true) <= alpha)
                return alpha;
        }
    }

    T_list_moves list;
    generate_tactical_black(b, list);
    T_quiet_stage quiets = first_move_black(b, list, ply);
    const int late_move_threshold = list.tactical_count + 2;
    const u64 to_test = black_moves_to_test(b, in_check);
    const u64 evasions = in_check ? black_evasion_squares(b) : ~u64{0};

    T_PV_line line;
    T_undo undo;
    for (int i = 0; more_moves_black(b, list, quiets, i, ply); ++i) {
        const u32 m = list.moves[i];
        if ((in_check && !may_answer_check(m, evasions)) || !make_legal_move_black(list, i, b, undo, to_test)) continue;
        b.minor_square_sum = minor_sum - minor_square_change(m);
        count_interior_node(state);
        legal_found = true;
        if (pv_node) PV_path.moves[ply] = m;
        const bool gives_check = white_king_attacked(b) != 0;
        const int new_horizon = capture_extension(gives_check ? horizon + 1 : horizon, horizon, m, pv_node);
        const int type = move_type(m);
        // The capture search below the horizon needs no key.
        if (ply + 1 < new_horizon && ply + 1 < max_ply) {
            update_hash_key(list, i, 0, b, undo);
            hash_prefetch(b.hash_key);
            key_history[ply + 1] = b.hash_key;
        }

        std::int32_t score = 0;
        if (pv_node && i == 0) {
            score = child_white(state, b, alpha, beta, new_horizon, ply + 1, type, true, gives_check, null_banned);
        } else if (pv_node) {
            score = child_white(state, b, beta - 1, beta, new_horizon, ply + 1, type, false, gives_check, null_banned);
            if (score < beta)
                score = child_white(state, b, alpha, beta, new_horizon, ply + 1, type, true, gives_check, null_banned);
        } else {
            const bool reduce = i > late_move_threshold && !gives_check && !in_check && horizon - ply >= 3;
            if (reduce)
                score =
                    child_white(state, b, beta - 1, beta, new_horizon - 1, ply + 1, type, false, false, null_banned);
            if (!reduce || score <= alpha)
                score =
                    child_white(state, b, beta - 1, beta, new_horizon, ply + 1, type, false, gives_check, null_banned);
        }
        unmake_move_black(b, list, i, undo);
        b.hash_key = key;
        b.minor_square_sum = minor_sum;
        if (state.stop_search) return 0;

        if (score < best) {
            if (score < beta && score <= alpha) {
                if (type != move_capture) store_killer(list, i, ply);
                hash_store(2, state.iteration_depth, ply, list, i, key, score, alpha, entry_beta);
                return score;
            }
            if (score < beta) {
                beta = score;
                improved = true;
                improving_index = i;
                if (pv_node) pv_save(line);
            }
            best = score;
            best_index = i;
        }
    }

    if (!legal_found) {
        const std::int32_t score = black_king_attacked(b) ? 1000000 - ply * 1000 : 0;
        if (pv_node) pv_from_path(ply, score);
        return score;
    }
    if (improved) {
        if (pv_node) pv_restore(line);
        hash_store(1, state.iteration_depth, ply, list, improving_index, key, beta, alpha, entry_beta);
        return best;
    }
    hash_store(3, state.iteration_depth, ply, list, best_index, key, best, alpha, entry_beta);
    return best;
}
