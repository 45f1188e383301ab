// Quiescence search on small positions: stand pat, target pruning, king captures, fail-soft
// results and the principal variation. Every case runs twice, as written for White and as
// its colour-flipped mirror for Black, and every call must hand the record back unchanged.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "eval/eval.h"
#include "search/search.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

constexpr std::int32_t wide = 10000000;
constexpr u32 path_base = 9000;  // PV_path.moves[k] holds path_base + k

std::int32_t stand_pat_of(const std::string& fen) {
    const T_Bitboard b = position_from_fen(fen);
    return evaluate_position(b) + b.eval;
}

std::string record_changes(const T_Bitboard& before, const T_Bitboard& after) {
    std::ostringstream out;
    out << position_differences(before, after);
    if (before.hash_key != after.hash_key) out << "hash_key differs; ";
    if (before.eval != after.eval) out << "eval " << before.eval << " became " << after.eval << "; ";
    if (before.minor_square_sum != after.minor_square_sum)
        out << "minor_square_sum " << before.minor_square_sum << " became " << after.minor_square_sum << "; ";
    if (before.taking_passage_x != after.taking_passage_x || before.taking_passage_y != after.taking_passage_y)
        out << "en-passant coordinates differ; ";
    return out.str();
}

void reset_lines() {
    for (int k = 0; k <= max_ply; ++k) {
        PV_path.moves[k] = path_base + static_cast<u32>(k);
        PV_line.moves[k] = 1;
    }
    PV_line.score_move = 12345;
    PV_line.length = -1;
}

bool pv_line_untouched() { return PV_line.length == -1 && PV_line.score_move == 12345 && PV_line.moves[0] == 1; }

// The node for `fen` (White to move) with the window (alpha, beta), or its mirror image:
// the flipped position with Black to move and the window (-beta, -alpha). The mirror's
// result is negated back, so both runs must give the same number.
std::int32_t quiesce_side(const std::string& fen, std::int32_t alpha, std::int32_t beta, int ply, bool pv_node,
                          bool mirrored) {
    T_Bitboard b = position_from_fen(mirrored ? flip_fen(fen) : fen);
    const T_Bitboard before = b;
    const std::int32_t score =
        mirrored ? -quiesce_black(b, -beta, -alpha, ply, pv_node) : quiesce_white(b, alpha, beta, ply, pv_node);
    EXPECT_EQ(record_changes(before, b), "");
    return score;
}

const char* side_name(bool mirrored) { return mirrored ? "Black, mirrored" : "White"; }

// White's rook on e1 stands on Black's king; the king could also take the queen on g2.
const std::string king_en_prise = "4k3/8/8/8/8/8/6q1/4RK2 w - - 0 1";

// The rook on d1 can take whatever stands on d5, and nothing else can be taken.
std::string rook_takes(char victim) { return std::string("7k/8/8/3") + victim + "4/8/8/8/K2R4 w - - 0 1"; }
// After Rxd5: 600 of material, the rook sees d6..d8 and d4..d1 (7), both kings in the
// end game on squares worth 0.
constexpr std::int32_t after_rook_takes = 607;

TEST(Quiesce, StandPatAtOrAboveBetaReturnsWithoutSearching) {
    prepare_engine_tables();
    const std::int32_t sp = stand_pat_of(king_en_prise);
    for (const bool mirrored : {false, true}) {
        for (const std::int32_t beta : {sp, sp - 50}) {
            SCOPED_TRACE(testing::Message() << side_name(mirrored) << ", beta = stand pat - " << sp - beta);
            reset_lines();
            // The king capture would score far more: it must not even be looked at.
            EXPECT_EQ(quiesce_side(king_en_prise, beta - 1000, beta, 3, true, mirrored), sp);
            EXPECT_TRUE(pv_line_untouched());
        }
    }
}

