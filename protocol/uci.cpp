// The command loop and the dispatcher.
//
// command        reply                                         during a search
// -------------  --------------------------------------------  ----------------------------
// uci            id name, id author, the options, "uciok "       lost
// setoption ...  none; see the option table below                lost
// isready        "readyok "                                      the same, at once; search goes on
// position ...   none, or "WARNING ! moves error" per bad move   lost
// go...          info lines, then "bestmove "                     lost
// quit           none; exit status 1                             ends the process at once
// stop           none                                            ends the search
// ucinewgame, debug ..., ponderhit: ignored                      lost
// anything else  "WARNING ! Unknown command"                     lost
//
// Commands run to completion one at a time; the search itself polls the input (see
// input.cpp). A finished "go infinite" keeps reading as during a search until "stop".
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "protocol/protocol.h"

char line_buffer[line_buffer_size];
bool chess960 = false;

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

// The options: what "uci" lists and "setoption" serves, one row each.
enum : int { option_hash, option_multipv, option_clear_hash, option_chess960 };

struct T_option {
    const char* name;
    const char* type;  // "spin" (a number within bounds), "button" (an action) or "check" (on/off)
    std::int32_t default_value, min, max;
};

constexpr T_option options[] = {
    {"Hash", "spin", 1, 1, 1024},  // megabytes of transposition table
    {"MultiPV", "spin", 1, 1, max_multipv},
    {"Clear Hash", "button", 0, 0, 0},
    {"UCI_Chess960", "check", 0, 0, 1},  // Chess960 castling notation and FEN castling fields
};
constexpr int option_count = sizeof options / sizeof options[0];

void uci_command() {
    std::fputs("id name Morvane\n", stdout);
    std::fputs("id author Plenoxa\n", stdout);
    for (const T_option& o : options) {
        if (std::strcmp(o.type, "spin") == 0)
            std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.default_value, o.min, o.max);
        else if (std::strcmp(o.type, "check") == 0)
            std::printf("option name %s type check default %s\n", o.name, o.default_value ? "true" : "false");
        else
            std::printf("option name %s type %s\n", o.name, o.type);
    }
    init_hash_keys();
    hash_create_default();
    hash_clear();
    std::fputs("uciok \n", stdout);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the option name stands at `text`, ending there or followed by " value";
// clients differ in the case they write names in.
bool names_option(const char* text, const char* name) {
    for (; *name; ++name, ++text)
        if (lower(*text) != lower(*name)) return false;
    return *text == '\0' || std::strncmp(text, " value", 6) == 0;
}

void set_option(int id, const char* value) {
    const T_option& o = options[id];
    switch (id) {
    case option_multipv:
        if (value) multipv_lines = std::clamp(text_to_int(value), o.min, o.max);
        break;
    case option_clear_hash:
        if (hash_table) hash_clear();
        break;
    case option_chess960:
        if (value && names_option(value, "true"))
            chess960 = true;
        else if (value && names_option(value, "false"))
            chess960 = false;
        else
            std::fputs("info string UCI_Chess960 takes true or false: unchanged\n", stdout);
        break;
    default:
        break;
    }
}

void setoption_command() {
    // Hash keeps the rule it has always had: "Hash value N" anywhere in the line.
    if (const char* found = std::strstr(line_buffer, "Hash value ")) {
        const std::int32_t megabytes = text_to_int(found + std::strlen("Hash value "));
        if (megabytes == -1) return;
        hash_resize(megabytes);
        hash_clear();
        return;
    }
    // The rest: "setoption name <name> [value <value>]". Unknown names are ignored.
    const char* name = std::strstr(line_buffer, "name ");
    if (!name) return;
    name += std::strlen("name ");
    const char* value = std::strstr(name, " value ");
    if (value) value += std::strlen(" value ");
    for (int id = 0; id < option_count; ++id)
        if (id != option_hash && names_option(name, options[id].name)) set_option(id, value);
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
