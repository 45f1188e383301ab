// Transposition table: sizing, the replacement rule and the probe answers for each kind
// of entry and each side to move.
#include <gtest/gtest.h>

#include "search/search.h"
#include "support/engine.h"

namespace {

// These tests drive the global table through hash_store and the two probes, and read slots
// directly where a probe would not show enough. A slot is picked by the low bits of the key, key &
// hash_mask, while the entry holds the full key; several tests rely on two keys that share a slot.
// The table outlives each test, so tests that change its size or contents put it back to the
// default size or clear it.
constexpr u64 key = 0x0F1E'2D3C'4B5A'6978ULL;

// The list holds a single quiet move at index 0, which is why the calls to hash_store pass 0 right
// after it; the stored entry then carries that move word.
T_list_moves one_move(u32 move) {
    T_list_moves list{};
    list.moves[0] = move;
    list.tactical_count = 0;
    list.count = 1;
    return list;
}

// Picks the slot by the low bits without comparing keys, so it shows whichever entry holds the
// slot, even one stored under another key.
const T_hash_entry& slot_of(u64 k) { return hash_table[k & hash_mask]; }

TEST(HashTable, SizeFromMegabytes) {
    prepare_engine_tables();
    EXPECT_EQ(hash_mask, 16383u);  // the table "uci" creates
    struct T_case {
        std::int32_t megabytes;
        u64 slots;
    };
    // Slot counts are powers of two, so hash_mask = slots - 1 has all its low bits set. Zero and
    // negative sizes get the minimum, and 1000 and above share the maximum. The steps are not a
    // plain rounding up: at 16384 slots per megabyte, 5 goes up to 131072, but 9 stays there too.
    const T_case cases[] = {
        {1, 16384},     {0, 16384},       {-7, 16384},      {2, 32768},       {3, 65536},
        {4, 65536},     {5, 131072},      {9, 131072},      {64, 1048576},    {100, 2097152},
        {128, 2097152}, {1000, 16777216}, {1024, 16777216}, {2000, 16777216},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        hash_resize(c.megabytes);
        EXPECT_EQ(hash_mask, c.slots - 1);
        // The last slot is really there.
        const u64 last = (u64{0xABCD} << 48) | hash_mask;
        // The high bits 0xABCD keep this key apart from the all-ones key that marks an empty slot.
        // The probe has the same draft, 3 - 1 = 2, and 42 lies below its alpha of 50, so the kind
        // 1 entry answers.
        hash_store(1, 3, 1, one_move(77), 0, last, 42, -10, 10);
        EXPECT_EQ(hash_probe_white(3, last, 1, 50, 60), 42);
    }
    // Later tests share this table, so the default size has to come back.
    hash_create_default();
    hash_clear();
    EXPECT_EQ(hash_mask, 16383u);
}

TEST(HashTable, ClearEmptiesEverySlot) {
    prepare_engine_tables();
    hash_clear();
    // key and key + 1 differ in the low bits, so the two entries take neighbouring slots.
    hash_store(1, 6, 2, one_move(5), 0, key, 30, 0, 100);
    hash_store(2, 6, 2, one_move(6), 0, key + 1, 30, 0, 100);
    EXPECT_EQ(hash_probe_white(6, key, 2, 50, 60), 30);
    hash_clear();
    EXPECT_EQ(hash_probe_white(6, key, 2, 50, 60), hash_no_cutoff);
    EXPECT_EQ(hash_probe_black(6, key + 1, 2, -100, 0), hash_no_cutoff);
    // ASSERT stops at the first slot that is not empty instead of reporting thousands of them.
    for (u64 i = 0; i <= hash_mask; ++i) ASSERT_EQ(hash_table[i].key, ~u64{0}) << i;
}

// Draft is depth - ply; an entry for the same key is only replaced by a result at least
// as exact (1 before 2 before 3) and at least as deep.
TEST(HashTable, ReplacementRule) {
    prepare_engine_tables();
    struct T_store {
        int kind, depth, ply;
    };
    struct T_case {
        const char* name;
        T_store first;
        T_store second;
        bool second_same_key;
        bool replaced;
    };
    // Depth never makes up for exactness: {2, 12, 1} has draft 11 and still loses to a kind 1
    // entry of draft 4. Equal kind and equal draft, 6 - 2 and 7 - 3, do replace.
    const T_case cases[] = {
        {"kind 3 draft 4, then kind 1 draft 4", {3, 6, 2}, {1, 5, 1}, true, true},
        {"kind 3 draft 4, then kind 1 draft 3", {3, 6, 2}, {1, 5, 2}, true, false},
        {"kind 1, then kind 2 of the same draft", {1, 6, 2}, {2, 6, 2}, true, false},
        {"kind 1, then kind 2 much deeper", {1, 6, 2}, {2, 12, 1}, true, false},
        {"kind 2, then kind 3 deeper", {2, 6, 2}, {3, 9, 2}, true, false},
        {"same kind and draft", {2, 6, 2}, {2, 7, 3}, true, true},
        {"more exact and deeper", {2, 6, 2}, {1, 9, 2}, true, true},
        {"other key in the slot: always taken over", {1, 9, 1}, {3, 3, 2}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the kind 1 entry left by the first row would refuse the kind 3 store that
        // opens the second.
        hash_clear();
        hash_store(c.first.kind, c.first.depth, c.first.ply, one_move(111), 0, key, 10, -20, 20);
        // Adding the number of slots leaves the low bits alone, so the second key differs but
        // lands in the same slot.
        const u64 second_key = c.second_same_key ? key : key + hash_mask + 1;
        hash_store(c.second.kind, c.second.depth, c.second.ply, one_move(222), 0, second_key, -30, -40, 40);
        const T_hash_entry& e = slot_of(key);
        if (c.replaced) {
            EXPECT_EQ(e.key, second_key);
            EXPECT_EQ(e.move, 222);
            EXPECT_EQ(e.score, -30);
            EXPECT_EQ(e.kind, c.second.kind);
            EXPECT_EQ(e.depth, c.second.depth);
            EXPECT_EQ(e.ply, c.second.ply);
            EXPECT_EQ(e.alpha, -40);
            EXPECT_EQ(e.beta, 40);
        } else {
            // A refused store must leave the old entry whole, its window included.
            EXPECT_EQ(e.key, key);
            EXPECT_EQ(e.move, 111);
            EXPECT_EQ(e.score, 10);
            EXPECT_EQ(e.kind, c.first.kind);
            EXPECT_EQ(e.depth, c.first.depth);
            EXPECT_EQ(e.ply, c.first.ply);
            EXPECT_EQ(e.alpha, -20);
            EXPECT_EQ(e.beta, 20);
        }
    }
    hash_clear();
}

// Only a score beyond the side's own bound may end the node: White's cut-off entries
// from beta up, its other entries below alpha; Black's the other way round.
TEST(HashTable, ProbeAnswers) {
    prepare_engine_tables();
    constexpr std::int32_t miss = hash_no_cutoff;
    struct T_case {
        const char* name;
        int kind;
        std::int32_t score;
        bool white;
        int probe_depth, probe_ply;  // the entry has depth 6, ply 2: draft 4
        std::int32_t alpha, beta;
        bool same_key;
        std::int32_t expected;
    };
    // Equality counts only for kind 2: White accepts 150 at beta 150 and Black 100 at alpha 100,
    // while kinds 1 and 3 must lie strictly outside. The entry also needs at least the probe's
    // draft of depth - ply: 7 - 2 = 5 is too deep for its 4, but 8 - 5 = 3 and 9 - 5 = 4 are
    // served.
    const T_case cases[] = {
        {"white kind 2 at beta", 2, 150, true, 6, 2, 100, 150, true, 150},
        {"white kind 2 below beta", 2, 150, true, 6, 2, 100, 151, true, miss},
        {"white kind 1 inside the window", 1, 120, true, 6, 2, 100, 150, true, miss},
        {"white kind 1 below alpha", 1, 120, true, 6, 2, 130, 150, true, 120},
        {"white kind 3 below alpha", 3, 99, true, 6, 2, 100, 150, true, 99},
        {"white kind 3 at alpha", 3, 100, true, 6, 2, 100, 150, true, miss},
        {"white kind 1 above beta", 1, 200, true, 6, 2, 100, 150, true, miss},
        {"black kind 2 at alpha", 2, 100, false, 6, 2, 100, 150, true, 100},
        {"black kind 2 above alpha", 2, 101, false, 6, 2, 100, 150, true, miss},
        {"black kind 3 above beta", 3, 151, false, 6, 2, 100, 150, true, 151},
        {"black kind 1 at beta", 1, 150, false, 6, 2, 100, 150, true, miss},
        {"black kind 1 inside the window", 1, 120, false, 6, 2, 100, 150, true, miss},
        {"black kind 1 below alpha", 1, 50, false, 6, 2, 100, 150, true, miss},
        {"white: probe one draft deeper", 2, 150, true, 7, 2, 100, 150, true, miss},
        {"black: probe one draft deeper", 3, 151, false, 5, 0, 100, 150, true, miss},
        {"white: probe shallower", 2, 150, true, 8, 5, 100, 150, true, 150},
        {"black: same draft at another ply", 2, 100, false, 9, 5, 100, 150, true, 100},
        {"white: other key in the slot", 2, 150, true, 6, 2, 100, 150, false, miss},
        {"black: other key in the slot", 3, 151, false, 6, 2, 100, 150, false, miss},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A kind 1 entry left from the row before would refuse the kind 3 store of the next, and
        // the probe would judge the old score of 120 instead of 99.
        hash_clear();
        hash_store(c.kind, 6, 2, one_move(99), 0, key, c.score, -1, 1);
        // Flips the lowest bit above the mask: same slot, different key, so only the comparison of
        // full keys can turn the probe away.
        const u64 probed = c.same_key ? key : key ^ (hash_mask + 1);
        const std::int32_t answer = c.white ? hash_probe_white(c.probe_depth, probed, c.probe_ply, c.alpha, c.beta)
                                            : hash_probe_black(c.probe_depth, probed, c.probe_ply, c.alpha, c.beta);
        EXPECT_EQ(answer, c.expected);
    }
    hash_clear();
}

}  // namespace
