// Whole-record copy and the field-by-field self-check the root search runs after
// making and unmaking every root move.
#include <cstdio>

#include "board/board.h"

// Copies a position and compares two of them field by field. Assignment is enough for the copy, as
// the record holds plain values and arrays and no pointers. The comparison alters neither record
// and returns nothing: each mismatch prints one line on standard output and the checks go on. It
// leaves out minor_square_sum and castling_setup, which make and unmake do not touch.
void copy_position(T_Bitboard& destination, const T_Bitboard& source) { destination = source; }

namespace {

void report(bool differs, const char* message) {
    if (differs) std::printf("%s\n", message);
}

// The index follows the message directly, so a name-table mismatch on e1 ends in "[k]4".
void report_indexed(bool differs, const char* message, int index) {
    if (differs) std::printf("%s%d\n", message, index);
}

}  // namespace

void check_position(const T_Bitboard& t, const T_Bitboard& b) {
    report(t.all_piece != b.all_piece, "white test_all_piece != bitboard->all_piece");
    report(t.all_white_piece != b.all_white_piece, "white test_all_white_piece != bitboard->all_white_piece");
    report(t.all_black_piece != b.all_black_piece, "white test_all_black_piece != bitboard->all_black_piece");
    report(t.colour_move != b.colour_move, "white test_colour_move != bitboard->colour_move");
    report(t.taking_passage_yes != b.taking_passage_yes,
           "white test_taking_passage_yes != bitboard->taking_passage_yes");
    // File and rank are compared even when the flag is off, so unmake must bring back leftover
    // values too.
    report(t.taking_passage_x != b.taking_passage_x, "white test_taking_passage_x != bitboard->taking_passage_x");
    report(t.taking_passage_y != b.taking_passage_y, "white test_taking_passage_y != bitboard->taking_passage_y");
    report(t.castling != b.castling, "white test_castling != bitboard->castling");
    report(t.hash_key != b.hash_key, "white test_hash_key !=  bitboard->hash_key");
    report(t.eval != b.eval, "white test_eval != bitboard->eval");
    // Starts at entry 0, which should stay empty, so a stray toggle under code 0 shows up as well.
    for (int n = 0; n < 7; ++n) {
        report_indexed(t.white_piece[n] != b.white_piece[n], "white test_white_piece[n] = bitboard->white_piece[n]", n);
        report_indexed(t.black_piece[n] != b.black_piece[n], "white test_black_piece[n] = bitboard->black_piece[n]", n);
    }
    for (int k = 0; k < 64; ++k) {
        report_indexed(t.white_name_from_coord[k] != b.white_name_from_coord[k],
                       "white test_white_name_from_coord[k] = bitboard->white_name_from_coord[k]", k);
        report_indexed(t.black_name_from_coord[k] != b.black_name_from_coord[k],
                       "white test_black_name_from_coord[k] = bitboard->black_name_from_coord[k]", k);
    }
}
