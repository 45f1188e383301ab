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
// the value the reader clears it to, not the old one. Rights are read on a board whose
// kings and rooks stand where castling needs them (the reader drops any other right).
const T_field_case field_cases[] = {
    {"fen r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 0 1", 1, 0, "Kq", 1, 4, 2},
    {"fen 8/8/8/8/8/8/8/8 w - e6 0 1", 0, 1, "", 1, 4, 5},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, 1, "KQkq", 0, 0, 0},
    // Clocks and anything after them are not read.
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 57 99 moves e2e4", 0, 1, "KQkq", 0, 0, 0},
    // A target that names no square keeps the flag, with -1 coordinates.
    {"fen 8/8/8/8/8/8/8/8 w - z9 0 1", 0, 1, "", 1, -1, -1},
    // Any other side letter keeps the side to move the record had.
    {"fen r3k2r/8/8/8/8/8/8/R3K2R x KQkq - 0 1", 1, 1, "KQkq", 0, 0, 0},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R x KQkq - 0 1", 0, 0, "KQkq", 0, 0, 0},
    // Any run of blanks separates two fields.
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w  KQkq - 0 1", 0, 1, "KQkq", 0, 0, 0},
    {"fen  r3k2r/8/8/8/8/8/8/R3K2R   b    Kq  e3   0  1", 1, 0, "Kq", 1, 4, 2},
    {"fen 8/8/8/8/8/8/8/8  w   -    e6", 0, 1, "", 1, 4, 5},
    // Text that ends early; without a side to move it is White's move.
    {"fen ", 1, 1, "", 0, 0, 0},
    {"fen ", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8   ", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 b ", 1, 0, "", 0, 0, 0},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq", 0, 1, "KQkq", 0, 0, 0},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq   ", 0, 1, "KQkq", 0, 0, 0},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq e", 0, 1, "KQkq", 1, 4, -1},
    // The "position" command's move list ends the text as its end would, whatever field
    // it follows; its moves are not read as a side, castling rights or a target.
    {"fen 8/8/8/8/8/8/8/8 moves e2e4", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 moves", 0, 1, "", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 b moves e7e5", 1, 0, "", 0, 0, 0},
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w Kq moves e2e4", 0, 1, "Kq", 0, 0, 0},
    {"fen 8/8/8/8/8/8/8/8 w - moves e2e4", 0, 1, "", 0, 0, 0},
    {"fen moves e2e4", 0, 1, "", 0, 0, 0},
    // Only the whole word.
    {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq movesX", 0, 1, "KQkq", 1, -1, -1},
};

constexpr u64 kings_and_corner_rooks = 0x91ULL | 0x91ULL << 56;

TEST(FenReader, FieldsAfterPlacement) {
    for (const T_field_case& c : field_cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        T_Bitboard b = stale_record(c.colour_before);
        read_exact(b, c.text);
        EXPECT_EQ(b.all_piece, std::strstr(c.text, "R3K2R") ? kings_and_corner_rooks : 0u);
        EXPECT_EQ(record_faults(b), "");
        EXPECT_EQ(b.colour_move, c.colour);
        EXPECT_EQ(rights(b), c.rights);
        EXPECT_EQ(b.taking_passage_yes, c.passage_yes);
        EXPECT_EQ(b.taking_passage_x, c.passage_x);
        EXPECT_EQ(b.taking_passage_y, c.passage_y);
    }
}

// A standard right needs its own king on e1 (e8) and its own rook in the corner; the
// reader drops any other, so that no piece arriving there later can revive it.
TEST(FenReader, StandardRightsNeedTheirKingAndRook) {
    const struct {
        const char* fen;
        const char* rights;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "KQkq"},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "Kq"},
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", "kq"},
        {"r2k3r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "KQ"},
        // A rook of the other colour in the corner is not the right's rook.
        {"R3k2R/8/8/8/8/8/8/r3K2r w KQkq - 0 1", ""},
        {"8/8/8/8/8/8/8/8 w KQkq - 0 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        T_Bitboard b = stale_record(1);
        read_exact(b, std::string("fen ") + c.fen);
        EXPECT_EQ(rights(b), c.rights);
        EXPECT_EQ(record_faults(b), "");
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

// With UCI_Chess960 on, each right names its rook: the rights read, as "K@h1" (the right's
// slot, then its rook's square), in slot order K, Q, k, q. Rights whose rook or king is
// not where the letter says are dropped; the rest of the field still counts.
std::string chess960_rights(const T_Bitboard& b) {
    std::string text;
    for (int slot = 0; slot < 4; ++slot) {
        if (!(b.castling & (1 << slot))) continue;
        const int s = b.castling_setup.rook[slot];
        if (!text.empty()) text += ' ';
        text += std::string(1, "KQkq"[slot]) + "@" + static_cast<char>('a' + s % 8) + static_cast<char>('1' + s / 8);
    }
    return text;
}

TEST(FenReader, Chess960CastlingFields) {
    const struct {
        const char* fen;
        const char* rights;
    } cases[] = {
        // X-FEN letters take the outermost rook; Shredder-FEN letters name the file.
        {"1r2k1rr/8/8/8/8/8/8/RR2K1R1 w KQkq - 0 1", "K@g1 Q@a1 k@h8 q@b8"},
        {"1r2k1rr/8/8/8/8/8/8/RR2K1R1 w BGgb - 0 1", "K@g1 Q@b1 k@g8 q@b8"},
        {"1r2k1rr/8/8/8/8/8/8/RR2K1R1 w BKhq - 0 1", "K@g1 Q@b1 k@h8 q@b8"},
        // Standard chess read as Chess960 is standard chess.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "K@h1 Q@a1 k@h8 q@a8"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "K@h1 Q@a1 k@h8 q@a8"},
        // A file without the side's rook, a letter for the king's own file, a rook of the
        // other colour, no rook on that side of the king: dropped.
        {"4k3/8/8/8/8/8/8/R3K3 w ABCDEFGHK - 0 1", "Q@a1"},
        {"4k3/8/8/8/8/8/8/r3K2R w AQK - 0 1", "K@h1"},
        {"4k2r/8/8/8/8/8/8/4K3 w Qkq - 0 1", "k@h8"},
        // A king off its first rank has no rights; without a king neither has a side.
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", "k@h8 q@a8"},
        {"r6r/8/8/8/8/8/8/R6R w HAha - 0 1", ""},
        // Two kings: the rights belong to the lower one, so they are read around it.
        {"4k3/8/8/8/8/8/8/RK2K2R w KQ - 0 1", "K@h1 Q@a1"},
        // Letters that are no right at all.
        {"4k3/8/8/8/8/8/8/R3K2R w xyz0- - 0 1", ""},
    };
    prepare_engine_tables();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        T_Bitboard b = position_from_fen(c.fen, true);
        EXPECT_EQ(chess960_rights(b), c.rights);
        EXPECT_EQ(record_faults(b), "");
    }
}

}  // namespace
