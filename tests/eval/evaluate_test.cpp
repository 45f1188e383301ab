// Static evaluation and material count on hand-scored positions, and the colour symmetry
// that the white/black pairs of the evaluation must keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

struct T_scored_position {
    const char* fen;
    std::int32_t material;
    std::int32_t positional;
};

// Every figure below is added up by hand from the parameter tables; the comment above
// each case lists the terms.
const T_scored_position scored_positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
    // e4 +25 from the middle-game pawn table, e1 loses 20 for the empty e2.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 5},
    // End game: a5 30 + own file 20 + b-file 10 + passed 50; kings 0.
    {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", 100, 110},
    // Rook a1 reaches a2..a8; 600 of white material leaves e8 in the end game (0).
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 600, 7},
    // Doubled: a2 (0+20+10+0) + a3 (10+20+10+20) - 20 once.
    {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", 200, 70},
    // Tripled: the same plus a4 (20+20+10+30), still - 20 once.
    {"4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1", 300, 150},
    // Rook a4 between its own knights a3 and a5: nothing to count.
    {"4k3/8/8/N7/R7/N7/8/4K3 w - - 0 1", 1400, 0},
    // Rook a4 under an enemy knight on a5: 1.
    {"4k3/8/8/n7/R7/N7/8/4K3 w - - 0 1", 600, 1},
    // Black queen + rook = 1800, not above the threshold: white king d4 end table 15,
    // a3 end game 10 + 20 + 10 + passed 20; black rook h8 reaches 7 squares.
    {"1q2k2r/8/8/8/3K4/P7/8/8 w - - 0 1", -1700, 68},
    // Adding a knight (2200) keeps the middle game: d4 -10 with c5, d5, e5 empty (-60),
    // a3 0 + 20 + 10, rook h8 -7, knight a8 0.
    {"nq2k2r/8/8/8/3K4/P7/8/8 w - - 0 1", -2100, -47},
    // Middle game, king a1 sheltered by a2 and b2 and nothing beyond the edge:
    // 30 + a2 (20+10) + b2 (20+10+10).
    {"3qkq2/8/8/8/8/8/PP6/K7 w - - 0 1", -2200, 100},
    // A knight shelters the king as well as a pawn: g1 30, knight f2 5,
    // g2 (20+10+10), h2 (20+10).
    {"3qkq2/8/8/8/8/8/5NPP/6K1 w - - 0 1", -1800, 105},
    // Middle game, king a8 on its last rank: nothing in front of it can be missing.
    {"K7/8/8/8/8/8/8/3qkq2 w - - 0 1", -2400, 30},
    // Pawns that block one another: e4 20 only (e6 ahead); d5 -(20+20+10), the e-file
    // is blocked by e4; e6 -10 only.
    {"4k3/8/4p3/3p4/4P3/8/8/4K3 w - - 0 1", -100, -40},
};

TEST(Evaluate, HandScoredPositions) {
    prepare_engine_tables();
    init_evaluation();  // a second "isready" must load the same values, not add to them
    for (const auto& c : scored_positions) {
        SCOPED_TRACE(c.fen);
        const T_Bitboard b = position_from_fen(c.fen);
        EXPECT_EQ(material_from_scratch(b), c.material);
        EXPECT_EQ(evaluate_position(b), c.positional);
    }
}

