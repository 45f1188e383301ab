// What the engine answers to malformed or hostile input, all in one table and all through
// the real binary. Every session ends with "isready": whatever came before, the engine
// must still be there to answer it.
//
// Search progress ("info" lines, and the empty lines the root writes while its best
// score holds) depends on timing, so it is dropped before comparing; everything else,
// warnings and the "bestmove" line included, must match byte for byte. Positions that
// are searched leave the side to move a single legal move, so "bestmove" is certain.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/engine.h"
#include "support/transcripts.h"

namespace {

// Drops the lines between a search's first "info" line and its "bestmove" that are
// "info" lines or empty; an "info string" line is a message, not progress, and stays.
std::string without_search_progress(const std::string& output) {
    std::string kept;
    bool searching = false;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(at, end - at);
        at = end;
        if (line.rfind("info ", 0) == 0 && line.rfind("info string ", 0) != 0) {
            searching = true;
            continue;
        }
        if (searching && line == "\n") continue;
        if (line.rfind("bestmove ", 0) == 0) searching = false;
        kept += line;
    }
    return kept;
}

struct T_bad_input {
    const char* name;
    std::string input;
    std::string expected;  // before the final "readyok "
};

void PrintTo(const T_bad_input& c, std::ostream* out) { *out << c.name; }

// White: Kh1; Black: Kh8 and an unguarded rook on g2. White's only legal move is h1g2.
const std::string one_move_fen = "7k/8/8/8/8/8/6r1/7K";

const std::string warning = "WARNING ! moves error\n";
const std::string unknown = "WARNING ! Unknown command\n";
const std::string chess960_unchanged = "info string UCI_Chess960 takes true or false, not 'maybe'\n";

