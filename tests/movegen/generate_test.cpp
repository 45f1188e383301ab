// The generators: exact move words and their order where other code relies on them
// (move replay steps through promotions by position, hash and killer moves are found
// by word equality), castling and en-passant conditions, and boards no game reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

std::string square_text(int s) { return {static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)}; }

std::string move_text(u32 m) { return square_text(move_from(m)) + square_text(move_to(m)); }

std::string flip_move_text(std::string m) {
    for (const std::size_t rank : {1u, 3u}) m[rank] = static_cast<char>('1' + '8' - m[rank]);
    return m;
}

void append_word(std::string& text, const std::string& word) {
    if (!text.empty()) text += ' ';
    text += word;
}

// Moves from index `first` up to `last` as text, blank-separated.
std::string list_text(const T_list_moves& list, int first, int last) {
    std::string text;
    for (int i = first; i < last; ++i) append_word(text, move_text(list.moves[i]));
    return text;
}

// Moves of one kind (or from one square) as text, in list order.
std::string moves_where(const T_list_moves& list, int type, int from = -1) {
    std::string text;
    for (int i = 0; i < list.count; ++i)
        if ((type < 0 || move_type(list.moves[i]) == type) && (from < 0 || move_from(list.moves[i]) == from))
            append_word(text, move_text(list.moves[i]));
    return text;
}

