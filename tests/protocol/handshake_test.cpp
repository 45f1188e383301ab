#include <gtest/gtest.h>

#include "support/engine.h"

TEST(Handshake, UciAnswersFourLinesEndingWithUciok) {
    const auto result = run_engine("uci\n");
    EXPECT_EQ(result.output,
              "id name Morvane\nid author Plenoxa\noption name Hash type spin default 1 min 1 max 1024\nuciok \n");
    EXPECT_EQ(result.exit_status, 0);
}
