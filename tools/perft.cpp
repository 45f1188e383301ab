// morvane-perft [--chess960] DEPTH [FEN fields...]: leaf counts per legal root move, then
// the total. --chess960 reads the FEN's castling field as Chess960 (X-FEN or Shredder-FEN)
// and writes castling as the king taking its rook, as the engine does with UCI_Chess960. Timing goes to standard error so that standard output can be compared.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eval/eval.h"
#include "protocol/processor.h"
#include "protocol/protocol.h"

// Walks the legal move tree of one position to a fixed depth and counts its leaves. main takes the
// option, the depth and the position from the command line, then plays each root move on a single
// board, hands the rest of the depth to the other side's perft function and takes the move back.
// Bad arguments or an unsearchable position end the run through usage before anything is counted.
extern const T_processor_check processor_check{"morvane-perft", compiled_instruction_set, nullptr};

namespace {

// The returned 2 becomes the exit status, since main returns it directly.
int usage(const char* message) {
    std::fprintf(stderr, "morvane-perft: %s (usage: morvane-perft [--chess960] DEPTH [FEN fields...])\n", message);
    return 2;
}

// Accepts only a whole number from 0 to 30: "5x" stops before the terminator and an empty string
// converts nothing. An out-of-range number saturates in strtol and fails the range test. On
// failure `depth` is left untouched.
bool parse_depth(const char* text, int& depth) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 30) return false;
    depth = static_cast<int>(value);
    return true;
}

void print_move(u32 m) {
    char text[5];
    write_move_squares(text, m);
    std::fputs(text, stdout);
    const int type = move_type(m);
    // The type's last digit picks the letter: 2 gives 'n', 5 gives 'q'.
    if (type >= move_promote_knight) std::printf("%c", "nbrq"[(type % 10) - 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 0;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--chess960") {
        options[option_chess960].value = 1;
        ++first;
    }
    if (argc <= first) return usage("no depth given");
    if (!parse_depth(argv[first], depth)) return usage("depth must be a whole number from 0 to 30");

    std::string fen = "fen ";
    if (argc == first + 1) {
        fen = start_position_text;
    } else {
        // The shell has split the FEN at its spaces, so the fields are joined again.
        for (int i = first + 1; i < argc; ++i) fen += std::string(argv[i]) + " ";
    }
    init_evaluation();
    init_hash_keys();
    T_Bitboard b{};
    read_fen(b, fen.c_str());
    if (!position_searchable(b))
        return usage("the position needs one king per side and the side not to move must not be in check");

    const auto start = std::chrono::steady_clock::now();
    T_list_moves list;
    generate_moves(b, list);
    // At depth 0 the position itself is the one leaf, and the loop below does not run.
    u64 total = depth == 0 ? 1 : 0;
    T_undo undo;
    for (int i = 0; depth > 0 && i < list.count; ++i) {
        const bool white = b.colour_move == 1;
        if (white)
            make_move_white(list, i, b, undo);
        else
            make_move_black(list, i, b, undo);
        // Generated moves may leave the mover's own king attacked; those are neither counted nor
        // printed, but still have to be unmade.
        if (!(white ? white_king_attacked(b) : black_king_attacked(b))) {
            const u64 nodes = depth == 1 ? 1 : white ? perft_black(b, depth - 1) : perft_white(b, depth - 1);
            total += nodes;
            print_move(list.moves[i]);
            std::printf(": %llu\n", static_cast<unsigned long long>(nodes));
        }
        if (white)
            unmake_move_white(b, list, i, undo);
        else
            unmake_move_black(b, list, i, undo);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    std::fprintf(stderr, "Time: %.3f s, %.0f nodes/second\n", seconds, seconds > 0 ? total / seconds : 0.0);
    return 0;
}