TEST(GenerateOrder, QuietMovesInGenerationOrder) {
    T_list_moves list;
    T_Bitboard b = position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    generate_moves(b, list);
    EXPECT_EQ(list.tactical_count, 0);
    EXPECT_EQ(list_text(list, 0, list.count),
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4");

    // Black's double step has the lower square and so comes first.
    b = position_from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    generate_moves(b, list);
    EXPECT_EQ(list.tactical_count, 0);
    EXPECT_EQ(list_text(list, 0, list.count),
              "b8a6 b8c6 g8f6 g8h6 a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6");

    // Directions north, west, south, east; ascending squares within each.
    b = position_from_fen("4k3/8/8/8/3R4/8/8/K7 w - - 0 1");
    generate_moves(b, list);
    EXPECT_EQ(moves_where(list, -1, 27), "d4d5 d4d6 d4d7 d4d8 d4a4 d4b4 d4c4 d4d1 d4d2 d4d3 d4e4 d4f4 d4g4 d4h4");
}

struct T_word {
    u32 word;
    int key;
};

// Tactical lists compared word for word, each with its sort key.
TEST(GenerateWords, TacticalWordsAndKeys) {
    const struct {
        const char* fen;
        std::vector<T_word> words;
    } cases[] = {
        // Promotions of one pawn move: queen, rook, bishop, knight; pushes before captures.
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1",
         {{make_move_word(0, 15, 48, 56, pawn), 15},
          {make_move_word(0, 14, 48, 56, pawn), 14},
          {make_move_word(0, 13, 48, 56, pawn), 13},
          {make_move_word(0, 12, 48, 56, pawn), 12},
          {make_move_word(knight, 25, 48, 57, pawn), 25},
          {make_move_word(knight, 24, 48, 57, pawn), 24},
          {make_move_word(knight, 23, 48, 57, pawn), 23},
          {make_move_word(knight, 22, 48, 57, pawn), 22}}},
        // The king on e8 blocks the push: only the captures of the rook on d8.
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1",
         {{make_move_word(rook, 25, 52, 59, pawn), 25},
          {make_move_word(rook, 24, 52, 59, pawn), 24},
          {make_move_word(rook, 23, 52, 59, pawn), 23},
          {make_move_word(rook, 22, 52, 59, pawn), 22}}},
        // Black pawn d4 takes e3 en passant.
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", {{make_move_word(pawn, move_en_passant, 27, 20, pawn), 5}}},
        // Most valuable victim first in the key, then the least valuable attacker:
        // knight takes queen 48, king takes pawn 4.
        {"4k3/8/8/8/8/2q5/4p3/1N2K3 w - - 0 1",
         {{make_move_word(queen, move_capture, 1, 18, knight), 48},
          {make_move_word(pawn, move_capture, 4, 12, king), 4}}},
        // Two pawns that can both take en passant, the lower square first.
        {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1",
         {{make_move_word(pawn, move_en_passant, 35, 44, pawn), 5},
          {make_move_word(pawn, move_en_passant, 37, 44, pawn), 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const T_Bitboard b = position_from_fen(c.fen);
        T_list_moves list;
        generate_moves(b, list);
        ASSERT_EQ(list.tactical_count, static_cast<int>(c.words.size()));
        for (int i = 0; i < list.tactical_count; ++i) {
            EXPECT_EQ(list.moves[i], c.words[i].word) << "entry " << i;
            EXPECT_EQ(list.keys[i], c.words[i].key) << "entry " << i;
        }
    }
}

struct T_condition_case {
    const char* fen;
    const char* moves;  // the castling or en-passant moves that must be listed, in order
    bool chess960 = false;  // the castling field read as UCI_Chess960 reads it
};

// Rights alone do not make castling: the king must stand on its square with the rook on
// the right's square, the squares between must be empty, and the king's squares unattacked.
// Castling words are the king taking its own rook (e1a1 is the queen side's e1c1).
const T_condition_case castling_cases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1 e1h1"},
    {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},           // king in check
    {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1 e1h1"},  // b1 attacked does not matter
    {"4k3/8/8/7b/8/8/8/R3K2R w KQ - 0 1", "e1h1"},        // bishop on h5 covers d1
    {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1"},        // f1 covered
    {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", ""},           // b1 and g1 occupied
    {"4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", ""},             // king not on e1
    {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "e1a1"},          // no rook on h1
    {"4k3/8/8/8/8/8/8/B3K2N w KQ - 0 1", ""},             // other pieces on the corners
    {"4k3/8/8/8/8/8/8/r3K2R w KQ - 0 1", ""},             // the a1 rook is Black's, and checks
    // Chess960. The b1 rook shields c1 from the a1 rook until it moves: no castling.
    {"4k3/8/8/8/8/8/8/rR2K1N1 w Q - 0 1", "", true},
    {"4k3/8/8/8/8/8/8/1R2K1N1 w Q - 0 1", "e1b1", true},
    // King and rook stand on each other's destinations, or the king already on its own.
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true},
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", true},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1 b1h1", true},
    // The rook's path must be empty too: the b1 knight stands only in the a1 rook's way.
    {"4k3/8/8/8/8/8/8/RNK4R w KQ - 0 1", "c1h1", true},
    // The king's path is attacked on f1, far from the king's own square.
    {"4k3/8/8/8/8/5r2/8/1K5R w K - 0 1", "", true},
    // An inner rook named by its file castles; the outer one does not.
    {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "e1f1", true},
};

TEST(GenerateConditions, CastlingNeedsKingRookEmptyAndSafeSquares) {
    for (const T_condition_case& c : castling_cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            T_list_moves list;
            generate_moves(position_from_fen(fen, c.chess960), list);
            std::string wanted = c.moves;
            if (flipped)
                for (std::size_t at = 0; at < wanted.size(); at += 5)
                    wanted.replace(at, 4, flip_move_text(wanted.substr(at, 4)));
            std::string castles;
            for (int i = 0; i < list.count; ++i) {
                const int type = move_type(list.moves[i]);
                if (type == move_castle_queen_side || type == move_castle_king_side)
                    append_word(castles, move_text(list.moves[i]));
            }
            EXPECT_EQ(castles, wanted);
        }
    }
}

// En passant only onto an empty target with the opponent's pawn behind it.
const T_condition_case en_passant_cases[] = {
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", ""},     // no target
    {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", ""},     // nothing behind the target
    {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", ""},    // a knight, not a pawn
    {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", ""},    // the pawn behind is our own
    {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", ""},  // target occupied
    {"4k3/8/8/3pP3/8/8/8/4K3 w - z9 0 1", ""},    // a target that names no square
    {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "b5a6"},
    {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", "g5h6"},
    // A target that a FEN puts beside the pawn's own rank must not be reached by
    // wrapping round the edge of the board.
    {"4k3/8/8/P7/7p/8/8/4K3 w - h5 0 1", ""},
    {"4k3/8/p7/7P/8/8/8/4K3 w - a7 0 1", ""},
    {"4k3/8/8/8/p7/7P/8/4K3 b - h2 0 1", ""},
    {"4k3/8/8/P7/7p/8/8/4K3 b - a4 0 1", ""},
};

TEST(GenerateConditions, EnPassantNeedsAnOpponentPawnBehindAnEmptyTarget) {
    for (const T_condition_case& c : en_passant_cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            T_list_moves list;
            generate_moves(position_from_fen(fen), list);
            EXPECT_EQ(moves_where(list, move_en_passant), flipped && *c.moves ? flip_move_text(c.moves) : c.moves);
        }
    }
}

// The king tests, run on each board and on its flip (where the two answers swap).
TEST(KingAttacked, NearestPieceOnEachLineAndPawnsWithoutWrapping) {
    const struct {
        const char* fen;
        int white_attacked, black_attacked;
    } cases[] = {
        {"4r3/8/8/8/8/8/8/4K3 w - - 0 1", rook, 0},
        {"4r3/8/8/8/4P3/8/8/4K3 w - - 0 1", 0, 0},  // own piece between
        {"4r3/8/8/8/4p3/8/8/4K3 w - - 0 1", 0, 0},  // the opponent's own piece between
        {"8/8/8/8/7q/8/8/4K3 w - - 0 1", queen, 0},
        {"4r3/8/8/8/8/3n4/8/4K3 w - - 0 1", rook, 0},  // lines are looked at before knights
        {"8/8/8/1p6/K7/8/8/8 w - - 0 1", pawn, 0},
        // Pawn squares one file off the board edge belong to the other side of the board.
        {"8/8/8/8/K6p/8/8/8 w - - 0 1", 0, 0},
        {"8/8/p7/8/7K/8/8/8 w - - 0 1", 0, 0},
        {"8/8/8/k7/8/7P/8/8 w - - 0 1", 0, 0},
        {"8/8/8/P6k/8/8/8/8 w - - 0 1", 0, 0},
        // No pawn attacks a king from beyond the last rank.
        {"K7/8/8/8/8/8/8/7k w - - 0 1", 0, 0},
        {"8/8/8/8/8/8/8/8 w - - 0 1", 0, 0},  // no kings at all
    };
    for (const auto& c : cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            const T_Bitboard b = position_from_fen(fen);
            EXPECT_EQ(white_king_attacked(b), flipped ? c.black_attacked : c.white_attacked);
            EXPECT_EQ(black_king_attacked(b), flipped ? c.white_attacked : c.black_attacked);
        }
    }
}

// The set of the squares named in the text, "all" for every square.
u64 squares_named(const std::string& text) {
    if (text == "all") return ~u64{0};
    u64 set = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) set |= square_mask[(text[i] - 'a') + 8 * (text[i + 1] - '1')];
    return set;
}

u64 mirrored(u64 set) {
    u64 mirror = 0;
    for (; set; set &= set - 1) mirror |= square_mask[bit_scan_forward(set) ^ 56];
    return mirror;
}

// In check the search passes over the moves that cannot answer it without making them,
// so the squares must be the checker's and its line's, and no move ruled out may be legal.
TEST(EvasionSquares, CheckerAndLineOnlyAndNoLegalMoveRuledOut) {
    const struct {
        const char* fen;
        const char* squares;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "a1 b1 c1 d1"},
        {"4k3/8/8/8/7b/8/8/4K3 w - - 0 1", "f2 g3 h4"},
        {"4k3/8/8/8/8/3n4/8/4K3 w - - 0 1", "d3"},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "d2"},
        {"4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", ""},  // two checks: the king must move
        {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", "b5 c6 d7"},
        // The pawn giving check is taken en passant, on a square that is not its own.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "d4"},
        // A pinned piece may take the checker only by the king test.
        {"4k3/8/8/8/1b6/8/3R4/r3K3 w - - 0 1", "a1 b1 c1 d1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "all"},  // no check
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "all"},    // no king
    };
    for (const auto& c : cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            T_Bitboard b = position_from_fen(fen);
            const bool white = b.colour_move == 1;
            const u64 evasions = white ? white_evasion_squares(b) : black_evasion_squares(b);
            const u64 expected = squares_named(c.squares);
            EXPECT_EQ(evasions, flipped ? mirrored(expected) : expected);
            T_list_moves list;
            generate_moves(b, list);
            for (int i = 0; i < list.count; ++i) {
                if (may_answer_check(list.moves[i], evasions)) continue;
                T_undo undo;
                const bool legal =
                    white ? make_legal_move_white(list, i, b, undo) : make_legal_move_black(list, i, b, undo);
                EXPECT_FALSE(legal) << move_text(list.moves[i]);
                if (legal) white ? unmake_move_white(b, list, i, undo) : unmake_move_black(b, list, i, undo);
            }
        }
    }
}

// Boards a FEN can describe but no game reaches. Every listed word must name a piece of
// the side to move on its from-square, and the list must stay within its capacity.
TEST(GenerateOddBoards, KinglessBoardsEdgePawnsAndOverfullLists) {
    const struct {
        const char* fen;
        int count;  // -1: only the general checks
    } cases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", 0},
        {"8/8/8/8/3Q4/8/8/8 w KQkq - 0 1", 27},  // no king: no king moves, no castling
        {"4k3/8/8/8/8/8/8/R6R w KQ - 0 1", 26},  // rights but no white king
        {"P7/8/8/8/8/8/8/8 w - - 0 1", 0},       // a pawn on the last rank cannot move
        {"PPPPPPPP/8/8/8/8/8/8/pppppppp w - - 0 1", 0},
        {"8/8/8/8/8/8/8/P7 w - - 0 1", -1},  // a pawn on its own first rank
        // 28 queens round the edge have 288 moves: the list stops at its capacity.
        {"QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQQ w - - 0 1", max_moves},
    };
    for (const auto& c : cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            SCOPED_TRACE(fen);
            T_Bitboard b = position_from_fen(fen);
            T_list_moves list;
            generate_moves(b, list);
            EXPECT_LE(list.tactical_count, list.count);
            EXPECT_LE(list.count, max_moves);
            if (c.count >= 0) {
                EXPECT_EQ(list.count, c.count);
            }
            const std::int32_t* own = b.colour_move == 1 ? b.white_name_from_coord : b.black_name_from_coord;
            for (int i = 0; i < list.count; ++i) {
                EXPECT_EQ(own[move_from(list.moves[i])], move_piece(list.moves[i])) << move_text(list.moves[i]);
            }
            if (!b.white_piece[king]) {
                EXPECT_EQ(white_king_attacked(b), 0);
            }
            if (!b.black_piece[king]) {
                EXPECT_EQ(black_king_attacked(b), 0);
            }
            perft(b, 2);  // makes and unmakes on top, for the sanitizers to watch
        }
    }
}

