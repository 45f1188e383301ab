// The search: transposition table, move ordering and lines, repetition detection,
// quiescence, interior and root searches, and the iterative-deepening driver.
// Scores are white-relative throughout: White maximises, Black minimises.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "movegen/movegen.h"

// Deepest ply any search path may reach; nodes there are scored statically so that
// the ply-indexed arrays below never overflow.
inline constexpr int max_ply = 100;

// ---- Transposition table ------------------------------------------------------
// One entry per slot, slot = key AND hash_mask. `key` all ones marks an empty slot.
// The draft of an entry is depth - ply (nominal depth below the stored node).
// Kinds, for the side to move at the node: 1 exact, 2 cut-off, 3 no move moved the bound.
struct T_hash_entry {
    u64 key;
    std::int32_t move;
    std::int32_t score;
    std::int32_t kind;
    std::int32_t ply;
    std::int32_t depth;
    std::int32_t alpha;
    std::int32_t beta;
};

inline constexpr std::int32_t hash_no_cutoff = -1000000000;

extern T_hash_entry* hash_table;
// Largest size the Hash option may select; test harnesses lower it.
extern std::int32_t hash_megabytes_limit;
extern u64 hash_mask;
// Stores made while the search was stopping; the tests hold it at 0, since a stopped
// search's scores are the zeros of cut-off subtrees.
extern u64 hash_stores_while_stopping;

void hash_create_default();
void hash_resize(std::int32_t megabytes);
void hash_clear();
void hash_release();
void hash_store(int kind, int depth, int ply, const T_list_moves& list, int i, u64 key, std::int32_t score,
                std::int32_t alpha, std::int32_t beta);
std::int32_t hash_probe_white(int depth, u64 key, int ply, std::int32_t alpha, std::int32_t beta);
std::int32_t hash_probe_black(int depth, u64 key, int ply, std::int32_t alpha, std::int32_t beta);
void hash_move_to_front(T_list_moves& list, u64 key);

// ---- Move ordering and principal variation -------------------------------------
struct T_PV_line {
    u32 moves[max_ply + 1];
    std::int32_t score_move;
    std::int32_t length;
};

extern T_PV_line PV_line;  // the line left by the last search call that set it
extern T_PV_line PV_path;  // PV_path.moves[p]: the move made at ply p on the current path
extern u32 killer_move_1[max_ply + 1];
extern u32 killer_move_2[max_ply + 1];

void sort_tactical(T_list_moves& list);
void store_killer(const T_list_moves& list, int i, int ply);
void killers_to_front(T_list_moves& list, int s, int ply);
void move_to_index(T_list_moves& list, u32 move, int s);
void pv_save(T_PV_line& destination);
void pv_restore(const T_PV_line& source);
void pv_from_path(int ply, std::int32_t score);

// ---- Search state and key histories --------------------------------------------
inline constexpr int input_line_size = 65536;
inline constexpr int game_keys_size = 1000;
inline constexpr int key_history_size = 120;

struct T_search_state {
    std::int32_t poll_count;
    std::int32_t iteration_depth;
    bool stop_search;
    u64 nodes;
    char input_line[input_line_size];
    std::int32_t best_from;
    std::int32_t best_to;
    bool null_move_enabled;
    double hard_time_limit;  // seconds; not applied unless above 0
    bool stop_ordered;       // "stop" or "quit" was read during this search
    std::int64_t deadline_ms;       // "go movetime": the search stops here; 0: none
    std::int32_t clock_countdown;   // capture-search nodes until the next look at the clock
};

extern T_search_state search_state;
extern std::int64_t iteration_start_ms;
extern u64 game_keys[game_keys_size];
extern std::int32_t game_length;
extern u64 key_history[key_history_size];

// Entry i becomes -i, so entries that hold no position never compare equal.
void fill_key_list(u64* keys, int size);

// Milliseconds on a monotonic clock.
std::int64_t now_ms();

// The speed figure of a report: nodes per second over at least 10 ms, in whole numbers so
// that every build, whatever its floating-point unit, prints the same; INT32_MAX at most.
std::int32_t nodes_per_second(u64 nodes, std::int64_t elapsed_ms);

bool is_repetition(int ply);

// ---- Searches ------------------------------------------------------------------
std::int32_t quiesce_white(T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta, int ply, bool pv_node);
std::int32_t quiesce_black(T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta, int ply, bool pv_node);

std::int32_t search_white(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                          int horizon, int ply, int last_move_type, bool pv_node, bool in_check, bool null_banned);
std::int32_t search_black(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                          int horizon, int ply, int last_move_type, bool pv_node, bool in_check, bool null_banned);

std::int32_t root_white(T_search_state& state, T_Bitboard& bitboard, T_list_moves& list, int depth);
std::int32_t root_black(T_search_state& state, T_Bitboard& bitboard, T_list_moves& list, int depth);

// True when both sides have a king and the side not to move is not in check: the only
// positions the search can answer without capturing a king.
bool position_searchable(const T_Bitboard& bitboard);

// The time budget in seconds (-1: none) for the side to move, from its clock or the
// fixed move time, and the number of iterations the search may run.
double time_budget(const T_Bitboard& bitboard, double wtime, double btime, double movetime);
int depth_limit(double budget, bool infinite, std::int32_t depth);

// Nodes of every iteration of every search since the program started (for the bench).
extern u64 nodes_searched_total;

// Test harnesses cap the depth of every search (iterations) and how long one iteration
// may run (seconds) with these; 0 means no cap.
extern int search_depth_cap;
extern double search_seconds_cap;

void Deepening(T_Bitboard& bitboard, std::int32_t depth, bool infinite, double wtime, double btime, double movetime);
