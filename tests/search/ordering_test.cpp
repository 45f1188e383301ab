// Move ordering: the tactical exchange sort, killers, bringing a move forward (killers
// and the hash move) and the principal-variation line built from the path.
#include <gtest/gtest.h>

#include <vector>

#include "search/search.h"
#include "support/engine.h"

namespace {

// Entry i holds move 1000 + i, so every move word names the place it started from.
T_list_moves numbered_list(const std::vector<std::int32_t>& keys, int tactical_count, int count) {
    T_list_moves list{};
    for (int i = 0; i < max_moves; ++i) {
        list.moves[i] = 1000 + static_cast<u32>(i);
        list.keys[i] = i < static_cast<int>(keys.size()) ? keys[i] : -i;
    }
    list.tactical_count = tactical_count;
    list.count = count;
    return list;
}

// The starting places of the first n entries, in list order.
std::vector<int> origins(const T_list_moves& list, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<int>(list.moves[i]) - 1000);
    return out;
}

std::vector<std::int32_t> keys_of(const T_list_moves& list, int n) { return {list.keys, list.keys + n}; }

TEST(SortTactical, ExchangeSortOrder) {
    struct T_case {
        std::vector<std::int32_t> keys;
        int tactical_count;
        std::vector<int> expected_origins;
    };
    const T_case cases[] = {
        // The two 25s keep their order here...
        {{49, 4, 25, 25, 5}, 5, {0, 2, 3, 4, 1}},
        // ...but not here: the 7 is exchanged with the first 5, which ends up last.
        {{5, 5, 7}, 3, {2, 1, 0}},
        // Only the tactical section is sorted; the larger keys behind it stay put.
        {{1, 2, 3, 90, 80, 70}, 3, {2, 1, 0, 3, 4, 5}},
        {{1, 2, 3}, 0, {0, 1, 2}},
        {{1, 2, 3}, 1, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tactical_count " << c.tactical_count << ", first key " << c.keys[0]);
        const int n = static_cast<int>(c.keys.size());
        T_list_moves list = numbered_list(c.keys, c.tactical_count, n);
        sort_tactical(list);
        EXPECT_EQ(origins(list, n), c.expected_origins);
        std::vector<std::int32_t> expected_keys;
        for (const int o : c.expected_origins) expected_keys.push_back(c.keys[o]);
        EXPECT_EQ(keys_of(list, n), expected_keys);  // keys travel with their moves
        EXPECT_EQ(list.tactical_count, c.tactical_count);
        EXPECT_EQ(list.count, n);
    }
}

TEST(StoreKiller, NewMoveShiftsRepeatedMoveStaysSecondKillerSwaps) {
    const T_list_moves list = numbered_list({}, 0, 4);
    for (const int ply : {7, max_ply}) {
        SCOPED_TRACE(ply);
        killer_move_1[ply] = killer_move_2[ply] = 0;
        const auto killers = [ply] { return std::vector<u32>{killer_move_1[ply], killer_move_2[ply]}; };

        store_killer(list, 1, ply);
        EXPECT_EQ(killers(), (std::vector<u32>{1001, 0}));
        store_killer(list, 2, ply);
        EXPECT_EQ(killers(), (std::vector<u32>{1002, 1001}));
        store_killer(list, 2, ply);  // already the first killer: nothing changes
        EXPECT_EQ(killers(), (std::vector<u32>{1002, 1001}));
        store_killer(list, 1, ply);  // the second killer: the two swap
        EXPECT_EQ(killers(), (std::vector<u32>{1001, 1002}));
        store_killer(list, 3, ply);  // a new move pushes the older killer out
        EXPECT_EQ(killers(), (std::vector<u32>{1003, 1001}));
    }
    EXPECT_EQ(killer_move_1[6], 0u);  // other plies untouched
    EXPECT_EQ(killer_move_2[8], 0u);
}

TEST(KillersToFront, BringsEachKillerForwardFromItsStartIndex) {
    constexpr u32 absent = 5000;
    struct T_case {
        const char* name;
        u32 killer_1;
        u32 killer_2;
        int s;
        std::vector<int> expected_origins;
    };
    const T_case cases[] = {
        {"first absent, second at 9: the second still goes to s + 1",
         absent,
         1009,
         1,
         {0, 1, 9, 2, 3, 4, 5, 6, 7, 8, 10, 11}},
        {"both present", 1005, 1003, 1, {0, 5, 3, 1, 2, 4, 6, 7, 8, 9, 10, 11}},
        {"both present, s = 0", 1005, 1003, 0, {5, 3, 0, 1, 2, 4, 6, 7, 8, 9, 10, 11}},
        {"killers already in place", 1001, 1002, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // A killer that is the move at index 0 (before s) is not searched for there.
        {"killer before s", 1000, absent, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // Entries at count and beyond are not part of the list.
        {"killer past count", 1012, 1013, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"empty killer slots", 0, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    constexpr int ply = 12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> keys;
        for (int i = 0; i < 14; ++i) keys.push_back(100 - i);
        T_list_moves list = numbered_list(keys, 3, 12);
        killer_move_1[ply] = c.killer_1;
        killer_move_2[ply] = c.killer_2;
        killers_to_front(list, c.s, ply);
        auto expected = c.expected_origins;
        for (int i = 12; i < 14; ++i) expected.push_back(i);  // past count: never moved
        EXPECT_EQ(origins(list, 14), expected);
        for (int i = 0; i < 14; ++i) EXPECT_EQ(list.keys[i], 100 - (static_cast<int>(list.moves[i]) - 1000)) << i;
        EXPECT_EQ(list.count, 12);
        EXPECT_EQ(list.tactical_count, 3);
    }
}

TEST(HashMoveToFront, MovesTheStoredMoveOnlyForAMatchingKey) {
    prepare_engine_tables();
    constexpr u64 key = 0x1234'5678'9ABC'DEF0ULL;
    const u64 same_slot_other_key = key + hash_mask + 1;
    struct T_case {
        const char* name;
        u64 stored_key;
        u32 stored_move;
        std::vector<int> expected_origins;  // of a list of 10 moves 1000..1009, with more words behind it
    };
    const std::vector<int> unchanged = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const T_case cases[] = {
        {"present at 5", key, 1005, {5, 0, 1, 2, 3, 4, 6, 7, 8, 9}},
        {"present at 0", key, 1000, unchanged},
        {"last entry of the list", key, 1009, {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"move not in the list", key, 4321, unchanged},
        {"move only past count", key, 1012, unchanged},
        {"slot holds another key", same_slot_other_key, 1005, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hash_clear();
        T_list_moves stored_from{};
        stored_from.moves[0] = c.stored_move;
        stored_from.count = 1;
        hash_store(1, 5, 1, stored_from, 0, c.stored_key, 0, -100, 100);
        std::vector<std::int32_t> keys;
        for (int i = 0; i < 14; ++i) keys.push_back(100 - i);
        T_list_moves list = numbered_list(keys, 4, 10);
        hash_move_to_front(list, key);
        auto expected = c.expected_origins;
        for (int i = 10; i < 14; ++i) expected.push_back(i);
        EXPECT_EQ(origins(list, 14), expected);
        for (int i = 0; i < 14; ++i) EXPECT_EQ(list.keys[i], 100 - (static_cast<int>(list.moves[i]) - 1000)) << i;
        EXPECT_EQ(list.count, 10);
    }
    hash_clear();
}

TEST(PvFromPath, CopiesThePathUpToPly) {
    for (int p = 0; p <= max_ply; ++p) PV_path.moves[p] = 7000 + static_cast<u32>(p);
    for (int p = 0; p <= max_ply; ++p) PV_line.moves[p] = 1;

    pv_from_path(0, -35);
    EXPECT_EQ(PV_line.length, 0);
    EXPECT_EQ(PV_line.score_move, -35);

    pv_from_path(3, 120);
    EXPECT_EQ(PV_line.length, 3);
    EXPECT_EQ(PV_line.score_move, 120);
    EXPECT_EQ(std::vector<u32>(PV_line.moves, PV_line.moves + 4), (std::vector<u32>{7000, 7001, 7002, 1}));

    pv_from_path(max_ply, 9);  // the deepest line the record can hold
    EXPECT_EQ(PV_line.length, max_ply);
    EXPECT_EQ(PV_line.moves[max_ply - 1], 7000u + max_ply - 1);
}

TEST(PvSaveRestore, CopyTheLineScoreAndLength) {
    pv_from_path(0, 0);
    PV_line.moves[0] = 11;
    PV_line.moves[1] = 22;
    PV_line.score_move = -450;
    PV_line.length = 2;
    T_PV_line saved{};
    pv_save(saved);
    EXPECT_EQ(saved.moves[0], 11u);
    EXPECT_EQ(saved.moves[1], 22u);
    EXPECT_EQ(saved.score_move, -450);
    EXPECT_EQ(saved.length, 2);

    pv_from_path(0, 77);
    pv_restore(saved);
    EXPECT_EQ(PV_line.moves[0], 11u);
    EXPECT_EQ(PV_line.moves[1], 22u);
    EXPECT_EQ(PV_line.score_move, -450);
    EXPECT_EQ(PV_line.length, 2);
}

}  // namespace
