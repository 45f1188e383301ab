// Program-wide search state, the key lists and repetition detection.
#include "search/search.h"

T_search_state search_state;
u64 game_keys[game_keys_size];
std::int32_t game_length;
u64 key_history[key_history_size];

void fill_key_list(u64* keys, int size) {
    for (int i = 0; i < size; ++i) keys[i] = u64{0} - static_cast<u64>(i);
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
