// The readers alone: every line of the input goes straight to the function that reads it,
// and nothing is ever searched, so one input takes microseconds and the fuzzer reaches
// millions of them. The input has the command loop's form, so the two targets share the
// seed corpus and the dictionary.
//
//   position ...   position_command: the FEN reader, the move list replayed move by move
//                  with the generator and make-move, the game's key list
//   go ...         read_go_limits, then the budget, iteration limit and clock settings a
//                  search would take from those limits
//   setoption ...  the dispatcher, which serves it from the option table
//   any other      read_fen of that text, as if it followed "position fen "
//
// After each line the records it wrote must keep their invariants: the position record
// sound (record_faults), the game's key list, the go limits and the options within their
// bounds. A breach traps, so the fuzzer keeps the input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/protocol.h"
#include "support/flip.h"

namespace {

T_Bitboard bitboard;
T_go_limits limits;
T_search_state state;
char fen_text[line_buffer_size];

void check_record() {
    if (!record_faults(bitboard).empty()) __builtin_trap();
}

// The game's key list keeps its bounds however long the move list.
void check_game() {
    if (game_length < 0 || game_length >= game_keys_size) __builtin_trap();
}

// The option table keeps every value within its bounds, and a table to search with.
void check_options() {
    if (!hash_table || multipv_lines < 1 || multipv_lines > max_multipv) __builtin_trap();
}

void check_limits() {
    if (limits.searchmoves_count < 0 || limits.searchmoves_count > max_searchmoves) __builtin_trap();
    for (int i = 0; i < limits.searchmoves_count; ++i)
        if (!std::memchr(limits.searchmoves[i], '\0', searchmove_text_size)) __builtin_trap();
}

void read_one_line() {
    if (line_begins_with("position ")) {
        position_command(bitboard);
        check_record();
        check_game();
    } else if (line_begins_with("go")) {
        read_go_limits(line_buffer, limits);
        check_limits();
        const double budget = time_budget(bitboard, limits.wtime, limits.btime, limits.movetime);
        iteration_limit(budget, limits);
        start_search_clock(state, limits, budget);
        stop_search_clock(state);
    } else if (line_begins_with("setoption ")) {
        dispatch_command(bitboard);
        check_options();
    } else {
        std::memcpy(fen_text, "fen ", 4);
        std::strcpy(fen_text + 4, line_buffer);
        read_fen(bitboard, fen_text);
        check_record();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' warnings ("moves error") go nowhere.
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, 1);
    close(null_output);
    // "Clear Hash" and "Hash" work on a table, and a megabyte cleared on every such line
    // would cost more than all the reading: the limit 0 makes every resized table a
    // single slot (nothing is searched, so nothing needs more).
    hash_megabytes_limit = 0;
    init_hash_keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // "quit" is not read here, but a Hash line with no table ends the process on purpose.
    if (!hash_table) {
        hash_create_default();
        hash_clear();
    }
    // Each input is a session of its own.
    read_fen(bitboard, start_position_text);
    game_length = 0;
    multipv_lines = 1;
    chess960 = false;
    // Lines as read_line gives them: without the line feed and a carriage return before it,
    // at most line_buffer_size - 1 characters (the fuzzer's inputs are shorter).
    const char* p = reinterpret_cast<const char*>(data);
    const char* const end = p + size;
    while (p < end) {
        const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!line_end) line_end = end;
        std::size_t length = static_cast<std::size_t>(line_end - p);
        if (length > 0 && p[length - 1] == '\r') --length;
        if (length >= line_buffer_size - 4) length = line_buffer_size - 5;
        std::memcpy(line_buffer, p, length);
        line_buffer[length] = '\0';
        read_one_line();
        p = line_end + 1;
    }
    return 0;
}
