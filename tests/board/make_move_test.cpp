// Make and unmake: a walk over every node of shallow perft trees that checks the
// record, the incremental key and the material balance at each step, and a table of
// single moves whose exact effect on the record (rights, en passant, material) is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

std::string square_text(int s) { return {static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)}; }

std::string move_text(u32 m) { return square_text(move_from(m)) + square_text(move_to(m)); }

void make(const T_list_moves& list, int i, T_Bitboard& b, T_undo& undo, bool white) {
    if (white)
        make_move_white(list, i, b, undo);
    else
        make_move_black(list, i, b, undo);
}

void unmake(T_Bitboard& b, const T_list_moves& list, int i, const T_undo& undo, bool white) {
    if (white)
        unmake_move_white(b, list, i, undo);
    else
        unmake_move_black(b, list, i, undo);
}

// Every field, one by one: the record has padding, so it cannot be compared as bytes.
bool same_record(const T_Bitboard& a, const T_Bitboard& b) {
    for (int code = 0; code < 7; ++code)
        if (a.white_piece[code] != b.white_piece[code] || a.black_piece[code] != b.black_piece[code]) return false;
    for (int s = 0; s < 64; ++s)
        if (a.white_name_from_coord[s] != b.white_name_from_coord[s] ||
            a.black_name_from_coord[s] != b.black_name_from_coord[s])
            return false;
    return a.all_piece == b.all_piece && a.all_white_piece == b.all_white_piece &&
           a.all_black_piece == b.all_black_piece && a.colour_move == b.colour_move &&
           a.taking_passage_yes == b.taking_passage_yes && a.taking_passage_x == b.taking_passage_x &&
           a.taking_passage_y == b.taking_passage_y && a.castling == b.castling &&
           a.hash_key == b.hash_key && a.eval == b.eval;
}

struct T_walk {
    u64 makes = 0;
    std::vector<u32> path;  // the moves made from the root down to the current node
    std::string fault;      // the first one found, with the moves that led to it
};

void note_fault(T_walk& w, const std::string& what) {
    std::string line;
    for (const u32 m : w.path) line += move_text(m) + " ";
    w.fault = line + ": " + what;
}

// Visits every pseudo-legal move below every legal node down to `depth`, in the calling
// order of the searches: make, king test, key update, children, unmake, key put back.
void walk(T_Bitboard& b, int depth, T_walk& w) {
    T_list_moves list;
    generate_moves(b, list);
    const bool white = b.colour_move == 1;
    for (int i = 0; i < list.count && w.fault.empty(); ++i) {
        w.path.push_back(list.moves[i]);
        T_Bitboard snapshot;
        copy_position(snapshot, b);
        T_undo undo;
        make(list, i, b, undo, white);
        ++w.makes;
        const bool legal = !(white ? white_king_attacked(b) : black_king_attacked(b));
        update_hash_key(list, i, white ? 1 : 0, b, undo);
        T_Bitboard fresh = b;
        compute_hash_key(fresh);
        if (const std::string faults = record_faults(b); !faults.empty())
            note_fault(w, "after make, " + faults);
        else if (fresh.hash_key != b.hash_key)
            note_fault(w, "update_hash_key disagrees with compute_hash_key");
        else if (b.eval != material_from_scratch(b))
            note_fault(w, "eval " + std::to_string(b.eval) + ", material from scratch " +
                              std::to_string(material_from_scratch(b)));
        if (legal && depth > 1 && w.fault.empty()) walk(b, depth - 1, w);
        unmake(b, list, i, undo, white);
        b.hash_key = snapshot.hash_key;
        if (w.fault.empty() && !same_record(snapshot, b)) note_fault(w, "unmake did not restore the record");
        check_position(snapshot, b);  // its report goes to the captured output
        w.path.pop_back();
    }
}

class MakeUnmakeWalk : public testing::TestWithParam<std::string> {};

TEST_P(MakeUnmakeWalk, EveryNodeKeepsRecordKeyAndMaterial) {
    for (const std::string& fen : {GetParam(), flip_fen(GetParam())}) {
        SCOPED_TRACE(fen);
        T_Bitboard b = position_from_fen(fen);
        const T_Bitboard start = b;
        T_walk w;
        testing::internal::CaptureStdout();
        walk(b, 3, w);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.fault, "");
        EXPECT_EQ(printed, "") << "check_position reported differences";
        EXPECT_GT(w.makes, 0u);
        EXPECT_TRUE(same_record(start, b));
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, MakeUnmakeWalk,
                         testing::Values("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                         "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                                         "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                                         "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                                         // Every corner rook can be taken by a promoting pawn while all four rights
                                         // stand, and an en-passant capture is open.
                                         "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return "position_" + std::to_string(info.index + 1);
                         });

