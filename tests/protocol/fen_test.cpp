// The FEN reader: the fields it fills, text that ends early or says odd things, and
// placements that run off the board or name a square twice.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "protocol/protocol.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

// The text sits in a buffer of exactly its own size, so that the address sanitizer
// catches any read past its end.
void read_exact(T_Bitboard& b, const std::string& text) {
    const auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    read_fen(b, buffer.get());
}

// A record left over from an earlier position: every field the reader writes is set.
T_Bitboard stale_record(int colour) {
    T_Bitboard b = position_from_fen("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
    b.colour_move = static_cast<std::uint8_t>(colour);
    return b;
}

std::string rights(const T_Bitboard& b) {
    std::string text;
    if (b.castling & castle_K) text += 'K';
    if (b.castling & castle_Q) text += 'Q';
    if (b.castling & castle_k) text += 'k';
    if (b.castling & castle_q) text += 'q';
    return text;
}

TEST(FenReader, StartPositionLiteral) {
    T_Bitboard b = stale_record(0);
    read_exact(b, start_position_text);
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(b.white_name_from_coord[s] != 0, s < 16) << "square " << s;
        EXPECT_EQ(b.black_name_from_coord[s] != 0, s >= 48) << "square " << s;
    }
    const int back_rank[8] = {rook, knight, bishop, queen, king, bishop, knight, rook};
    for (int file = 0; file < 8; ++file) {
        EXPECT_EQ(b.white_name_from_coord[file], back_rank[file]);
        EXPECT_EQ(b.black_name_from_coord[56 + file], back_rank[file]);
        EXPECT_EQ(b.white_name_from_coord[8 + file], pawn);
        EXPECT_EQ(b.black_name_from_coord[48 + file], pawn);
    }
    EXPECT_EQ(bit_count(b.all_piece), 32);
    EXPECT_EQ(record_faults(b), "");
    EXPECT_EQ(b.colour_move, 1);
    EXPECT_EQ(rights(b), "KQkq");
    EXPECT_EQ(b.taking_passage_yes, 0);
}

struct T_field_case {
    const char* text;
    int colour_before;
    int colour;
    const char* rights;
    int passage_yes, passage_x, passage_y;
};

// Every case starts from a stale record, so a field the text does not reach must show
// the value the reader clears it to, not the old one.
const T_field_case field_cases[] = {
    {"fen 8/8/8/8/8/8/8/8 b Kq e3 0 1", 1, 0, "Kq", 1, 4, 2},
    {"fen 8/8/8/8/8/8/8/8 w - e6 0 1", 0, 1, "", 1, 4, 5},
    {"fen 8/8/8/8/8/8/8/8 w KQkq - 0 1", 0, 1, "KQkq", 0, 0, 0},
    // Clocks and anything after them are not read.
    {"fen 8/8/8/8/8/8/8/8 w KQkq - 57 99 moves e2e4", 0, 1, "KQkq", 0, 0, 0},
    // A target that names no square keeps the flag, with -1 coordinates.
    {"fen 8/8/8/8/8/8/8/8 w - z9 0 1", 0, 1, "", 1, -1, -1},
    // Any other side letter keeps the side to move the record had.
    {"fen 8/8/8/8/8/8/8/8 x KQkq - 0 1", 1, 1, "KQkq", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 x KQkq - 0 1", 0, 0, "KQkq", 0, 0, 0},
    // Any run of blanks separates two fields.
    {"fen 8/8/8/8/8/8/8/8 w  KQkq - 0 1", 0, 1, "KQkq", 0, 0, 0},
    {"fen  8/8/8/8/8/8/8/8   b    Kq  e3   0  1", 1, 0, "Kq", 1, 4, 2},
    {"fen 8/8/8/8/8/8/8/8  w   -    e6", 0, 1, "", 1, 4, 5},
    // Text that ends early; without a side to move it is White's move.
    {"fen ", 1, 1, "", 0, 0, 0},
    {"fen ", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8   ", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 b ", 1, 0, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w KQkq", 0, 1, "KQkq", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w KQkq   ", 0, 1, "KQkq", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w KQkq e", 0, 1, "KQkq", 1, 4, -1},
    // The "position" command's move list ends the text as its end would, whatever field
    // it follows; its moves are not read as a side, castling rights or a target.
    {"fen 8/8/8/8/8/8/8/8 moves e2e4", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 moves", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 b moves e7e5", 1, 0, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w Kq moves e2e4", 0, 1, "Kq", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w - moves e2e4", 0, 1, "", 0, 0, 0},
    {"fen moves e2e4", 0, 1, "", 0, 0, 0},
    // Only the whole word.
    {"fen 8/8/8/8/8/8/8/8 w KQkq movesX", 0, 1, "KQkq", 1, -1, -1},
};

TEST(FenReader, FieldsAfterPlacement) {
    for (const T_field_case& c : field_cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        T_Bitboard b = stale_record(c.colour_before);
        read_exact(b, c.text);
        EXPECT_EQ(b.all_piece, 0u);
        EXPECT_EQ(record_faults(b), "");
        EXPECT_EQ(b.colour_move, c.colour);
        EXPECT_EQ(rights(b), c.rights);
        EXPECT_EQ(b.taking_passage_yes, c.passage_yes);
        EXPECT_EQ(b.taking_passage_x, c.passage_x);
        EXPECT_EQ(b.taking_passage_y, c.passage_y);
    }
}

// Placement text that is not a board; each must read as the plain placement beside it.
const struct {
    const char* text;
    const char* same_as;
} placement_cases[] = {
    // A ninth rank lies below a1: its pieces are dropped.
    {"4k3/8/8/8/8/8/8/4K3/QQQQQQQQ", "4k3/8/8/8/8/8/8/4K3"},
    {"8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/K", "8/8/8/8/8/8/8/8"},
    // Past h8 there is no square: dropped.
    {"rnbqkbnrR/8/8/8/8/8/8/8", "rnbqkbnr/8/8/8/8/8/8/8"},
    {"8p7PPPP/8/8/8/8/8/8/8", "8/8/8/8/8/8/8/8"},
    // Past h1 the squares run on into rank 2.
    {"8/8/8/8/8/8/8/8P", "8/8/8/8/8/8/P7/8"},
    // 9, 0 and letters that name no piece are one empty square each.
    {"9p/0xp5/8/8/8/8/8/8", "1p6/2p5/8/8/8/8/8/8"},
    // A later letter for the same square replaces the earlier piece, of either colour.
    {"r7/8N/8/8/8/8/8/8", "N7/8/8/8/8/8/8/8"},
    {"R7/8n/8/8/8/8/8/8", "n7/8/8/8/8/8/8/8"},
    {"r7/8q/8/8/8/8/8/8", "q7/8/8/8/8/8/8/8"},
};

TEST(FenReader, PlacementOffTheBoardOrOnAHeldSquare) {
    for (const auto& c : placement_cases) {
        SCOPED_TRACE(c.text);
        T_Bitboard b = stale_record(1);
        read_exact(b, std::string("fen ") + c.text + " w - - 0 1");
        EXPECT_EQ(record_faults(b), "");
        EXPECT_EQ(position_differences(b, position_from_fen(std::string(c.same_as) + " w - - 0 1")), "");
    }
}

}  // namespace