// The search tries its hash move and killers before it generates the quiet moves, so the
// answer to "would the generator list this word here" must be the generator's own. Every
// word any of these positions generates (for either side), and each with a stray bit, is
// asked of every position and its flip.
TEST(QuietListed, AgreesWithTheGeneratorOnEveryWord) {
    const struct {
        const char* fen;
        bool chess960;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false},
        {"r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq - 0 1", false},   // a castling path attacked
        {"rn2k1nr/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false},  // castling paths blocked
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", true},    // Chess960 rights
        {"8/8/8/8/8/8/8/P6k w - - 0 1", false},               // a pawn on its own first rank
        {"4k3/P7/8/8/8/8/7p/4K3 w - - 0 1", false},           // pawns about to promote
        {"8/8/8/8/3Q4/8/8/8 w - - 0 1", false},               // no king
        {"4k3/8/8/3pP3/8/2N5/1P6/4K2R w K d6 0 1", false},
    };
    std::vector<T_Bitboard> boards;
    std::vector<u32> words;
    for (const auto& c : cases)
        for (const bool flipped : {false, true}) {
            boards.push_back(position_from_fen(flipped ? flip_fen(c.fen) : c.fen, c.chess960));
            const T_Bitboard& b = boards.back();
            T_list_moves list;
            generate_tactical_white(b, list);
            generate_quiet_white(b, list);
            words.insert(words.end(), list.moves, list.moves + list.count);
            generate_tactical_black(b, list);
            generate_quiet_black(b, list);
            words.insert(words.end(), list.moves, list.moves + list.count);
        }
    for (const u32 m : std::vector<u32>(words)) words.push_back(m | (u32{1} << 27));

    int listed = 0;
    for (const T_Bitboard& b : boards) {
        T_list_moves white, black;
        white.count = black.count = 0;
        generate_quiet_white(b, white);
        generate_quiet_black(b, black);
        for (const u32 m : words) {
            SCOPED_TRACE(move_text(m) + " type " + std::to_string(move_type(m)));
            EXPECT_EQ(quiet_listed_white(b, m), std::count(white.moves, white.moves + white.count, m) == 1);
            EXPECT_EQ(quiet_listed_black(b, m), std::count(black.moves, black.moves + black.count, m) == 1);
            listed += quiet_listed_white(b, m) + quiet_listed_black(b, m);
        }
        // The bound leaves room for every quiet move the generator finds.
        EXPECT_LE(white.count, quiet_moves_at_most(b.white_piece));
        EXPECT_LE(black.count, quiet_moves_at_most(b.black_piece));
    }
    EXPECT_GT(listed, 0);
}

}  // namespace
