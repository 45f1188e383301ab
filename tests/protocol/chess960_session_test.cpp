// Castling through the real binary, both ways it is written: the king's two-square step
// for standard clients, the king taking its own rook with UCI_Chess960 on, in every
// place a move is written (currmove, pv, bestmove) or read (searchmoves).
#include <gtest/gtest.h>

#include <string>

#include "support/engine.h"

namespace {

// White mates at once by castling king side (the f1 rook checks, the g1 king takes g2 and
// f2 away); the rook's own step to f1 leaves g2 free.
const std::string mate_by_castling = "position fen 8/8/8/8/4ppp1/2N1pkp1/8/4K2R w K - 0 1\n";
const std::string chess960_on = "setoption name UCI_Chess960 value true\n";

TEST(Chess960Session, CastlingIsWrittenAsTheOptionSays) {
    const struct {
        const char* what;
        std::string input;
        const char* move;  // castling as the engine must write it
    } cases[] = {
        {"standard, mate by castling", mate_by_castling + "go depth 2\n", "e1g1"},
        {"Chess960, mate by castling", chess960_on + mate_by_castling + "go depth 2\n", "e1h1"},
        {"standard, searchmoves", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\ngo depth 1 searchmoves e1c1\n",
         "e1c1"},
        {"Chess960, searchmoves",
         chess960_on + "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\ngo depth 1 searchmoves e1a1\n", "e1a1"},
        {"Chess960, king and rook swap squares",
         chess960_on + "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBhb - 0 1\ngo depth 1 searchmoves f1g1\n", "f1g1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = run_engine(c.input).output;
        const std::string move = c.move;
        EXPECT_NE(output.find("info currmove " + move + " "), std::string::npos) << output;
        EXPECT_NE(output.find(" pv " + move + " "), std::string::npos) << output;
        EXPECT_NE(output.find("bestmove " + move + "\n"), std::string::npos) << output;
    }
}

}  // namespace