std::string knight_shuffles(int cycles) {
    std::string moves;
    for (int i = 0; i < cycles; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    return moves;
}

const T_bad_input bad_inputs[] = {
    // FEN text that ends early or says too much.
    {"fen_tag_alone_leaves_an_empty_board", "position fen \ngo depth 1\n", "bestmove 0000\n"},
    {"fen_ending_after_the_side_letter", "position fen " + one_move_fen + " w\ngo depth 1\n", "bestmove h1g2\n"},
    {"ninth_rank_is_dropped", "position fen " + one_move_fen + "/QQQQQQQQ w - - 0 1\ngo depth 1\n", "bestmove h1g2\n"},
    {"ninth_file_on_rank_8_is_dropped", "position fen 7kQ/8/8/8/8/8/6r1/7K w - - 0 1\ngo depth 1\n", "bestmove h1g2\n"},
    // Rank 1 runs on into rank 2: the white queen replaces the black rook on g2, which
    // leaves Black (Kh8) the single move h8h7.
    {"later_letter_replaces_the_piece_on_its_square", "position fen 7k/8/8/8/8/8/6r1/7K6Q b - - 0 1\ngo depth 1\n",
     "bestmove h8h7\n"},
    // Positions the search must refuse.
    {"kingless_position", "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1\ngo depth 1\n", "bestmove 0000\n"},
    {"side_not_to_move_in_check", "position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1\ngo depth 1\n", "bestmove 0000\n"},
    {"go_before_uci", "go\n", "bestmove 0000\n"},
    {"go_before_position", "uci\ngo depth 1\n", uci_reply + "bestmove 0000\n"},
    {"go_before_uci_then_a_real_position", "go\nposition fen " + one_move_fen + " w - - 0 1\ngo depth 1\n",
     "bestmove 0000\nbestmove h1g2\n"},
    // Impossible but searchable positions.
    {"pawns_on_their_last_and_first_ranks", "position fen P6k/8/8/8/8/8/6r1/p6K w - - 0 1\ngo depth 1\n",
     "bestmove h1g2\n"},
    // Rights without the pieces: e1c1 has no rook on a1 and e8g8 none on h8; the other two
    // castlings are real, so each side moves once.
    {"castling_rights_without_their_rook",
     "position fen r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1 moves e1c1 e1g1 e8g8 e8c8\n", warning + warning},
    {"en_passant_target_with_no_pawn_behind", "position fen 4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1 moves e5d6\n", warning},
    {"en_passant_target_unreadable", "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1 moves e5d6\n", warning},
    // "go" limits without values, and values past 32 bits.
    {"go_depth_without_value", "position fen " + one_move_fen + " w - - 0 1\ngo depth\n", "bestmove h1g2\n"},
    {"go_wtime_without_value", "position fen " + one_move_fen + " w - - 0 1\ngo wtime\n", "bestmove h1g2\n"},
    // Saturated to the largest depth; the mate in one ends the deepening at once.
    {"go_depth_beyond_32_bits", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 99999999999999999999\n",
     "bestmove a1a8\n"},
    {"hash_value_below_32_bits", "uci\nsetoption name Hash value -99999999999999999999\n", uci_reply},
    // Move tokens.
    {"more_than_999_move_tokens", "position startpos moves " + knight_shuffles(300) + "e2e4 e7e5\n", ""},
    {"short_final_token", "position startpos moves e2e4 e7\n", warning},
    {"promotion_letter_on_an_ordinary_move", "position startpos moves e2e4n e2e4 e7e5\n", warning},
    {"unknown_promotion_letter", "position fen 7k/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8x e7e8q\n", warning},
    // Were i8 read as h7, Black would play h7h6 here and the second h7h6 would fail.
    {"unreadable_coordinates", "position startpos moves e2e4 i8h6 h7h6\n", warning},
    // e1d2 walks into the rook's fire and is played; Black then answers e8d8.
    {"illegal_but_pseudo_legal_move", "position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1d2 e8d8\n", ""},
    // Chess960: an option value that is neither true nor false changes nothing and says so;
    // rights without their pieces are dropped, and a position without kings is refused.
    {"chess960_value_maybe_leaves_standard_notation",
     "setoption name UCI_Chess960 value maybe\nposition fen 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves e1a1\n",
     chess960_unchanged + warning},
    {"chess960_value_maybe_leaves_it_on",
     "setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value maybe\nposition fen 4k3/8/8/8/8/8/8/R3K3 "
     "w Q - 0 1 moves e1a1\n",
     chess960_unchanged},
    {"chess960_rights_without_their_pieces",
     "setoption name UCI_Chess960 value true\nposition fen " + one_move_fen + " w ABCDEFGHKQabcdefghkq - 0 1\ngo depth 1\n",
     "bestmove h1g2\n"},
    {"chess960_kingless_position_with_rights",
     "setoption name UCI_Chess960 value true\nposition fen r6r/8/8/8/8/8/8/R6R w HAha - 0 1 moves a1a2\ngo depth 1\n",
     "bestmove 0000\n"},
    // Lines that are no command.
    {"blank_line", "   \n", unknown},
    {"empty_line", "\n", unknown},
    {"nul_ends_the_command_text", std::string("isready\0junk\n", 13), "readyok \n"},
    {"nul_inside_a_word", std::string("isre\0ady\n", 9), unknown},
    {"carriage_return_inside_a_line", "isready\rjunk\n", unknown},
    {"only_one_carriage_return_is_dropped", "isready\r\r\n", unknown},
};

class BadInput : public testing::TestWithParam<T_bad_input> {};

TEST_P(BadInput, AnswersAsDocumentedAndStaysReady) {
    const T_bad_input& c = GetParam();
    const auto result = run_engine(c.input + "isready\n");
    EXPECT_EQ(without_search_progress(result.output), c.expected + "readyok \n") << "raw output:\n" << result.output;
    EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(bad_inputs),
                         [](const testing::TestParamInfo<T_bad_input>& info) { return std::string(info.param.name); });

}  // namespace