struct T_make_case {
    const char* fen;
    const char* move;  // from and to squares (castling: the king takes its own rook)
    int type;
    const char* after;  // the position the move leads to
    int eval_change;
    bool chess960 = false;  // both FENs read as UCI_Chess960 reads them
};

// Each case also runs colour-flipped, where the same move must change eval by the opposite amount.
const T_make_case make_cases[] = {
    // A double step sets the target whether or not a pawn can take.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", move_quiet,
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", move_en_passant,
     "rnbqkbnr/ppp1p1pp/3P4/5p2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", 100},
    {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8", move_capture_promote_queen, "Q3k2r/8/8/8/8/8/8/4K3 b k - 0 1",
     600 + 1200 - 100},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", move_capture, "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1", 600},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h5", move_quiet, "r3k2r/8/8/7R/8/8/8/R3K3 b Qkq - 0 1", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", move_castle_king_side, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", move_castle_queen_side, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 0 1", 0},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", move_quiet, "r3k2r/8/8/8/8/8/4K3/R6R b kq - 0 1", 0},
    // An under-promotion that takes the rook on h8.
    {"4k2r/6P1/8/8/8/8/8/R3K2R w KQk - 0 1", "g7h8", move_capture_promote_knight, "4k2N/8/8/8/8/8/8/R3K2R b KQ - 0 1",
     600 + 400 - 100},
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", move_promote_rook, "1R2k3/8/8/8/8/8/8/4K3 b - - 0 1", 500},
    // Chess960: king and rook swap squares, the king stays where it is, and the other
    // side's rights keep their own rooks.
    {"r3k2r/8/8/8/8/8/8/5KR1 w Gkq - 0 1", "f1g1", move_castle_king_side, "r3k2r/8/8/8/8/8/8/5RK1 b kq - 0 1", 0,
     true},
    {"r3k2r/8/8/8/8/8/8/R1K5 w Akq - 0 1", "c1a1", move_castle_queen_side, "r3k2r/8/8/8/8/8/8/2KR4 b kq - 0 1", 0,
     true},
    {"4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "b1a1", move_castle_queen_side, "4k3/8/8/8/8/8/8/2KR3R b - - 0 1", 0, true},
    // Taking a rook on its right's square drops that right; a rook leaving drops its own.
    {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "b1b8", move_capture, "1R2k1r1/8/8/8/8/8/8/4K1R1 b Gg - 0 1", 600,
     true},
    {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g5", move_quiet, "1r2k1r1/8/8/6R1/8/8/8/1R2K3 b Bgb - 0 1", 0,
     true},
};

TEST(MakeMove, SingleMovesChangeExactlyWhatTheyShould) {
    for (const T_make_case& c : make_cases) {
        for (const bool flipped : {false, true}) {
            const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
            const std::string after = flipped ? flip_fen(c.after) : c.after;
            std::string wanted = c.move;
            if (flipped)
                wanted = {wanted[0], static_cast<char>('1' + '8' - wanted[1]), wanted[2],
                          static_cast<char>('1' + '8' - wanted[3])};
            SCOPED_TRACE(fen + " " + wanted);

            T_Bitboard b = position_from_fen(fen, c.chess960);
            const T_Bitboard before = b;
            T_list_moves list;
            generate_moves(b, list);
            int i = 0;
            while (i < list.count && (move_text(list.moves[i]) != wanted || move_type(list.moves[i]) != c.type)) ++i;
            ASSERT_LT(i, list.count) << "move not generated";

            const bool white = b.colour_move == 1;
            T_undo undo;
            make(list, i, b, undo, white);
            update_hash_key(list, i, white ? 1 : 0, b, undo);
            const T_Bitboard expected = position_from_fen(after, c.chess960);
            EXPECT_EQ(position_differences(b, expected), "");
            EXPECT_EQ(b.hash_key, expected.hash_key);
            EXPECT_EQ(b.eval - before.eval, flipped ? -c.eval_change : c.eval_change);

            unmake(b, list, i, undo, white);
            b.hash_key = before.hash_key;
            EXPECT_TRUE(same_record(before, b));
        }
    }
}

}  // namespace
