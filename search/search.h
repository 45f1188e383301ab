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
// The move stored for `key`, 0 when the slot holds another position.
u32 hash_move(u64 key);
void hash_move_to_front(T_list_moves& list, u64 key);
// Asks for the slot of `key` ahead of its probe: a large table's slot is seldom in the
// processor's nearer caches, and the move's own work can go on while it comes.
inline void hash_prefetch(u64 key) { prefetch_memory(&hash_table[key & hash_mask]); }
// How full the table is, in thousandths, from its first thousand slots.
std::int32_t hash_full_permille();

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
// Pass i of that sort alone: entries 0 to i - 1 must have had theirs. Running the passes
// one by one, each just before its entry is wanted, leaves the same order as the whole
// sort, and a cut-off spares the passes after it.
void sort_tactical_step(T_list_moves& list, int i);
void store_killer(const T_list_moves& list, int i, int ply);
void killers_to_front(T_list_moves& list, int s, int ply);
void move_to_index(T_list_moves& list, u32 move, int s);
void pv_save(T_PV_line& destination);
void pv_restore(const T_PV_line& source);
void pv_from_path(int ply, std::int32_t score);

// ---- Search limits and the search's clock ------------------------------------------
// Every limit of one "go", filled by the go reader and read by the search in one place.
inline constexpr int max_iterations = 50;
inline constexpr int max_searchmoves = 256;
inline constexpr int searchmove_text_size = 8;

// Times are whole milliseconds from the go reader to the clock. A limit the client did
// not give is said by its own flag, never by a value that could also be given.
struct T_go_limits {
    bool depth_given = false;
    std::int32_t depth = 0;         // iterations
    bool wtime_given = false;
    std::int64_t wtime_ms = 0;      // the clocks
    bool btime_given = false;
    std::int64_t btime_ms = 0;
    std::int64_t winc_ms = 0;       // the increments; 0: none (an increment of 0 adds nothing)
    std::int64_t binc_ms = 0;
    std::int32_t movestogo = 0;     // moves to the next time control; 0: none
    bool movetime_given = false;
    std::int64_t movetime_ms = 0;   // a fixed time for this move
    bool infinite = false;
    u64 nodes = 0;                  // 0: no node limit
    std::int32_t mate = 0;          // mate in this many moves; 0: none sought
    std::int64_t received_ms = 0;   // when the "go" line was read (now_ms); 0: when the search starts
    bool ponder = false;            // "go ponder": the clock stays off until "ponderhit"
    int searchmoves_count = 0;      // root moves to search, as the client wrote them; none: all
    char searchmoves[max_searchmoves][searchmove_text_size];
};

// How often the search looks up from its work. Every leaf counts towards a look at the
// input; every capture-search node counts towards a look at the clock (only while a
// fixed move time or a node limit runs), and towards a look at the input too, since one
// leaf's capture search on an overcrowded board can run for minutes.
inline constexpr std::int32_t leaves_per_input_poll = 50000;
inline constexpr std::int32_t capture_nodes_per_input_poll = 100000;
inline constexpr std::int32_t capture_nodes_per_clock_check = 1024;
// A fixed move time stops the search this long before it is up, so that the answer still
// reaches the client in time; short move times keep half of theirs.
inline constexpr std::int64_t fixed_time_margin_ms = 50;

struct T_search_clock {
    std::int64_t start_ms;           // when the "go" line was read
    std::int64_t iteration_start_ms;
    std::int64_t deadline_ms;        // a move time's or a capped clock's end, less the margin; 0: none
    std::int64_t hard_limit_ms;      // how long one iteration may run; not applied unless above 0
    u64 node_limit;                  // 0: none
    std::int32_t countdown;          // capture-search nodes until the next look at the clock
    std::int32_t capture_nodes;      // capture-search nodes since the last look at the input
};

// What a "go ponder" search holds back while its clock is off (ponder.cpp).
struct T_ponder {
    bool pondering;              // "ponderhit" or "stop" not read yet: no bestmove before either
    bool budget_given;
    std::int64_t budget_ms;
    int iteration_limit;         // the ordinary search's
    std::int64_t deadline_ms;    // the clock's, parked
    std::int64_t hard_limit_ms;
};

// ---- Search state and key histories --------------------------------------------
inline constexpr int input_line_size = 65536;
inline constexpr int game_keys_size = 1000;
inline constexpr int key_history_size = 120;

struct T_search_state {
    std::int32_t poll_count;  // leaves since the last look at the input
    std::int32_t iteration_depth;
    bool stop_search;
    u64 nodes;                // this iteration's nodes
    u64 nodes_before;         // the nodes of this search's finished iterations
    char input_line[input_line_size];
    std::int32_t best_from;
    std::int32_t best_to;
    bool null_move_enabled;
    bool infinite;            // "go infinite": only "stop" (or the end of the input) ends it
    bool stop_ordered;        // "stop" or "quit" was read during this search
    std::int32_t root_line;   // which line of a multi-line search the root is looking for (1: the best)
    bool root_move_finished;  // the last root search finished at least one move
    bool limited_strength;    // playing at a strength level: only the line it plays is reported
    std::int32_t root_material;  // the root position's, for the reports' chances of a win, draw, loss
    T_search_clock clock;
    T_ponder ponder;
};

