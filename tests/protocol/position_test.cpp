// The "position" command run in-process: the position it sets up, its warnings, and
// the key list it records, for good and bad move lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/protocol.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

const std::string start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string warning = "WARNING ! moves error\n";

void set_line(const std::string& line) {
    ASSERT_LT(line.size(), static_cast<std::size_t>(line_buffer_size));
    std::memcpy(line_buffer, line.c_str(), line.size() + 1);
}

// Runs the command on a zero-filled record, as the engine has before its first
// "position", and returns what it printed.
std::string run_position(T_Bitboard& b) {
    prepare_engine_tables();
    b = T_Bitboard{};
    testing::internal::CaptureStdout();
    position_command(b);
    return testing::internal::GetCapturedStdout();
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct T_position_case {
    const char* line;
    std::string after;  // FEN of the position the command must leave
    int warnings;
    int game_length;
    bool chess960 = false;  // UCI_Chess960 on, for the command and the FEN of `after`
};

const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const std::string promotion = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";

const T_position_case position_cases[] = {
    {"position startpos", start_fen, 0, 0},
    // Without "fen " the rest of the line is not examined.
    {"position anything at all", start_fen, 0, 0},
    {"position startpos moves ", start_fen, 0, 0},
    {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 0, 2},
    {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8d8 e1e2", "3k4/8/8/8/8/8/4K3/8 b - - 2 2", 0, 2},
    // A FEN cut short before its move list: the missing fields take their defaults, so
    // without a side it is White's move.
    {"position fen 4k3/8/8/8/8/8/4P3/4K3 moves e2e4", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 1},
    {"position fen 4k3/8/8/8/8/8/4P3/4K3 w moves e2e4", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 1},
    {"position fen 4k3/4p3/8/8/8/8/8/4K3 b moves e7e5 e1d1", "4k3/8/8/4p3/8/8/8/3K4 b - - 0 2", 0, 2},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQ moves e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b - - 1 1", 0, 1},
    // "fen " with nothing after it: an empty board, White to move.
    {"position fen ", "8/8/8/8/8/8/8/8 w - - 0 1", 0, 0},
    // Repeated blanks between the fields lose no castling right.
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w  KQkq  -  moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", 0, 2},
    // Castling is written as the king's move.
    {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
     "2kr3r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w - - 2 2", 0, 2},
    // No letter and q select the queen; r, b, n the other three promotions.
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8", "3rQ2k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q", "3rQ2k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8r", "3rR2k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8b", "3rB2k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8n", "3rN2k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7d8n", "3N3k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    {"position fen 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7d8r", "3R3k/8/8/8/8/8/8/4K3 b - - 0 1", 0, 1},
    // A move that matches nothing: one warning, the position kept, the token still counted.
    {"position startpos moves e2e5", start_fen, 1, 1},
    // After a failed token the next one is played for the same side.
    {"position startpos moves e7e5 e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1, 2},
    // q is accepted on any move; r, b, n only on a promotion, anything else never.
    {"position startpos moves e2e4q", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 1},
    {"position startpos moves e2e4r", start_fen, 1, 1},
    {"position startpos moves e2e4n", start_fen, 1, 1},
    {"position startpos moves e2e4x", start_fen, 1, 1},
    // Unreadable coordinates name no square; g1i4 must not become g1h3 (-1 + 8 * 3 = 23),
    // nor i8h6 become h7h6.
    {"position startpos moves g1i4", start_fen, 1, 1},
    {"position startpos moves e2e4 i8h6", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1, 2},
    {"position startpos moves e9e4", start_fen, 1, 1},
    // A short last token: the warning, and the replay ends there.
    {"position startpos moves e2e4 e7", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1, 2},
    {"position startpos moves e", start_fen, 1, 1},
    // A right listed without its rook or king stays dead when one arrives later: the
    // castling is refused, on either wing, for either side.
    {"position fen 4k3/8/8/8/8/8/7R/4K3 w K - 0 1 moves h2h1 e8d8 e1g1", "3k4/8/8/8/8/8/8/4K2R w - - 2 2", 1, 3},
    {"position fen 4k3/8/8/8/8/8/8/3K3R w K - 0 1 moves d1e1 e8d8 e1g1", "3k4/8/8/8/8/8/8/4K2R w - - 2 2", 1, 3},
    {"position fen 4k3/8/8/8/8/8/R7/4K3 w Q - 0 1 moves a2a1 e8d8 e1c1", "3k4/8/8/8/8/8/8/R3K3 w - - 2 2", 1, 3},
    {"position fen 4k3/8/8/8/8/8/8/R4K2 w Q - 0 1 moves f1e1 e8d8 e1c1", "3k4/8/8/8/8/8/8/R3K3 w - - 2 2", 1, 3},
    {"position fen 4k3/7r/8/8/8/8/8/4K3 b k - 0 1 moves h7h8 e1d1 e8g8", "4k2r/8/8/8/8/8/8/3K4 b - - 2 2", 1, 3},
    {"position fen r4k2/8/8/8/8/8/8/4K3 b q - 0 1 moves f8e8 e1d1 e8c8", "r3k3/8/8/8/8/8/8/3K4 b - - 2 2", 1, 3},
    // Castling as the king taking its own rook: only with UCI_Chess960 on, where the king's
    // two-square step from e1/e8 is read as well.
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 2, 2},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", 0, 2,
     true},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", 0, 2,
     true},
    {"position fen r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w GAga - 0 1 moves f1g1 f8a8",
     "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2", 0, 2, true},
    // With the king on b1, b1c1 is the king's step; the castling is b1a1.
    {"position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1c1", "rk5r/8/8/8/8/8/8/R1K4R b ha - 1 1", 0, 1, true},
    {"position fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1a1", "rk5r/8/8/8/8/8/8/2KR3R b ha - 1 1", 0, 1, true},
};

