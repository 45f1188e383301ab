// The command loop and the dispatcher.
//
// command        reply                                         during a search
// -------------  --------------------------------------------  ----------------------------
// uci            id name, id author, the options, "uciok "       lost
// setoption ...  none, or one "info string" line for a bad value    lost
// isready        "readyok "                                      the same, at once; search goes on
// position ...   none, or "WARNING ! moves error" per bad move   lost
// go...          info lines, then "bestmove "                     lost
// quit           none; exit status 1                             ends the process at once
// stop           none                                            ends the search
// ponderhit      none                                            a "go ponder" goes on as
//                                                                 an ordinary search
// ucinewgame, debug ...: ignored                                 lost
// anything else  "WARNING ! Unknown command"                     lost
//
// Commands run to completion one at a time; the search itself polls the input (see
// input.cpp). A finished "go infinite" keeps reading as during a search until "stop", a
// finished "go ponder" until "ponderhit" or "stop".
#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"
#include "protocol/protocol.h"

namespace {

void uci_command() {
    std::fputs("id name Morvane\n", stdout);
    std::fputs("id author Plenoxa\n", stdout);
    write_option_lines();
    init_hash_keys();
    hash_create_default();
    hash_clear();
    options[option_hash].value = options[option_hash].default_value;
    std::fputs("uciok \n", stdout);
}

void quit_command() {
    hash_release();
    if (quit_ends_process) std::exit(1);
    quit_requested = true;
}

}  // namespace

void dispatch_command(T_Bitboard& bitboard) {
    if (line_equals("uci")) {
        uci_command();
    } else if (line_begins_with("setoption ")) {
        setoption_command(line_buffer);
    } else if (line_equals("isready")) {
        init_evaluation();
        std::fputs("readyok \n", stdout);
    } else if (line_begins_with("position ")) {
        position_command(bitboard);
    } else if (line_begins_with("go")) {
        go_command(bitboard);
    } else if (line_equals("quit")) {
        quit_command();
    } else if (line_equals("ucinewgame") || line_begins_with("debug ") || line_equals("ponderhit") ||
               line_equals("stop")) {
        // Accepted and ignored.
    } else {
        std::fputs("WARNING ! Unknown command\n", stdout);
    }
}

int command_loop(T_Bitboard& bitboard) {
    while (!quit_requested && read_line(line_buffer)) dispatch_command(bitboard);
    return quit_requested ? 1 : 0;
}