extern T_search_state search_state;
extern u64 game_keys[game_keys_size];
extern std::int32_t game_length;
extern u64 key_history[key_history_size];

// Entry i becomes -i, so entries that hold no position never compare equal.
void fill_key_list(u64* keys, int size);

bool is_repetition(int ply);

// Milliseconds on a monotonic clock.
std::int64_t now_ms();

// The time one move may take, from the side to move's clock or the fixed move time (with
// both, the clock's, or the move time when shorter: the move time's own deadline comes on
// top), and how long the search may run before it is stopped: one iteration 50 budgets,
// or, with an increment or a number of moves to go, the whole search that long after the
// "go" (a deadline, as a move time's). The Move Overhead option is held back from the
// clock and the move time first.
struct T_time_budget {
    bool given;                 // false: no clock and no move time for the side to move
    std::int64_t ms;            // rounded down; the search compares whole milliseconds
    std::int64_t hard_limit_ms;
    bool deadline;              // the hard limit counts from the "go", not from each iteration
};

T_time_budget time_budget(const T_Bitboard& bitboard, const T_go_limits& limits);
// The number of iterations the search may run.
int iteration_limit(const T_time_budget& budget, const T_go_limits& limits);

// Test harnesses cap the depth of every search (iterations) and how long one iteration
// may run (milliseconds) with these; 0 means no cap.
extern int search_depth_cap;
extern std::int64_t search_time_cap_ms;

// Sets the clock for one search, and parks it when the search is over.
void start_search_clock(T_search_state& state, const T_go_limits& limits, const T_time_budget& budget);
void stop_search_clock(T_search_state& state);
std::int64_t search_elapsed_ms(const T_search_state& state);
// A look at the deadline and the node limit: sets stop_search when either is reached.
void check_clock(T_search_state& state);
// The capture search's rare look at the input and at the iteration's hard limit.
void capture_node_poll(T_search_state& state);

// Pondering (ponder.cpp). A ponder search without a depth deepens as "go infinite" would.
int ponder_iteration_limit(const T_time_budget& budget, const T_go_limits& limits);
// "go ponder": the deadline, the hard limit and the soft stop wait for "ponderhit".
void switch_clock_off(T_search_state& state, const T_time_budget& budget, int iteration_limit);
// "ponderhit": the clock on, counted from the "go ponder"; stops the search at once when
// the ordinary search would have ended by now. Nothing outside a ponder search.
void ponderhit(T_search_state& state);
// The reply the engine expects to its move: the line's second move when it is legal
// after the first, else 0. The position is left as it was.
u32 ponder_move(T_Bitboard& bitboard, const T_PV_line& line);

// Every capture-search node: the rare looks at the input and the clock, and whether the
// search is stopping.
inline bool capture_search_stopped(T_search_state& state) {
    if (++state.clock.capture_nodes > capture_nodes_per_input_poll) capture_node_poll(state);
    if (--state.clock.countdown < 0) check_clock(state);
    return state.stop_search;
}

// The leaf poll in front of the capture search.
std::int32_t horizon_step_white(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply);
std::int32_t horizon_step_black(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply);

// Nodes over elapsed milliseconds (at least 10), in whole numbers, saturated to 32 bits.
std::int32_t nodes_per_second(u64 nodes, std::int64_t elapsed_ms);

// ---- Searches ------------------------------------------------------------------
// `in_check` of the interior searches is whether the side to move's king is attacked,
// exactly: the parent's gives-check test on the same board. The move filter trusts it
// for legality, not only the extensions and reductions.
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

// Nodes of every iteration of every search since the program started (for the bench).
extern u64 nodes_searched_total;


// The most best lines one iteration finds and reports (the MultiPV option's maximum).
inline constexpr std::int32_t max_multipv = 32;

// ---- Strength levels (strength.cpp) ----------------------------------------------
// The levels a client may ask for, in Elo; the highest is what full strength measures.
inline constexpr std::int32_t strength_elo_lowest = 400;
inline constexpr std::int32_t strength_elo_highest = 1850;

// What one level searches: at most `depth` iterations and `nodes` nodes, `lines` best
// lines, and a random penalty of up to `penalty_cp` centipawns on each line's score; in
// `glance_permille` of its searches (none from 1000 up) it picks its move at a glance.
struct T_strength {
    std::int32_t depth;
    u64 nodes;
    std::int32_t lines;
    std::int32_t penalty_cp;
    std::int32_t glance_permille;
};

T_strength strength_level(std::int32_t elo);
// A fresh draw of the penalties for the search about to start.
void strength_new_search();
// Which of the lines (best first, scores for the side to move) the level plays.
int strength_choice(const T_strength& level, const T_PV_line* lines, const std::int32_t* scores, int count);
// For a search that the level's draw makes a glance: the index in `list` of the legal move
// it picks by the look of the board right after each move, blind to the replies; -1 for
// a search that thinks as usual (or a list with no legal move). Call after
// strength_new_search, on a position whose minor_square_sum is set.
int strength_glance(const T_strength& level, T_Bitboard& bitboard, const T_list_moves& list);

void Deepening(T_Bitboard& bitboard, const T_go_limits& limits);