TEST(Quiesce, NoTacticalMoveGivesStandPat) {
    prepare_engine_tables();
    // Pawn a5 and the kings have only quiet moves.
    const std::string fen = "4k3/8/8/P7/8/8/8/4K3 w - - 0 1";
    const std::int32_t sp = stand_pat_of(fen);
    ASSERT_EQ(sp, 210);  // 100 of material + 110, worked out in the evaluation tests
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(side_name(mirrored));
        const int sign = mirrored ? -1 : 1;

        reset_lines();  // stand pat raises alpha: the line ends here
        EXPECT_EQ(quiesce_side(fen, -1000, 1000, 3, true, mirrored), sp);
        EXPECT_EQ(PV_line.length, 3);
        EXPECT_EQ(PV_line.score_move, sign * sp);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(PV_line.moves[k], path_base + k);

        reset_lines();  // fail low: the node moved no bound and leaves the line alone
        EXPECT_EQ(quiesce_side(fen, sp + 1, sp + 100, 3, true, mirrored), sp);
        EXPECT_TRUE(pv_line_untouched());

        reset_lines();  // without the pv flag the lines are never written
        EXPECT_EQ(quiesce_side(fen, -1000, 1000, 3, false, mirrored), sp);
        EXPECT_TRUE(pv_line_untouched());
        EXPECT_EQ(PV_path.moves[3], path_base + 3);
    }
}

// alpha - stand pat beyond 160 drops pawns from the targets, beyond 500 also knights and
// bishops, beyond 700 also rooks. Queens, kings, plain promotions and en passant stay.
TEST(Quiesce, TargetPruningThresholds) {
    prepare_engine_tables();
    struct T_case {
        std::string fen;
        std::int32_t shortfall;              // alpha - stand pat
        std::optional<std::int32_t> result;  // the searched move's score; none: pruned, stand pat
    };
    // b7 promotes: b8=Q is worth 1200 with both kings in the end game.
    const std::string promotion = "7k/1P6/8/8/8/8/8/K7 w - - 0 1";
    // exd6 en passant: 100 of material, d6 40 + 20 + 10 + 10 + passed 70.
    const std::string en_passant = "7k/8/8/3pP3/8/8/8/K7 w - d6 0 1";
    const T_case cases[] = {
        {rook_takes('p'), 0, after_rook_takes},
        {rook_takes('p'), 160, after_rook_takes},  // the test is strict
        {rook_takes('p'), 161, std::nullopt},
        {rook_takes('n'), 161, after_rook_takes},
        {rook_takes('n'), 500, after_rook_takes},
        {rook_takes('n'), 501, std::nullopt},
        {rook_takes('b'), 500, after_rook_takes},
        {rook_takes('b'), 501, std::nullopt},
        {rook_takes('p'), 501, std::nullopt},
        {rook_takes('r'), 501, after_rook_takes},
        {rook_takes('r'), 700, after_rook_takes},
        {rook_takes('r'), 701, std::nullopt},
        {rook_takes('q'), 701, after_rook_takes},
        {rook_takes('q'), 100000, after_rook_takes},
        {promotion, 100000, 1200},
        {en_passant, 100000, 250},
    };
    for (const auto& c : cases) {
        const std::int32_t sp = stand_pat_of(c.fen);
        ASSERT_LT(sp, c.result.value_or(sp + 1)) << c.fen;  // a searched move must show in the result
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << side_name(mirrored) << ": " << c.fen << ", alpha = stand pat + " << c.shortfall);
            const std::int32_t alpha = sp + c.shortfall;
            EXPECT_EQ(quiesce_side(c.fen, alpha, alpha + 10000, 2, false, mirrored), c.result.value_or(sp));
        }
    }
}

