// The command loop and the dispatcher.
//
// command        reply                                         during a search
// -------------  --------------------------------------------  ----------------------------
// uci            id name, id author, option Hash, "uciok "       lost
// setoption ...  none; "Hash value N" resizes and clears table   lost
// isready        "readyok " and an empty line                    the same, at once; search goes on
// position ...   none, or "WARNING ! moves error" per bad move   lost
// go...          info lines, then "bestmove "                     lost
// quit           none; exit status 1                             ends the process at once
// stop           none                                            ends the search
// ucinewgame, debug ..., ponderhit: ignored                      lost
// anything else  "WARNING ! Unknown command"                     lost
//
// Commands run to completion one at a time; the search itself polls the input (see
// input.cpp). A finished "go infinite" keeps reading as during a search until "stop".
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "protocol/protocol.h"

char line_buffer[line_buffer_size];

bool line_equals(const char* word) { return std::strcmp(line_buffer, word) == 0; }

bool line_begins_with(const char* word) { return std::strncmp(line_buffer, word, std::strlen(word)) == 0; }

std::int32_t text_to_int(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<std::int32_t>(value);
}

namespace {

void uci_command() {
    std::fputs("id name Morvane\n", stdout);
    std::fputs("id author Plenoxa\n", stdout);
    std::fputs("option name Hash type spin default 1 min 1 max 1024\n", stdout);
    init_hash_keys();
    hash_create_default();
    hash_clear();
    std::fputs("uciok \n", stdout);
}

void setoption_command() {
    const char* found = std::strstr(line_buffer, "Hash value ");
    if (!found) return;
    const std::int32_t megabytes = text_to_int(found + std::strlen("Hash value "));
    if (megabytes == -1) return;
    hash_resize(megabytes);
    hash_clear();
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
        setoption_command();
    } else if (line_equals("isready")) {
        init_evaluation();
        std::fputs("readyok \n\n", stdout);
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
