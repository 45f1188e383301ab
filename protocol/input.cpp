// Standard input for the single-threaded engine, and what the search does with a line it
// reads while it runs. The program keeps its own buffer and reads the descriptor
// directly, so nothing waits unseen in a library buffer: the poll during a search sees a
// "stop" even when it arrived in the same read as its "go". When to poll is the search
// clock's business (search/clock.cpp).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "protocol/platform.h"
#include "protocol/protocol.h"

int input_descriptor = 0;
bool quit_ends_process = true;
bool quit_requested = false;

namespace {

constexpr std::size_t max_line = line_buffer_size - 1;
// Room for one longest line, a carriage return and a line feed, and more to read into.
constexpr std::size_t buffer_capacity = 2 * line_buffer_size;

char buffer[buffer_capacity];
std::size_t begin = 0, end = 0;
bool input_ended = false;   // end of input or a read error
bool input_failed = false;  // an over-long line: the input cannot be trusted any more

std::size_t buffered() { return end - begin; }

const char* find_line_feed() { return static_cast<const char*>(std::memchr(buffer + begin, '\n', buffered())); }

// A line with no line feed yet that is already longer than any line can be.
bool too_long_pending() { return buffered() > max_line + 1; }

void read_more() {
    if (begin > 0) {
        std::memmove(buffer, buffer + begin, buffered());
        end -= begin;
        begin = 0;
    }
    const std::size_t got = platform_read(input_descriptor, buffer + end, buffer_capacity - end);
    if (got == 0) input_ended = true;
    end += got;
}

bool take_line(char* line, std::size_t length, std::size_t consumed) {
    begin += consumed;
    if (length > max_line) {
        input_failed = true;
        return false;
    }
    std::memcpy(line, buffer + begin - consumed, length);
    line[length] = '\0';
    return true;
}

bool line_ready() { return find_line_feed() || input_ended || input_failed || too_long_pending(); }

}  // namespace

void reset_input(int descriptor) {
    input_descriptor = descriptor;
    begin = end = 0;
    input_ended = input_failed = false;
    platform_input_reset();
    quit_requested = false;
}

bool read_line(char* line) {
    for (;;) {
        if (input_failed) return false;
        if (const char* feed = find_line_feed()) {
            std::size_t length = static_cast<std::size_t>(feed - (buffer + begin));
            const std::size_t consumed = length + 1;
            if (length > 0 && buffer[begin + length - 1] == '\r') --length;
            return take_line(line, length, consumed);
        }
        if (too_long_pending()) {
            input_failed = true;
            return false;
        }
        if (input_ended) return buffered() > 0 && take_line(line, buffered(), buffered());
        read_more();
    }
}

std::int32_t input_waiting() {
    if (line_ready()) return 1;
    if (!platform_input_pending(input_descriptor)) return 0;
    // Readable (or hung up): one read cannot block now. Answer yes only for a whole line.
    read_more();
    return line_ready() ? 1 : 0;
}

namespace {

// What a line read while a search runs (or while a finished infinite search waits for
// its "stop") does: "stop" and "quit" end the search, "isready" is answered at once and
// the search goes on, and anything else is dropped, as the protocol sends nothing else then.
void obey_search_line(T_search_state& state) {
    const char* line = state.input_line;
    if (std::strcmp(line, "quit") == 0) {
        if (quit_ends_process) {
            hash_release();
            std::exit(1);
        }
        quit_requested = true;
        state.stop_search = true;
        state.stop_ordered = true;
    } else if (std::strcmp(line, "stop") == 0) {
        state.stop_search = true;
        state.stop_ordered = true;
    } else if (std::strcmp(line, "isready") == 0) {
        std::fputs("readyok \n", stdout);
    } else if (std::strcmp(line, "ponderhit") == 0) {
        ponderhit(state);
    }
}

// Searches that only the client can end: "go infinite", and "go ponder" until "ponderhit".
bool waits_for_client(const T_search_state& state) { return state.infinite || state.ponder.pondering; }

}  // namespace

void poll_input(T_search_state& state) {
    // A client that stopped reading our output cannot send "stop" either.
    if (waits_for_client(state) && std::ferror(stdout)) state.stop_search = true;
    if (!input_waiting()) return;
    if (read_line(state.input_line)) return obey_search_line(state);
    state.input_line[0] = '\0';
    // The client is gone (its end of the input closed, or it stopped reading our output):
    // nobody will ever send the "stop" an infinite search waits for.
    if (waits_for_client(state)) state.stop_search = true;
}

void wait_for_stop(T_search_state& state) {
    while (!state.stop_ordered && waits_for_client(state)) {
        // The end of the input ends the wait as "stop" would: nobody is left to send one.
        if (!read_line(state.input_line)) return;
        obey_search_line(state);
    }
}
