// The options: one row each, owning everything about the option. "uci" lists the rows,
// "setoption" finds a row by its whole name (clients differ in the case they write
// names in) and checks the value against it, and the engine reads the current value
// from the row.
//
// Values: a spin takes a whole number (one out of range is clamped), a check "true" or
// "false"; a value of the wrong kind changes nothing and is answered with one
// "info string" line. A button acts whatever value comes with it. Unknown names are
// ignored without a word, as clients probe for options an engine may not have. Hash is
// the one row with a reading of its own: the C library's conversion, -1 changing nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/protocol.h"

T_option options[option_count] = {
    // name          type           default min max           value  action
    {"Hash", option_spin, 1, 1, 1024, 1, action_resize_hash},  // megabytes of transposition table
    {"MultiPV", option_spin, 1, 1, max_multipv, 1, action_none},
    // Every score reported also as the chances of a win, a draw and a loss (" wdl W D L").
    {"UCI_ShowWDL", option_check, 0, 0, 1, 0, action_none},
    {"Clear Hash", option_button, 0, 0, 0, 0, action_clear_hash},
    {"UCI_Chess960", option_check, 0, 0, 1, 0, action_none},  // Chess960 castling notation and FEN fields
    // Clients set it while pondering is on: "bestmove" then names the reply it expects.
    {"Ponder", option_check, 0, 0, 1, 0, action_none},
    // Milliseconds of every clock kept for the way to the opponent (see the search clock).
    {"Move Overhead", option_spin, 0, 0, 5000, 0, action_none},
    // Play at a level (off: full strength), and which level, in Elo; read at each "go".
    {"UCI_LimitStrength", option_check, 0, 0, 1, 0, action_none},
    {"UCI_Elo", option_spin, 1500, strength_elo_lowest, strength_elo_highest, 1500, action_none},
};

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text_any_case(const char* text, std::size_t length, const char* word) {
    if (std::strlen(word) != length) return false;
    for (std::size_t k = 0; k < length; ++k)
        if (lower(text[k]) != lower(word[k])) return false;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A spin's value: an optional sign and digits, blanks around them allowed, nothing else.
bool read_whole_number(const char* text, std::int32_t& number) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    while (is_blank(*p)) ++p;
    if (*p) return false;
    number = text_to_int(text);
    return true;
}

bool read_check_value(const char* text, std::int32_t& value) {
    while (is_blank(*text)) ++text;
    std::size_t length = std::strlen(text);
    while (length > 0 && is_blank(text[length - 1])) --length;
    if (same_text_any_case(text, length, "true")) value = 1;
    else if (same_text_any_case(text, length, "false")) value = 0;
    else return false;
    return true;
}

// One line, never longer than a client's own value allows for.
void report_bad_value(const T_option& o, const char* value) {
    const int shown = static_cast<int>(std::min<std::size_t>(std::strlen(value), 40));
    if (o.type == option_spin)
        std::printf("info string %s takes a whole number from %d to %d, not '%.*s'\n", o.name, o.min, o.max, shown,
                    value);
    else
        std::printf("info string %s takes true or false, not '%.*s'\n", o.name, shown, value);
}

void act(T_option& o) {
    switch (o.action) {
    case action_resize_hash:
        hash_resize(o.value);
        // Natively a resize without a table ends the engine; the WebAssembly build answers
        // it and keeps going without one.
        if (hash_table) hash_clear();
        break;
    case action_clear_hash:
        if (hash_table) hash_clear();
        break;
    case action_none:
        break;
    }
}

void set_option(T_option& o, const char* value) {
    std::int32_t number = 0;
    if (o.type == option_button) return act(o);
    if (o.action == action_resize_hash) {
        // The table's size keeps its reading of old: whatever the conversion makes of
        // the text, -1 alone meaning "leave it".
        if (!value) return;
        number = text_to_int(value);
        if (number == -1) return;
        o.value = std::clamp(number, o.min, o.max);
        return act(o);
    }
    const bool read = value && (o.type == option_spin ? read_whole_number(value, number) : read_check_value(value, number));
    if (!read) return report_bad_value(o, value ? value : "");
    o.value = std::clamp(number, o.min, o.max);
    act(o);
}

}  // namespace

void write_option_lines() {
    for (const T_option& o : options) {
        if (o.type == option_spin)
            std::printf("option name %s type spin default %d min %d max %d\n", o.name, o.default_value, o.min, o.max);
        else if (o.type == option_check)
            std::printf("option name %s type check default %s\n", o.name, o.default_value ? "true" : "false");
        else
            std::printf("option name %s type button\n", o.name);
    }
}

void reset_options() {
    for (T_option& o : options) o.value = o.default_value;
}

// "setoption name <name> [value <value>]": the name runs to " value " or to the end of
// the line, blanks at its end not counted.
void setoption_command(const char* line) {
    const char* name = std::strstr(line, "name ");
    if (!name) return;
    name += std::strlen("name ");
    while (is_blank(*name)) ++name;
    const char* value = std::strstr(name, " value ");
    std::size_t length = value ? static_cast<std::size_t>(value - name) : std::strlen(name);
    if (value) {
        value += std::strlen(" value ");
    } else if (length >= 6 && std::strcmp(name + length - 6, " value") == 0) {
        // "value" with nothing after it: a value, and an empty one.
        length -= 6;
        value = name + length + 6;
    }
    while (length > 0 && is_blank(name[length - 1])) --length;
    for (T_option& o : options)
        if (same_text_any_case(name, length, o.name)) return set_option(o, value);
}
