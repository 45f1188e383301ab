// The chances of a win, a draw and a loss that a score stands for: always three numbers
// from 0 to 1000 that sum to 1000, certain for a mate, growing with the score at every
// material, and the same for either side of an even score.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "eval/eval.h"
#include "support/engine.h"

namespace {

// Materials from below the model's range to above it (positions with promoted pieces).
const std::int32_t materials[] = {0, 3, 10, 17, 30, 45, 60, 78, 100, 999};

// Scores as the reports give them: centipawns up to the mate scores' edge.
const std::int32_t scores[] = {-900000, -100000, -5000, -1200, -400, -150, -60, -25, -1, 0,
                               1,       25,      60,    150,   400,  1200, 5000, 100000, 900000};

}  // namespace

TEST(Wdl, ThreeChancesFromZeroToAThousandSummingToAThousand) {
    for (const std::int32_t m : materials)
        for (const std::int32_t s : scores) {
            const T_wdl c = wdl_from_score(s, m);
            SCOPED_TRACE(testing::Message() << "score " << s << " material " << m);
            EXPECT_GE(c.win, 0);
            EXPECT_GE(c.draw, 0);
            EXPECT_GE(c.loss, 0);
            EXPECT_EQ(c.win + c.draw + c.loss, 1000);
        }
}

TEST(Wdl, MatesAreCertainAndTheirEdgeIsStillAScore) {
    struct T_case {
        std::int32_t score;
        T_wdl expected;
    };
    const T_case cases[] = {
        {900001, {1000, 0, 0}},   {999000, {1000, 0, 0}},   {INT32_MAX, {1000, 0, 0}},
        {-900001, {0, 0, 1000}},  {-999000, {0, 0, 1000}},  {-INT32_MAX, {0, 0, 1000}},
        {INT32_MIN, {0, 0, 1000}},
    };
    for (const std::int32_t m : materials)
        for (const T_case& c : cases) {
            const T_wdl got = wdl_from_score(c.score, m);
            EXPECT_EQ(got.win, c.expected.win) << c.score << " at " << m;
            EXPECT_EQ(got.draw, c.expected.draw) << c.score << " at " << m;
            EXPECT_EQ(got.loss, c.expected.loss) << c.score << " at " << m;
        }
    // 900000 itself is reported in centipawns, and is a won position, not a mate: no loss,
    // the win all but certain.
    const T_wdl edge = wdl_from_score(900000, 40);
    EXPECT_EQ(edge.loss, 0);
    EXPECT_GE(edge.win, 999);
}

// Every score step up, at every material: the win never falls, the loss never rises; an
// even score is even; a pawn or more ahead wins more often than it loses, and a large
// edge is all but won.
TEST(Wdl, GrowsWithTheScoreAndMirrorsForTheOtherSide) {
    for (const std::int32_t m : materials) {
        SCOPED_TRACE(testing::Message() << "material " << m);
        T_wdl before = wdl_from_score(-3000, m);
        for (std::int32_t s = -2999; s <= 3000; ++s) {
            const T_wdl c = wdl_from_score(s, m);
            ASSERT_GE(c.win, before.win) << s;
            ASSERT_LE(c.loss, before.loss) << s;
            before = c;
            const T_wdl mirrored = wdl_from_score(-s, m);
            ASSERT_EQ(c.win, mirrored.loss) << s;
            ASSERT_EQ(c.loss, mirrored.win) << s;
        }
        const T_wdl even = wdl_from_score(0, m);
        EXPECT_EQ(even.win, even.loss);
        EXPECT_GT(wdl_from_score(100, m).win, wdl_from_score(100, m).loss);
        EXPECT_GE(wdl_from_score(3000, m).win, 990);
    }
}

TEST(Wdl, MaterialCountsEveryPieceButTheKings) {
    prepare_engine_tables();
    struct T_case {
        const char* fen;
        std::int32_t material;
    };
    const T_case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3QK2r b - - 0 1", 14},
        {"4k3/8/8/8/8/8/pp6/NB2K3 w - - 0 1", 8},
        // Promoted queens count as queens.
        {"QQQQk3/8/8/8/8/8/8/QQQQK3 w - - 0 1", 72},
    };
    for (const T_case& c : cases) EXPECT_EQ(wdl_material(position_from_fen(c.fen)), c.material) << c.fen;
}
