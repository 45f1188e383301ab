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

void go_command(T_Bitboard& b) {
    std::memcpy(go_buffer, line_buffer, sizeof go_buffer);
    char* p = go_buffer;
    next_token(p);

    std::int32_t depth = -1;
    bool infinite = false;
    double wtime = -1.0, btime = -1.0, movetime = -1.0;
    // A keyword standing last, without its value, leaves that limit absent.
    while (const char* token = next_token(p)) {
        if (token_equals(token, "infinite")) {
            infinite = true;
            continue;
        }
        const bool takes_value = token_equals(token, "depth") || token_equals(token, "wtime") ||
                                 token_equals(token, "btime") || token_equals(token, "movetime") ||
                                 token_equals(token, "winc") || token_equals(token, "binc") ||
                                 token_equals(token, "movestogo");
        if (!takes_value) continue;
        const char* value = next_token(p);
        if (!value) break;
        const std::int32_t number = text_to_int(value);
        if (token_equals(token, "depth")) depth = number;
        if (token_equals(token, "wtime")) wtime = number / 1000.0;
        if (token_equals(token, "btime")) btime = number / 1000.0;
        if (token_equals(token, "movetime")) movetime = number / 1000.0;
    }

    prepare_search();
    // A position without both kings, or with the side not to move in check, cannot be
    // searched without capturing a king.
    if (!position_searchable(b)) {
        if (infinite) {
            search_state.stop_ordered = false;
            wait_for_stop(search_state);
        }
        std::fputs("bestmove 0000\n", stdout);
        return;
    }
    Deepening(b, depth, infinite, wtime, btime, movetime);
}