TEST(Quiesce, KingCaptureEndsTheNodeWithAMateScore) {
    prepare_engine_tables();
    const std::int32_t sp = stand_pat_of(king_en_prise);
    struct T_case {
        int ply;
        std::int32_t alpha;
        std::int32_t expected;
    };
    const T_case cases[] = {
        {1, -wide, 999000},
        {7, -wide, 993000},
        {7, sp + 5000, 993000},  // the king is never pruned from the targets
        {99, -wide, 901000},
    };
    for (const auto& c : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << side_name(mirrored) << ", ply " << c.ply << ", alpha " << c.alpha);
            reset_lines();
            EXPECT_EQ(quiesce_side(king_en_prise, c.alpha, wide, c.ply, true, mirrored), c.expected);
            // The line ends at the capturing node; the capture itself is only on the path.
            EXPECT_EQ(PV_line.length, c.ply);
            EXPECT_EQ(PV_line.score_move, (mirrored ? -1 : 1) * c.expected);
            EXPECT_EQ(PV_line.moves[c.ply - 1], path_base + c.ply - 1);
            EXPECT_EQ(move_captured(PV_path.moves[c.ply]), king);
        }
    }
}

TEST(Quiesce, MaxPlyReturnsStandPatAtOnce) {
    prepare_engine_tables();
    const std::int32_t sp = stand_pat_of(king_en_prise);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(side_name(mirrored));
        reset_lines();
        EXPECT_EQ(quiesce_side(king_en_prise, -wide, wide, max_ply, true, mirrored), sp);
        EXPECT_EQ(PV_path.moves[max_ply], path_base + max_ply);  // no move made there
    }
}

TEST(Quiesce, ResultsAreNotClampedToTheWindow) {
    prepare_engine_tables();
    const std::string fen = rook_takes('q');
    const std::int32_t sp = stand_pat_of(fen);
    ASSERT_LT(sp, 0);
    struct T_case {
        const char* name;
        std::int32_t alpha;
        std::int32_t beta;
        std::int32_t expected;
    };
    const T_case cases[] = {
        {"the capture cuts off above beta", -wide, 100, after_rook_takes},
        {"the capture cuts off, beta just above stand pat", -wide, sp + 1, after_rook_takes},
        {"even the capture fails low", 1000, 2000, after_rook_takes},
    };
    for (const auto& c : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << side_name(mirrored) << ", " << c.name);
            EXPECT_EQ(quiesce_side(fen, c.alpha, c.beta, 1, false, mirrored), c.expected);
        }
    }
}

TEST(Quiesce, PrincipalVariationFollowsTheBestCapture) {
    prepare_engine_tables();
    constexpr int d1 = 3, d5 = 35;
    const u32 rook_takes_queen = make_move_word(queen, move_capture, d1, d5, rook);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(side_name(mirrored));
        reset_lines();
        EXPECT_EQ(quiesce_side(rook_takes('q'), -wide, wide, 2, true, mirrored), after_rook_takes);
        EXPECT_EQ(PV_line.length, 3);
        EXPECT_EQ(PV_line.score_move, (mirrored ? -1 : 1) * after_rook_takes);
        EXPECT_EQ(PV_line.moves[0], path_base + 0);
        EXPECT_EQ(PV_line.moves[1], path_base + 1);
        // The mirrored capture goes d8 to d4.
        EXPECT_EQ(PV_line.moves[2], mirrored ? make_move_word(queen, move_capture, 59, 27, rook) : rook_takes_queen);
    }
}

TEST(Quiesce, StandPatKeepsTheLineWhenEveryCaptureLoses) {
    prepare_engine_tables();
    // Qxd5 is met by exd5: standing pat is better.
    const std::string fen = "7k/8/4p3/3p4/8/8/8/K2Q4 w - - 0 1";
    const std::int32_t sp = stand_pat_of(fen);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(side_name(mirrored));
        reset_lines();
        EXPECT_EQ(quiesce_side(fen, -wide, wide, 2, true, mirrored), sp);
        EXPECT_EQ(PV_line.length, 2);
        EXPECT_EQ(PV_line.score_move, (mirrored ? -1 : 1) * sp);
        EXPECT_EQ(PV_line.moves[0], path_base + 0);
        EXPECT_EQ(PV_line.moves[1], path_base + 1);
    }
}

}  // namespace
