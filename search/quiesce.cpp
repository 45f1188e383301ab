// Quiescence search: captures and promotions only, on top of a stand-pat score, until
// no tactical move improves on it. Pseudo-legal: a king left en prise is simply
// captured one ply later, which ends the line with a mate-sized score. Every node
// counts towards the search clock's looks at the input and the clock.
#include "eval/eval.h"
#include "search/search.h"

namespace {

// Captures that cannot lift the score back to the bound are not even generated: the
// victims leave the opponent's occupancy board (and only that board, so they still
// block lines) for the length of the generator call.
u64 prunable_victims(const u64* pieces, std::int32_t shortfall) {
    u64 removed = 0;
    if (shortfall > 160) {
        removed |= pieces[pawn];
        if (shortfall > 500) {
            removed |= pieces[knight] | pieces[bishop];
            if (shortfall > 700) removed |= pieces[rook];
        }
    }
    return removed;
}

}  // namespace

std::int32_t quiesce_white(T_Bitboard& b, std::int32_t alpha, std::int32_t beta, int ply, bool pv_node) {
    const std::int32_t stand_pat = evaluate_position(b) + b.eval;
    if (capture_search_stopped(search_state)) return stand_pat;
    if (ply >= max_ply) {
        if (pv_node) pv_from_path(ply, stand_pat);
        return stand_pat;
    }
    std::int32_t best = stand_pat;
    bool improved = false;
    if (stand_pat > alpha) {
        if (stand_pat >= beta) return stand_pat;
        alpha = stand_pat;
        improved = true;
    }

    T_list_moves list;
    const std::int32_t minor_sum = b.minor_square_sum;
    const u64 saved = b.all_black_piece;
    b.all_black_piece ^= prunable_victims(b.black_piece, alpha - stand_pat);
    generate_tactical_white(b, list);
    b.all_black_piece = saved;

    T_PV_line line;
    T_undo undo;
    for (int i = 0; i < list.tactical_count; ++i) {
        sort_tactical_step(list, i);
        make_move_white(list, i, b, undo);
        b.minor_square_sum = minor_sum + minor_square_change(list.moves[i]);
        if (pv_node) PV_path.moves[ply] = list.moves[i];
        if (move_captured(list.moves[i]) == king) {
            const std::int32_t score = (1000 - ply) * 1000;
            unmake_move_white(b, list, i, undo);
            b.minor_square_sum = minor_sum;
            if (pv_node) pv_from_path(ply, score);
            return score;
        }
        const std::int32_t score = quiesce_black(b, alpha, beta, ply + 1, pv_node);
        unmake_move_white(b, list, i, undo);
        b.minor_square_sum = minor_sum;
        if (search_state.stop_search) return best;
        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) return score;
                alpha = score;
                if (pv_node) pv_save(line);
                improved = true;
            }
        }
    }

    if (!improved) return best;
    if (pv_node) {
        if (best == stand_pat)
            pv_from_path(ply, stand_pat);
        else
            pv_restore(line);
    }
    return best;
}

std::int32_t quiesce_black(T_Bitboard& b, std::int32_t alpha, std::int32_t beta, int ply, bool pv_node) {
    const std::int32_t stand_pat = evaluate_position(b) + b.eval;
    if (capture_search_stopped(search_state)) return stand_pat;
    if (ply >= max_ply) {
        if (pv_node) pv_from_path(ply, stand_pat);
        return stand_pat;
    }
    std::int32_t best = stand_pat;
    bool improved = false;
    if (stand_pat < beta) {
        if (stand_pat <= alpha) return stand_pat;
        beta = stand_pat;
        improved = true;
    }

    T_list_moves list;
    const std::int32_t minor_sum = b.minor_square_sum;
    const u64 saved = b.all_white_piece;
    b.all_white_piece ^= prunable_victims(b.white_piece, stand_pat - beta);
    generate_tactical_black(b, list);
    b.all_white_piece = saved;

    T_PV_line line;
    T_undo undo;
    for (int i = 0; i < list.tactical_count; ++i) {
        sort_tactical_step(list, i);
        make_move_black(list, i, b, undo);
        b.minor_square_sum = minor_sum - minor_square_change(list.moves[i]);
        if (pv_node) PV_path.moves[ply] = list.moves[i];
        if (move_captured(list.moves[i]) == king) {
            const std::int32_t score = (ply - 1000) * 1000;
            unmake_move_black(b, list, i, undo);
            b.minor_square_sum = minor_sum;
            if (pv_node) pv_from_path(ply, score);
            return score;
        }
        const std::int32_t score = quiesce_white(b, alpha, beta, ply + 1, pv_node);
        unmake_move_black(b, list, i, undo);
        b.minor_square_sum = minor_sum;
        if (search_state.stop_search) return best;
        if (score < best) {
            best = score;
            if (score < beta) {
                if (score <= alpha) return score;
                beta = score;
                if (pv_node) pv_save(line);
                improved = true;
            }
        }
    }

    if (!improved) return best;
    if (pv_node) {
        if (best == stand_pat)
            pv_from_path(ply, stand_pat);
        else
            pv_restore(line);
    }
    return best;
}
