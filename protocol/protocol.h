// The UCI front end: the command loop and dispatcher, the FEN reader, the position
// and go commands, the search reports, and input polling during a search.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "movegen/movegen.h"
#include "search/search.h"

inline constexpr int line_buffer_size = 65536;  // a line holds at most 65,535 characters

extern char line_buffer[line_buffer_size];

// Reads one line (without its line feed, and without a carriage return right before
// it) into `line`. False at end of input, on a read error, and for a line longer than
// 65,535 characters.
bool read_line(char* line);

// Where commands are read from (standard input unless a test harness says otherwise).
extern int input_descriptor;
// Test harnesses that run the command loop in-process turn this off: "quit" then stops
// the running search and ends the command loop instead of the process.
extern bool quit_ends_process;
extern bool quit_requested;

// Starts reading commands afresh from `descriptor`, forgetting anything buffered.
void reset_input(int descriptor);

// Non-zero when a complete line, or the end of input, can be read without waiting.
std::int32_t input_waiting();

int command_loop(T_Bitboard& bitboard);
void dispatch_command(T_Bitboard& bitboard);
bool line_equals(const char* word);
bool line_begins_with(const char* word);

// The C library's decimal conversion, saturated to the 32-bit range.
std::int32_t text_to_int(const char* text);

// ---- Options ------------------------------------------------------------------
// One row per option (options.cpp): what "uci" lists, what "setoption" checks a value
// against, and the current value the engine reads.
enum T_option_type : int { option_spin, option_check, option_button };
// What a change does beyond storing the value; most rows are read where they are used.
enum T_option_action : int { action_none, action_resize_hash, action_clear_hash };

struct T_option {
    const char* name;
    T_option_type type;
    std::int32_t default_value, min, max;  // a check's are 0 and 1; a button has none
    std::int32_t value;                    // the current value (a check: 1 for true)
    T_option_action action;
};

enum : int {
    option_hash,
    option_multipv,
    option_show_wdl,
    option_clear_hash,
    option_chess960,
    option_ponder,
    option_move_overhead,
    option_limit_strength,
    option_elo,
    option_count
};

extern T_option options[option_count];
inline std::int32_t option_value(int id) { return options[id].value; }

// The "option name ..." lines of the "uci" reply, one per row.
void write_option_lines();
void setoption_command(const char* line);
// Every row back to its default (the table itself is left as it is).
void reset_options();

inline constexpr const char* start_position_text = "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ";

// The UCI_Chess960 option: castling is written and read as the king taking its own rook,
// and FEN castling fields name their rooks (X-FEN and Shredder-FEN). Off, both are exactly
// those of standard chess.
inline bool chess960() { return option_value(option_chess960) != 0; }

// Every move the engine writes or reads goes through this pair. The writer puts the four
// coordinate characters of m (castling as the option says) and a NUL into `text` and
// returns 4; a promotion's letter is the caller's. The reader answers the index of the
// list entry that the client's text names (e2e4, e7e8q; a promotion without its letter is
// the queen's; castling as e1g1, or also as e1h1 with UCI_Chess960 on), or -1.
int write_move_squares(char* text, u32 m);
int find_named_move(const T_list_moves& list, const char* text);

void read_fen(T_Bitboard& bitboard, const char* text);
void position_command(T_Bitboard& bitboard);
void replay_move(T_Bitboard& bitboard, const char* text);
// Reads a "go" line's limits (unknown words are skipped; a keyword without its value
// leaves that limit absent) and, in go_command, searches with them.
void read_go_limits(const char* text, T_go_limits& limits);
void go_command(T_Bitboard& bitboard);

// The bench (the fixed positions to `depth_text` plies, or the default depth when null):
// one line per position, then the node total and the speed. 0, or 2 for a bad depth.
int bench_command(const char* depth_text);
extern const char* const bench_positions[];
extern const int bench_position_count;

// The search's reports. Every line with a principal variation also says how long the
// search has run since its "go" and how many nodes it has counted since then.
void report_currmove(const T_list_moves& list, int i, int number, int depth);
// The root's best line so far, written when it changes; with several lines wanted, only
// the iterations' whole sets are written.
void report_best_line(const T_search_state& state, std::int32_t score, const T_PV_line& line, bool white_root);
// A finished iteration's line `line_number` (1: the best) and its score for the side to
// move, at the depth it was found.
void report_iteration(const T_search_state& state, std::int32_t depth, std::int32_t score, const T_PV_line& line,
                      int line_number);
// What a search stopped inside an iteration, before one root move was done, did since
// its last report: no line and no score, only the count of nodes and the time.
void report_search_progress(const T_search_state& state);
// With a ponder move (not 0), " ponder" and the move follow.
void report_bestmove(std::int32_t from, std::int32_t to, u32 first_move, u32 ponder);

// Reads a waiting line, if any: "stop" and "quit" set state.stop_search; "isready" is
// answered at once and the search goes on; any other line is consumed and dropped. The
// end of the input stops an infinite search, which nothing else could end.
void poll_input(T_search_state& state);

// After an infinite or ponder search has finished its deepening: blocks on the input
// until "stop" or "quit" (answering "isready" meanwhile), "ponderhit" for a ponder search
// that is not infinite, or the end of the input. Returns at once for any other search,
// and when the search already read its "stop".
void wait_for_stop(T_search_state& state);
