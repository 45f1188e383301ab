// Repetition detection: which earlier key a search ply is compared with, in the search
// path from ply 4 on and in the game before the root at plies 1 to 3.
#include <gtest/gtest.h>

#include <vector>

#include "search/search.h"

namespace {

constexpr u64 repeated = 0x5EED'1234'ABCD'0042ULL;

enum T_list { path, game };

struct T_entry {
    T_list list;
    int index;
};

// Fresh lists, the position at `ply` keyed `repeated`, and the same key written at `at`.
bool repeats(int ply, int length, const std::vector<T_entry>& at) {
    fill_key_list(key_history, key_history_size);
    fill_key_list(game_keys, game_keys_size);
    game_length = length;
    key_history[ply] = repeated;
    for (const auto& e : at) (e.list == path ? key_history : game_keys)[e.index] = repeated;
    return is_repetition(ply);
}

TEST(Repetition, ComparedEntriesByPlyAndGameLength) {
    struct T_case {
        const char* name;
        int ply;
        int game_length;
        std::vector<T_entry> same_key_at;
        bool expected;
    };
    const T_case cases[] = {
        {"ply 4: the root", 4, 10, {{path, 0}}, true},
        {"ply 4: an odd distance", 4, 10, {{path, 1}, {path, 3}}, false},
        {"ply 4: two plies back", 4, 10, {{path, 2}}, false},
        {"ply 4: not the game", 4, 10, {{game, 10}, {game, 8}, {game, 6}}, false},
        {"ply 5: key_history[1]", 5, 10, {{path, 1}}, true},
        {"ply 5: nothing else", 5, 10, {{path, 0}, {path, 2}, {path, 3}, {path, 4}}, false},
        {"ply 6: key_history[2]", 6, 10, {{path, 2}}, true},
        {"ply 6: key_history[0]", 6, 10, {{path, 0}}, true},
        {"ply 6: nothing else", 6, 10, {{path, 1}, {path, 3}, {path, 4}, {path, 5}}, false},
        {"ply 9: down to key_history[1]", 9, 10, {{path, 1}}, true},
        {"ply 1, game_length 2: nothing to compare", 1, 2, {{game, 0}, {game, 1}, {game, 2}, {path, 0}}, false},
        {"ply 1, game_length 5: game_keys[2]", 1, 5, {{game, 2}}, true},
        {"ply 1, game_length 5: game_keys[0]", 1, 5, {{game, 0}}, true},
        {"ply 1, game_length 5: nothing else",
         1,
         5,
         {{game, 1}, {game, 3}, {game, 4}, {game, 5}, {game, 6}, {path, 0}},
         false},
        {"ply 3, game_length 1: game_keys[0]", 3, 1, {{game, 0}}, true},
        {"ply 3, game_length 1: nothing else", 3, 1, {{game, 1}, {game, 2}, {path, 0}, {path, 1}}, false},
        {"ply 2, game_length 0: before the game", 2, 0, {{game, 0}, {path, 0}}, false},
        {"ply 2, game_length 6: game_keys[0]", 2, 6, {{game, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repeats(c.ply, c.game_length, c.same_key_at), c.expected);
    }
}

// A position of the game played before the root, an even number of plies before the
// searched one, is only looked for near the root.
TEST(Repetition, GamePositionFoundOnlyAtPliesOneToThree) {
    constexpr int length = 20;
    for (int ply = 1; ply <= 8; ++ply) {
        SCOPED_TRACE(ply);
        // Game entry length + ply - 4 is four plies back; for plies from 4 on that lands on
        // the root or after it, so take the same side's position before the root instead.
        const int index = ply <= 3 ? length + ply - 4 : length - 2 + ply % 2;
        EXPECT_EQ(repeats(ply, length, {{game, index}}), ply <= 3);
    }
}

// Entry i of a filled list holds -i, so path entries that hold no position yet never
// match one another.
TEST(Repetition, FilledPathNeverRepeats) {
    fill_key_list(key_history, key_history_size);
    fill_key_list(game_keys, game_keys_size);
    EXPECT_EQ(key_history[0], 0u);
    EXPECT_EQ(key_history[1], ~u64{0});
    EXPECT_EQ(key_history[2], ~u64{0} - 1);
    EXPECT_EQ(game_keys[game_keys_size - 1], u64{0} - (game_keys_size - 1));
    game_length = 10;
    for (int ply = 4; ply < key_history_size; ++ply) EXPECT_FALSE(is_repetition(ply)) << ply;
}

}  // namespace
