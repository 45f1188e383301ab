// Helpers shared by the tests: set up a position the way the engine does, and run the
// real engine binary on a scripted session.
#pragma once

#include <string>

#include "board/board.h"

// Keys and evaluation parameters ready, as after "uci" and "isready" (once per process).
void prepare_engine_tables();

// A position from FEN fields (without the "fen " tag), with its key computed.
T_Bitboard position_from_fen(const std::string& fen);

struct T_session_result {
    std::string output;
    int exit_status;  // -1 when the process did not exit normally
};

// Runs build/morvane with `input` on its standard input and collects its standard output.
T_session_result run_engine(const std::string& input);