TEST(Evaluate, ColourFlipNegatesBothScores) {
    prepare_engine_tables();
    std::vector<std::string> fens;
    for (const auto& c : scored_positions) fens.emplace_back(c.fen);
    // Kings on the a/h files and on their last rank, where the shelter squares meet the
    // edge of the board. Pieces stand on the squares that a shelter counted by square
    // number alone would wrap round to (h1 for a1, a3 for h1, h8 for a8): only a shelter
    // made of the squares really in front of the king stays symmetric.
    fens.emplace_back("3qkq2/8/8/8/8/N7/6PP/7K w - - 0 1");
    fens.emplace_back("3qkq2/8/8/8/8/8/8/K6R w - - 0 1");
    fens.emplace_back("K1rqn2R/8/8/8/8/8/8/7k w - - 0 1");
    fens.emplace_back("rq2n2K/8/8/8/8/8/8/7k w - - 0 1");
    fens.emplace_back("4K3/8/8/8/8/8/p7/kNQR4 b - - 0 1");
    fens.emplace_back("r1bq1rk1/pp2bppp/2n2n2/3pp3/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8");
    fens.emplace_back("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    fens.emplace_back("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
    fens.emplace_back("8/1P4k1/8/2p5/2P3pp/8/PP4K1/8 b - - 0 40");
    for (const auto& fen : fens) {
        const std::string flipped = flip_fen(fen);
        SCOPED_TRACE(fen + "  /  " + flipped);
        const T_Bitboard b = position_from_fen(fen);
        const T_Bitboard f = position_from_fen(flipped);
        EXPECT_EQ(material_from_scratch(f), -material_from_scratch(b));
        EXPECT_EQ(evaluate_position(f), -evaluate_position(b));
    }
}

TEST(Evaluate, RookFileMobilityStopsAtTheFirstPieceEachWay) {
    const auto bit = [](int s) { return u64{1} << s; };
    constexpr int a4 = 24, a3 = 16, a5 = 32, a1 = 0, a8 = 56, d4 = 27;
    struct T_case {
        int s;
        u64 occupied;
        u64 own;
        int expected;
    };
    const T_case cases[] = {
        {a4, bit(a3) | bit(a4) | bit(a5), bit(a3) | bit(a4) | bit(a5), 0},  // own above and below
        {a4, bit(a3) | bit(a4) | bit(a5), bit(a3) | bit(a4), 1},            // enemy directly above
        {a4, bit(a3) | bit(a4) | bit(a5), bit(a4), 2},                      // enemies on both sides
        {a1, bit(a1), bit(a1), 7},                                          // open file upward
        {a8, bit(a8), bit(a8), 7},                                          // open file downward
        {d4, bit(d4) | bit(d4 + 1) | bit(d4 - 1), bit(d4), 7},              // the rank does not count
        {a4, bit(a1) | bit(a4) | bit(a8), bit(a4), 7},                      // enemies at both ends
        {a4, bit(a1) | bit(a4) | bit(a8), bit(a1) | bit(a4) | bit(a8), 5},  // own pieces at both ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "square " << c.s << " expected " << c.expected);
        EXPECT_EQ(rook_file_mobility(c.s, c.occupied, c.own), c.expected);
    }
}

// The evaluation counts all of a side's rooks at once; that must add up to each rook's
// own count, doubled rooks and rooks with pieces between them included.
TEST(Evaluate, RooksTogetherCountWhatEachCountsAlone) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/R3K2R w - - 0 1",        // open files
        "4k3/8/8/8/R7/8/8/R3K3 w - - 0 1",        // doubled, nothing between
        "4k3/R7/8/p7/8/P7/8/R3K3 w - - 0 1",      // doubled, pawns between
        "r3k3/r7/8/8/8/8/R7/R3K3 w - - 0 1",      // two pairs facing on one file
        "R6R/8/8/8/8/8/8/R3K2R w - - 0 1",        // rooks at both ends of the files
        "3rk3/3r4/3r4/3R4/3R4/3R4/8/4K3 w - - 0 1",
        "r1b1k2r/ppp2ppp/2n5/3qp3/3P4/2N5/PPP2PPP/R2QK2R w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const T_Bitboard b = position_from_fen(fen);
        for (const bool white : {true, false}) {
            const u64 rooks = white ? b.white_piece[rook] : b.black_piece[rook];
            const u64 own = white ? b.all_white_piece : b.all_black_piece;
            int each = 0;
            for (u64 r = rooks; r; r &= r - 1) each += rook_file_mobility(bit_scan_forward(r), b.all_piece, own);
            EXPECT_EQ(rooks_file_mobility(rooks, b.all_piece, own), each);
        }
    }
}

// The searches keep the knight and bishop square terms move by move; after any move the
// sum must be what a recount of the new position gives. The positions hold every kind of
// move that can change it: minor pieces moving, taking and being taken, promotions to
// each piece with and without a capture, en passant and castling, for both colours. The
// tables score every back-rank square 0, so the promotions here check only that nothing
// else in the sum moves; a capture's own term is what a wrong change would miss first.
TEST(Evaluate, MinorSquareChangeMatchesARecountAfterEveryMove) {
    const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4",
        "1n2k1b1/P1P5/8/3b4/4N3/8/1p4p1/B3K2N w - - 0 1",
        "1n2k1b1/P1P5/8/3b4/4N3/8/1p4p1/B3K2N b - - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
        "r3k2r/8/2n2b2/8/8/2N2B2/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/2n2b2/8/8/2N2B2/8/R3K2R b KQkq - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        T_Bitboard b = position_from_fen(fen);
        const bool white = b.colour_move == 1;
        T_list_moves list;
        generate_moves(b, list);
        ASSERT_GT(list.count, 0);
        for (int i = 0; i < list.count; ++i) {
            SCOPED_TRACE(list.moves[i]);
            T_Bitboard after = b;
            T_undo undo;
            if (white)
                make_move_white(list, i, after, undo);
            else
                make_move_black(list, i, after, undo);
            const std::int32_t kept =
                b.minor_square_sum + (white ? 1 : -1) * minor_square_change(list.moves[i]);
            set_minor_square_sum(after);
            EXPECT_EQ(kept, after.minor_square_sum);
        }
    }
}

}  // namespace
