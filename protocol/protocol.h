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

inline constexpr const char* start_position_text = "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ";

void read_fen(T_Bitboard& bitboard, const char* text);
void position_command(T_Bitboard& bitboard);
void replay_move(T_Bitboard& bitboard, const char* text);
void go_command(T_Bitboard& bitboard);

void report_currmove(const T_list_moves& list, int i, int number, int depth);
void report_best_line(std::int32_t score, const T_PV_line& p_PV_best_point, std::int32_t depth, bool white_root,
                      u64 nodes);
void report_iteration(std::int32_t nps, std::int32_t depth, std::int32_t score, u64 nodes, const T_PV_line& line);
void report_bestmove(std::int32_t from, std::int32_t to, u32 first_move);

// Reads a waiting line and checks the iteration's hard time limit. "stop", "quit" and
// the limit set state.stop_search; "isready" is answered at once and the search goes
// on; any other line is consumed and dropped.
void poll_input(T_search_state& state);

// A fixed move time's deadline (milliseconds on the clock of now_ms; 0: none), checked
// by check_deadline every so many capture-search nodes once start_clock_checks set it.
void start_clock_checks(T_search_state& state, std::int64_t deadline_ms);
void check_deadline(T_search_state& state);

// After an infinite search has finished its deepening: blocks on the input until
// "stop" or "quit" (answering "isready" meanwhile) or the end of the input. Returns at
// once when the search already read its "stop".
void wait_for_stop(T_search_state& state);

std::int32_t horizon_step_white(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply);
std::int32_t horizon_step_black(T_search_state& state, T_Bitboard& bitboard, std::int32_t alpha, std::int32_t beta,
                                bool pv_node, int ply);
