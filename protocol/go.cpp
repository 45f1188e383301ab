// The "go" command: read the limits and hand them to the search.
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "protocol/protocol.h"

namespace {

char go_buffer[line_buffer_size];

bool token_equals(const char* token, const char* keyword) { return std::strcmp(token, keyword) == 0; }

// Blanks are the only separators; runs of blanks count as one.
char* next_token(char*& p) {
    while (*p == ' ') ++p;
    if (!*p) return nullptr;
    char* token = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
    return token;
}

// A search needs the key tables and the transposition table; an interface that sends
// "go" without "uci" (or "isready") gets them prepared silently.
void prepare_search() {
    if (!hash_table) {
        init_hash_keys();
        hash_create_default();
        hash_clear();
    }
    if (piece_value[king] == 0) init_evaluation();
}

}  // namespace

namespace {

// The words of a "go" line, and whether a value follows each.
struct T_go_keyword {
    const char* word;
    bool takes_value;
};

constexpr T_go_keyword go_keywords[] = {
    {"searchmoves", false}, {"ponder", false}, {"infinite", false}, {"wtime", true},    {"btime", true},
    {"winc", true},         {"binc", true},    {"movestogo", true}, {"depth", true},    {"nodes", true},
    {"mate", true},         {"movetime", true},
};

// The keyword `token` is, or null.
const T_go_keyword* find_go_keyword(const char* token) {
    for (const T_go_keyword& keyword : go_keywords)
        if (token_equals(token, keyword.word)) return &keyword;
    return nullptr;
}

// Words too long to be a move are kept cut short, so that they match no move.
void add_searchmove(const char* token, T_go_limits& limits) {
    if (limits.searchmoves_count == max_searchmoves) return;
    char* const text = limits.searchmoves[limits.searchmoves_count++];
    std::strncpy(text, token, searchmove_text_size - 1);
    text[searchmove_text_size - 1] = '\0';
}

}  // namespace

void read_go_limits(const char* text, T_go_limits& limits) {
    limits = T_go_limits{};
    std::strncpy(go_buffer, text, sizeof go_buffer - 1);
    go_buffer[sizeof go_buffer - 1] = '\0';
    char* p = go_buffer;
    next_token(p);

    // A keyword standing last, without its value, leaves that limit absent. The moves
    // after "searchmoves" run to the end of the line or to the next keyword.
    bool in_searchmoves = false;
    while (const char* token = next_token(p)) {
        const T_go_keyword* keyword = find_go_keyword(token);
        if (in_searchmoves && !keyword) {
            add_searchmove(token, limits);
            continue;
        }
        in_searchmoves = token_equals(token, "searchmoves");
        if (token_equals(token, "infinite")) limits.infinite = true;
        if (token_equals(token, "ponder")) limits.ponder = true;
        if (!keyword || !keyword->takes_value) continue;
        const char* value = next_token(p);
        if (!value) break;
        const std::int32_t number = text_to_int(value);
        if (token_equals(token, "depth")) {
            limits.depth_given = true;
            limits.depth = number;
        } else if (token_equals(token, "wtime")) {
            limits.wtime_given = true;
            limits.wtime_ms = number;
        } else if (token_equals(token, "btime")) {
            limits.btime_given = true;
            limits.btime_ms = number;
        } else if (token_equals(token, "movetime")) {
            limits.movetime_given = true;
            limits.movetime_ms = number;
        }
        // A count of nodes or moves below 1 asks for nothing, and so does an increment
        // below 1 ms.
        if (token_equals(token, "winc")) limits.winc_ms = number > 0 ? number : 0;
        if (token_equals(token, "binc")) limits.binc_ms = number > 0 ? number : 0;
        if (token_equals(token, "movestogo")) limits.movestogo = number > 0 ? number : 0;
        if (token_equals(token, "nodes")) limits.nodes = number > 0 ? static_cast<u64>(number) : 0;
        if (token_equals(token, "mate")) limits.mate = number > 0 ? number : 0;
    }
}

void go_command(T_Bitboard& b) {
    // The reports' time counts from here, as the client does.
    const std::int64_t received_ms = now_ms();
    T_go_limits limits;
    read_go_limits(line_buffer, limits);
    limits.received_ms = received_ms;

    prepare_search();
    // A position without both kings, or with the side not to move in check, cannot be
    // searched without capturing a king.
    if (!position_searchable(b)) {
        // Nothing to search, so nothing for a "ponderhit" to switch on but the wait's end.
        search_state.infinite = limits.infinite;
        search_state.ponder = T_ponder{limits.ponder, false, 0, max_iterations, 0, 0};
        search_state.stop_ordered = false;
        wait_for_stop(search_state);
        search_state.infinite = search_state.ponder.pondering = false;
        std::fputs("bestmove 0000\n", stdout);
        return;
    }
    Deepening(b, limits);
}
