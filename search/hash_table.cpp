// The transposition table: one flat, power-of-two array of entries, one entry per
// slot, no buckets. The only heap memory the engine takes.
#include <cstdio>
#include <cstdlib>

#include "search/search.h"

T_hash_entry* hash_table = nullptr;
std::int32_t hash_megabytes_limit = 1024;
u64 hash_mask = 0;
u64 hash_stores_while_stopping = 0;

namespace {

constexpr u64 empty_key = ~u64{0};
constexpr std::int64_t bytes_per_megabyte = 1048576;
constexpr std::int64_t bytes_per_entry = 40;  // as the sizing has always counted them

// The table's messages are Windows-1251 bytes; interfaces have always received them so.
constexpr const char* text_not_power_of_two =
    "\xc7\xc0\xd1\xc0\xc4\xc0\x21\x20\xf0\xe0\xe7\xec\xe5\xf0\x20\xed\xe5\x20\xe2\xe8\xe4\xe0\x20\xf1\xf2\xe5\xef"
    "\xe5\xed\xe8\x20\xe4\xe2\xf3\xf5\x20";
constexpr const char* text_no_memory = "\xef\xe0\xec\xff\xf2\xe8\x20\xed\xe5\xf2\x20";
constexpr const char* text_nothing_to_free =
    "\xee\xf1\xe2\xee\xe1\xee\xe6\xe4\xe0\xf2\xfc\x20\xed\xe5\xf7\xe5\xe3\xee\x20";

// The largest power of two not above the target.
u64 largest_power_of_two(std::int64_t target) {
    u64 p = 2;
    while (static_cast<std::int64_t>(p) <= target) p *= 2;
    return p / 2;
}

void allocate(u64 slots) {
    if (slots & (slots - 1)) std::printf("%s%llu\n", text_not_power_of_two, static_cast<unsigned long long>(slots));
    hash_mask = slots - 1;
    hash_release();
    // Two spare entries beyond the last slot, as the table has always had.
    hash_table = static_cast<T_hash_entry*>(std::calloc(hash_mask + 3, sizeof(T_hash_entry)));
    if (!hash_table) {
        std::printf("%s\n", text_no_memory);
        std::exit(1);
    }
}

}  // namespace

void hash_release() {
    std::free(hash_table);
    hash_table = nullptr;
}

void hash_create_default() { allocate(largest_power_of_two(bytes_per_megabyte / bytes_per_entry)); }

void hash_resize(std::int32_t megabytes) {
    if (!hash_table) {
        std::printf("%s\n", text_nothing_to_free);
        std::exit(1);
    }
    hash_release();
    if (megabytes < 1) megabytes = 1;
    if (megabytes > hash_megabytes_limit) megabytes = hash_megabytes_limit;
    allocate(largest_power_of_two(megabytes * bytes_per_megabyte / bytes_per_entry));
}

void hash_clear() {
    for (u64 i = 0; i <= hash_mask; ++i) hash_table[i].key = empty_key;
}

void hash_store(int kind, int depth, int ply, const T_list_moves& list, int i, u64 key, std::int32_t score,
                std::int32_t alpha, std::int32_t beta) {
    // A store while stopping is a fault the tests look for, never a case the search pays
    // for: the count is laid out of line, and a store that is not stopping passes one
    // predicted branch.
    if (search_state.stop_search) [[unlikely]]
        ++hash_stores_while_stopping;
    T_hash_entry& slot = hash_table[key & hash_mask];
    // Keep an entry for the same position that is more exact or deeper.
    if (slot.key == key && (kind > slot.kind || depth - ply < slot.depth - slot.ply)) return;
    slot.key = key;
    slot.move = static_cast<std::int32_t>(list.moves[i]);
    slot.score = score;
    slot.kind = kind;
    slot.ply = ply;
    slot.depth = depth;
    slot.alpha = alpha;
    slot.beta = beta;
}

// Only a score beyond the side's own bound ends the node; an exact score inside the
// window is not trusted for a cut-off.
std::int32_t hash_probe_white(int depth, u64 key, int ply, std::int32_t alpha, std::int32_t beta) {
    const T_hash_entry& slot = hash_table[key & hash_mask];
    if (slot.key != key || slot.depth - slot.ply < depth - ply) return hash_no_cutoff;
    if (slot.kind == 2) return slot.score >= beta ? slot.score : hash_no_cutoff;
    return slot.score < alpha ? slot.score : hash_no_cutoff;
}

std::int32_t hash_probe_black(int depth, u64 key, int ply, std::int32_t alpha, std::int32_t beta) {
    const T_hash_entry& slot = hash_table[key & hash_mask];
    if (slot.key != key || slot.depth - slot.ply < depth - ply) return hash_no_cutoff;
    if (slot.kind == 2) return slot.score <= alpha ? slot.score : hash_no_cutoff;
    return slot.score > beta ? slot.score : hash_no_cutoff;
}

u32 hash_move(u64 key) {
    const T_hash_entry& slot = hash_table[key & hash_mask];
    return slot.key == key ? static_cast<u32>(slot.move) : 0;
}

void hash_move_to_front(T_list_moves& list, u64 key) { move_to_index(list, hash_move(key), 0); }

std::int32_t hash_full_permille() {
    if (!hash_table) return 0;
    const u64 sample = hash_mask + 1 < 1000 ? hash_mask + 1 : 1000;
    u64 used = 0;
    for (u64 i = 0; i < sample; ++i) used += hash_table[i].key != empty_key;
    return static_cast<std::int32_t>(used * 1000 / sample);
}
