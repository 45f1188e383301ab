// The search's clock, all of it: the time budget and iteration limit of one "go", a fixed
// move time's deadline and margin, the node limit, the hard limit on one iteration, and
// the counts of leaves and capture-search nodes between looks at the input and the clock.
// The search calls in here at every leaf and capture-search node; the input itself is
// read by the protocol's poll.
#include <algorithm>
#include <chrono>
#include <climits>

#include "protocol/protocol.h"
#include "search/search.h"

int search_depth_cap = 0;
std::int64_t search_time_cap_ms = 0;

namespace {

// Division rounding towards minus infinity, for clocks a client sent below zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

std::int64_t fixed_time_ms(std::int64_t movetime_ms) {
    return movetime_ms - std::min(fixed_time_margin_ms, movetime_ms / 2);
}

// The Move Overhead option: what the client needs of every clock to get the answer to
// the other side (over a network, mostly). A clock at or below it leaves the search a
// budget of nothing: the fewest iterations the driver runs, a few milliseconds.
std::int64_t move_overhead_ms() { return option_value(option_move_overhead); }

bool clock_watched(const T_search_clock& clock) { return clock.deadline_ms > 0 || clock.node_limit > 0; }

// A clock with an increment or a number of moves to go. The search stops deepening once
// an iteration outlasts the budget, so a move takes about three budgets: the move's share
// is the usable clock (less Move Overhead) spread over the moves to go plus three
// quarters of the increment, and the budget is a third of it,
//     budget = clock / (3 x moves to go) + increment / 4,
// which with no increment and the estimated moves to go (80 less the moves played, at
// least 40) is the plain clock's budget. The increment arrives only after the move, so
// the cap (a deadline from the "go", with a move time's margin) is five shares at most
// but never more than half the clock, three quarters with one move to go; the budget
// never exceeds it. At 2 s + 1 s from the start: budget 258 ms, cap 1,000 ms; 40 ms +
// 1 s: cap 20 ms. A clock at or below the overhead gets a spent clock's budget.
T_time_budget controlled_budget(std::int64_t own_clock_ms, std::int64_t increment_ms, std::int64_t moves_to_go) {
    const std::int64_t usable_ms = std::max<std::int64_t>(0, own_clock_ms - move_overhead_ms());
    const std::int64_t cap_ms = std::min(usable_ms * (moves_to_go == 1 ? 3 : 2) / 4,
                                         5 * usable_ms / moves_to_go + 15 * increment_ms / 4);
    const std::int64_t budget_ms = usable_ms / (3 * moves_to_go) + increment_ms / 4;
    return {true, std::min(budget_ms, cap_ms), cap_ms, true};
}

void check_hard_limit(T_search_state& state) {
    const std::int64_t elapsed_ms = now_ms() - state.clock.iteration_start_ms;
    if (state.clock.hard_limit_ms > 0 && elapsed_ms > state.clock.hard_limit_ms) state.stop_search = true;
}

}  // namespace

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The budget shares the own clock over the moves still expected: 240 parts at the start
// of a game, falling to 120 from the 80th half-move on. Budgets and hard limits are the
// exact quotients rounded down: the search compares them with whole elapsed
// milliseconds, and a whole number of milliseconds is above a quotient exactly when it
// is above the quotient rounded down.
T_time_budget time_budget(const T_Bitboard& b, const T_go_limits& limits) {
    const int half_moves = game_length / 2;
    const std::int64_t divisor = half_moves <= 40 ? 3 * (80 - half_moves) : 120;
    const bool white = b.colour_move == 1;
    T_time_budget budget{false, 0, 0, false};
    const std::int64_t increment_ms = std::max<std::int64_t>(0, white ? limits.winc_ms : limits.binc_ms);
    if ((white ? limits.wtime_given : limits.btime_given) && (increment_ms > 0 || limits.movestogo > 0)) {
        budget = controlled_budget(white ? limits.wtime_ms : limits.btime_ms, increment_ms,
                                   limits.movestogo > 0 ? limits.movestogo : divisor / 3);
    } else if (white ? limits.wtime_given : limits.btime_given) {
        const std::int64_t own_clock_ms = (white ? limits.wtime_ms : limits.btime_ms) - move_overhead_ms();
        budget = {true, floor_div(own_clock_ms, divisor), floor_div(50 * own_clock_ms, divisor), false};
    }
    // A move time given with the mover's clock is one more limit, the first reached ending
    // the search: the clock's budget and cap still hold, the move time's deadline
    // (start_search_clock) comes on top, and a move time shorter than the clock's budget
    // is the budget. A client sending both must not lose on time because the move time
    // was the longer.
    if (limits.movetime_given) {
        const std::int64_t usable_ms = limits.movetime_ms - move_overhead_ms();
        if (!budget.given)
            budget = {true, usable_ms, 50 * usable_ms, false};
        else
            budget.ms = std::min(budget.ms, usable_ms);
    }
    return budget;
}

// Any budget, or an infinite search, deepens until time (or "stop") ends it; a depth
// alone is the number of iterations; nothing at all is one iteration. A node or mate
// limit without a depth deepens like a clock would: a mate is sought until one is found
// or another limit ends the search.
int iteration_limit(const T_time_budget& budget, const T_go_limits& limits) {
    int limit = limits.depth_given ? limits.depth : 1;
    const bool own_end = limits.depth_given || budget.given || limits.infinite;
    if (budget.given || limits.infinite || (!own_end && (limits.nodes > 0 || limits.mate > 0))) limit = max_iterations;
    if (search_depth_cap > 0 && limit > search_depth_cap) limit = search_depth_cap;
    return limit;
}

