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
double search_seconds_cap = 0;

namespace {

std::int64_t fixed_time_ms(double movetime) {
    const auto given = static_cast<std::int64_t>(movetime * 1000.0 + 0.5);
    return given - std::min(fixed_time_margin_ms, given / 2);
}

bool clock_watched(const T_search_clock& clock) { return clock.deadline_ms > 0 || clock.node_limit > 0; }

void check_hard_limit(T_search_state& state) {
    const double elapsed = std::max(0.01, static_cast<double>(now_ms() - state.clock.iteration_start_ms) / 1000.0);
    if (state.clock.hard_time_limit > 0 && elapsed > state.clock.hard_time_limit) state.stop_search = true;
}

}  // namespace

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

// A node or mate limit without a depth deepens like a clock would; a mate in N moves
// needs at most 2N - 1 plies, so no deeper iteration is started for it.
int iteration_limit(double budget, const T_go_limits& limits) {
    int limit = depth_limit(budget, limits.infinite, limits.depth);
    const bool own_end = limits.depth != -1 || budget != -1.0 || limits.infinite;
    if (!own_end && (limits.nodes > 0 || limits.mate > 0)) limit = depth_limit(0.0, false, -1);
    if (limits.mate > 0 && limits.mate <= max_iterations) limit = std::min(limit, 2 * limits.mate - 1);
    return limit;
}

void start_search_clock(T_search_state& state, const T_go_limits& limits, double budget) {
    T_search_clock& clock = state.clock;
    clock.start_ms = limits.received_ms > 0 ? limits.received_ms : now_ms();
    clock.iteration_start_ms = clock.start_ms;
    // A fixed move time is a promise to the client: "bestmove" within that time of the
    // "go", counted from the moment the line was read, not from an iteration's start.
    clock.deadline_ms = limits.movetime > 0 ? clock.start_ms + fixed_time_ms(limits.movetime) : 0;
    clock.node_limit = limits.nodes;
    clock.hard_time_limit = 50 * budget;
    if (search_seconds_cap > 0 && (clock.hard_time_limit <= 0 || clock.hard_time_limit > search_seconds_cap))
        clock.hard_time_limit = search_seconds_cap;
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