TEST(PositionCommand, SetsUpPositionWarningsAndKeyList) {
    for (const T_position_case& c : position_cases) {
        SCOPED_TRACE(c.line);
        set_line(c.line);
        T_Bitboard b;
        options[option_chess960].value = c.chess960;
        const std::string printed = run_position(b);
        options[option_chess960].value = 0;
        const T_Bitboard expected = position_from_fen(c.after, c.chess960);
        EXPECT_EQ(position_differences(b, expected), "");
        EXPECT_EQ(record_faults(b), "");
        EXPECT_EQ(b.hash_key, expected.hash_key);
        EXPECT_EQ(printed, repeated(warning, c.warnings));
        EXPECT_EQ(game_length, c.game_length);
        EXPECT_EQ(game_keys[game_length], b.hash_key);
    }
}

TEST(PositionCommand, KeyListHoldsEveryPositionOfTheGame) {
    set_line("position startpos moves e2e4 e7e5");
    T_Bitboard b;
    run_position(b);
    ASSERT_EQ(game_length, 2);
    EXPECT_EQ(game_keys[0], position_from_fen(start_fen).hash_key);
    EXPECT_EQ(game_keys[1], position_from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1").hash_key);
    EXPECT_EQ(game_keys[2], b.hash_key);
    EXPECT_NE(game_keys[0], game_keys[1]);
    EXPECT_NE(game_keys[1], game_keys[2]);
    EXPECT_NE(game_keys[0], game_keys[2]);

    // A failed token records the unchanged key once more.
    set_line("position startpos moves e7e5 e2e4");
    run_position(b);
    ASSERT_EQ(game_length, 2);
    EXPECT_EQ(game_keys[1], game_keys[0]);
    EXPECT_EQ(game_keys[2], b.hash_key);
    EXPECT_NE(game_keys[2], game_keys[1]);
}

// The line buffer keeps the tail of a longer earlier line behind the terminator; a short
// last token must end the replay there instead of reading on into that tail.
TEST(PositionCommand, ShortLastTokenDoesNotReadPastTheLine) {
    const std::string earlier = "position startpos moves e2e4 e7e5 g1f3 b8c6";
    set_line(earlier);
    const std::size_t cut = earlier.find("e7e5") + 2;
    line_buffer[cut] = '\0';  // now "position startpos moves e2e4 e7", with "e5 g1f3 b8c6" behind
    T_Bitboard b;
    const std::string printed = run_position(b);
    EXPECT_EQ(printed, warning);
    EXPECT_EQ(game_length, 2);
    EXPECT_EQ(position_differences(b, position_from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")),
              "");
}

// 1,200 tokens run past the 1,000-entry key list: the replay must go on playing them all
// and keep the newest keys, each at an index of the right side to move.
TEST(PositionCommand, GameLongerThanTheKeyListReplaysCompletely) {
    set_line("position startpos moves " + repeated("g1f3 g8f6 f3g1 f6g8 ", 300));
    T_Bitboard b;
    const std::string printed = run_position(b);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(position_differences(b, position_from_fen(start_fen)), "");
    EXPECT_EQ(record_faults(b), "");
    ASSERT_GE(game_length, 4);
    ASSERT_LT(game_length, game_keys_size);
    EXPECT_EQ(game_keys[game_length], b.hash_key);
    EXPECT_EQ(game_keys[game_length - 4], b.hash_key);
    EXPECT_NE(game_keys[game_length - 1], b.hash_key);
    EXPECT_NE(game_keys[game_length - 2], b.hash_key);
}

}  // namespace
