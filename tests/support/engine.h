// Helpers shared by the tests: set up a position the way the engine does, and run the
// real engine binary on a scripted session.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

// Keys and evaluation parameters ready, as after "uci" and "isready" (once per process).
void prepare_engine_tables();

// A position from FEN fields (without the "fen " tag), with its key computed; the castling
// field read as UCI_Chess960 reads it when `as_chess960` is set.
T_Bitboard position_from_fen(const std::string& fen, bool as_chess960 = false);

struct T_session_result {
    std::string output;
    int exit_status;  // -1 when the process did not exit normally
};

// Runs build/morvane with `input` on its standard input and collects its standard output.
T_session_result run_engine(const std::string& input);

// A time the engine promises is measured here, outside it, where a busy machine can delay
// an answer the engine gave in time. Such a delay comes and goes; the engine's own lateness
// comes back on every run. So a timing case is run up to this many times and holds when
// one run keeps the limit, and a failure shows the processor time the engine got beside
// the wall-clock time of each run.
inline constexpr int timing_runs = 3;

// Processor time (user and system) of the engine processes this one has waited for, in
// milliseconds, so far: the difference across run_engine is that run's share.
double waited_children_processor_ms();

// The legal moves of a position in the engine's notation (e7e8q; castling as the
// UCI_Chess960 option now says), from its own
// perft-checked generators.
std::vector<std::string> legal_move_texts(const std::string& fen);

// The real engine binary driven line by line over pipes, as a client drives it, with the
// arrival time of every output line taken here, outside the engine.
struct T_output_line {
    std::string text;
    double at_ms;  // since the session started
};

struct T_live_engine {
    int pid;
    int to_engine;    // write end of its standard input; -1 once closed
    int from_engine;  // read end of its standard output
    std::string partial;
    std::vector<T_output_line> lines;  // everything read so far
    std::size_t next;                  // lines before this one have been waited past
    double started_ms;
};

T_live_engine start_live_engine();
// Processor time the live engine has used so far, in milliseconds (-1 when unknown).
double live_engine_processor_ms(const T_live_engine& engine);
// Time the live engine has spent ready to run but waiting for a processor that other
// programs held, so far, in milliseconds (-1 when the system does not say): the part of
// a wall-clock time that is the machine's, not the engine's.
double live_engine_waiting_ms(const T_live_engine& engine);
double session_ms(const T_live_engine& engine);
// Writes the text as it stands (one or more lines, each with its line feed) in one write.
void send_text(T_live_engine& engine, const std::string& text);
// Reads until a line beginning with `prefix` arrives after those already waited past
// (true), or until `timeout_ms` passes or the output ends (false). Every line read lands
// in engine.lines.
bool wait_for_line(T_live_engine& engine, const std::string& prefix, double timeout_ms);
// Closes the engine's input, waits for it to end and returns its exit status (-1 when it
// did not end normally, or had to be killed after `timeout_ms`).
int finish_live_engine(T_live_engine& engine, double timeout_ms = 10000);