void start_search_clock(T_search_state& state, const T_go_limits& limits, const T_time_budget& budget) {
    T_search_clock& clock = state.clock;
    clock.start_ms = limits.received_ms > 0 ? limits.received_ms : now_ms();
    clock.iteration_start_ms = clock.start_ms;
    // A fixed move time is a promise to the client: "bestmove" within that time of the
    // "go", counted from the moment the line was read, not from an iteration's start.
    // The overhead is the client's time to get the answer across: the search's margin
    // comes on top of it.
    // A capped clock's deadline is kept the same way; with both, the earlier one holds.
    const std::int64_t movetime_usable_ms = limits.movetime_given ? limits.movetime_ms - move_overhead_ms() : 0;
    const std::int64_t cap_usable_ms = budget.deadline ? budget.hard_limit_ms : 0;
    clock.deadline_ms = 0;
    for (const std::int64_t usable_ms : {movetime_usable_ms, cap_usable_ms}) {
        if (usable_ms <= 0) continue;
        const std::int64_t deadline_ms = clock.start_ms + fixed_time_ms(usable_ms);
        if (clock.deadline_ms == 0 || deadline_ms < clock.deadline_ms) clock.deadline_ms = deadline_ms;
    }
    clock.node_limit = limits.nodes;
    clock.hard_limit_ms = budget.given ? budget.hard_limit_ms : 0;
    if (search_time_cap_ms > 0 && (clock.hard_limit_ms <= 0 || clock.hard_limit_ms > search_time_cap_ms))
        clock.hard_limit_ms = search_time_cap_ms;
    clock.countdown = clock_watched(clock) ? capture_nodes_per_clock_check : INT32_MAX;
    if (clock.node_limit > 0 && clock.node_limit < 2 * static_cast<u64>(clock.countdown))
        clock.countdown = static_cast<std::int32_t>(clock.node_limit / 2);
    clock.capture_nodes = 0;
    state.poll_count = 0;
}

void stop_search_clock(T_search_state& state) {
    state.clock.deadline_ms = 0;
    state.clock.node_limit = 0;
    state.clock.countdown = INT32_MAX;
}

std::int64_t search_elapsed_ms(const T_search_state& state) { return now_ms() - state.clock.start_ms; }

void check_clock(T_search_state& state) {
    T_search_clock& clock = state.clock;
    if (!clock_watched(clock)) {
        clock.countdown = INT32_MAX;
        return;
    }
    clock.countdown = capture_nodes_per_clock_check;
    if (clock.deadline_ms > 0 && now_ms() >= clock.deadline_ms) state.stop_search = true;
    if (clock.node_limit > 0) {
        const u64 counted = state.nodes_before + state.nodes;
        if (counted >= clock.node_limit) {
            state.stop_search = true;
        } else if (clock.node_limit - counted < 2 * static_cast<u64>(clock.countdown)) {
            // Close to the limit, look again sooner: after half the nodes still to go in
            // capture-search nodes, since the interior can count up to about two nodes for
            // each of them. The looks close in on the limit, so the overrun stays small.
            clock.countdown = static_cast<std::int32_t>((clock.node_limit - counted) / 2);
        }
    }
}

void capture_node_poll(T_search_state& state) {
    state.clock.capture_nodes = 0;
    poll_input(state);
    check_hard_limit(state);
}

namespace {

// Every leaf passes through here: one comparison and one increment, and once in
// 50,001 leaves a look at the input and the iteration's hard limit.
inline void count_leaf(T_search_state& state) {
    if (state.poll_count > leaves_per_input_poll) {
        poll_input(state);
        check_hard_limit(state);
        state.poll_count = 0;
    }
    ++state.poll_count;
}

}  // namespace

std::int32_t horizon_step_white(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply) {
    count_leaf(state);
    return quiesce_white(b, alpha, beta, ply, pv_node);
}

std::int32_t horizon_step_black(T_search_state& state, T_Bitboard& b, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply) {
    count_leaf(state);
    return quiesce_black(b, alpha, beta, ply, pv_node);
}

std::int32_t nodes_per_second(u64 nodes, std::int64_t elapsed_ms) {
    constexpr u64 most = INT32_MAX;
    // Whole numbers only: a floating-point division gives different last digits on
    // different processors' arithmetic units. Below 10 ms the clock's grain would make up
    // the figure; above some 570,000 years the remainder's product below could overflow.
    constexpr std::int64_t longest_ms = static_cast<std::int64_t>(UINT64_MAX / 1000);
    const auto ms = static_cast<u64>(std::clamp<std::int64_t>(elapsed_ms, 10, longest_ms));
    // nodes * 1000 / ms without the product nodes * 1000, which can overflow: the
    // thousands from the whole quotient, the rest from the remainder (below ms).
    const u64 whole = nodes / ms;
    if (whole > most / 1000) return INT32_MAX;
    return static_cast<std::int32_t>(std::min(most, whole * 1000 + nodes % ms * 1000 / ms));
}
