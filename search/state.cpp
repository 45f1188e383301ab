// Program-wide search state, the key lists, the clock and repetition detection.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "search/search.h"

T_search_state search_state;
std::int64_t iteration_start_ms;
u64 game_keys[game_keys_size];
std::int32_t game_length;
u64 key_history[key_history_size];

void fill_key_list(u64* keys, int size) {
    for (int i = 0; i < size; ++i) keys[i] = u64{0} - static_cast<u64>(i);
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int32_t nodes_per_second(u64 nodes, std::int64_t elapsed_ms) {
    constexpr u64 most = INT32_MAX;
    // Below 10 ms the clock's grain would make up the figure; above some 570,000 years the
    // remainder's product below could overflow.
    constexpr std::int64_t longest_ms = static_cast<std::int64_t>(UINT64_MAX / 1000);
    const auto ms = static_cast<u64>(std::clamp<std::int64_t>(elapsed_ms, 10, longest_ms));
    // nodes * 1000 / ms without the product nodes * 1000, which can overflow: the
    // thousands from the whole quotient, the rest from the remainder (below ms).
    const u64 whole = nodes / ms;
    if (whole > most / 1000) return INT32_MAX;
    return static_cast<std::int32_t>(std::min(most, whole * 1000 + nodes % ms * 1000 / ms));
}

// Only positions an even number of plies back, and at least four, can repeat with
// the same side to move. Near the root those lie in the game before it, deeper in
// the search path; the two lists are never mixed.
bool is_repetition(int ply) {
    const u64 key = key_history[ply];
    if (ply > 3) {
        for (int i = ply - 4; i >= 0; i -= 2)
            if (key_history[i] == key) return true;
        return false;
    }
    for (int n = game_length + ply - 4; n >= 0; n -= 2)
        if (game_keys[n] == key) return true;
    return false;
}
