// UCI_ShowWDL through the real engine binary: with it on, every report with a score
// carries " wdl W D L" right after the score (best lines, iteration reports, several lines,
// a strength level's line, mates given and suffered), for the side to move of the position
// searched, never of the position searched before; with it off, none does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/eval.h"
#include "support/engine.h"
#include "support/text.h"
#include "support/transcripts.h"

namespace {

struct T_search {
    const char* fen;
    const char* setup;  // options for this search
    const char* go;
    int score_lines_at_least;
};

// White and Black to move, material from full to a few pieces, so that a score given from
// the wrong side or a material left over from the search before shows.
const T_search searches[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "go depth 6", 6},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2", "setoption name MultiPV value 3\n",
     "go depth 5", 15},
    {"8/5k2/8/3R4/8/8/2K5/8 b - - 0 1", "setoption name MultiPV value 1\n", "go depth 6", 6},
    {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "", "go depth 5", 5},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "", "go depth 3", 1},                 // mates in one
    {"7k/8/6K1/8/8/8/8/1Q6 b - - 0 1", "", "go depth 4", 1},                         // mated in one
    {"6k1/5ppp/8/8/8/8/r4PPP/1r4K1 w - - 0 1", "", "go depth 4", 1},                // mated already
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2",
     "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1200\n", "go depth 4", 3},
    {"8/8/8/4k3/8/8/2Q5/K7 w - - 0 1", "setoption name UCI_LimitStrength value false\n", "go depth 5", 5},
};

std::string session_input(bool show) {
    std::string input = "uci\n";
    if (show) input += "setoption name UCI_ShowWDL value true\n";
    input += "isready\n";
    for (const T_search& s : searches) input += std::string(s.setup) + "position fen " + s.fen + "\n" + s.go + "\n";
    return input;
}

// The chances the engine's model gives a reported score: a mate's sign is all it reads.
T_wdl expected_chances(const std::vector<std::string>& score, std::int32_t material) {
    const std::int32_t value = std::stoi(score[1]);
    if (score[0] == "mate") return wdl_from_score(value > 0 ? 999000 : -999000, material);
    return wdl_from_score(value, material);
}

}  // namespace

TEST(WdlSession, EveryScoreCarriesTheChancesOfItsOwnPosition) {
    prepare_engine_tables();
    const T_session_result result = run_engine(session_input(true));
    ASSERT_EQ(result.exit_status, 0);
    const auto lines = lines_of(result.output);
    std::size_t at = 0;
    int searches_seen = 0, mates_given = 0, mates_suffered = 0, multipv_lines = 0;
    for (const T_search& s : searches) {
        SCOPED_TRACE(s.fen);
        const std::int32_t material = wdl_material(position_from_fen(s.fen));
        int score_lines = 0;
        for (; at < lines.size() && !starts_with(lines[at], "bestmove "); ++at) {
            const auto words = words_of(lines[at]);
            std::size_t k = 0;
            while (k < words.size() && words[k] != "score") ++k;
            if (k == words.size()) {
                EXPECT_EQ(lines[at].find(" wdl "), std::string::npos) << lines[at];
                continue;
            }
            ++score_lines;
            ASSERT_GE(words.size(), k + 7) << lines[at];
            // Right after the score's two words: no bound word is ever written.
            EXPECT_EQ(words[k + 3], "wdl") << lines[at];
            const T_wdl want = expected_chances({words[k + 1], words[k + 2]}, material);
            EXPECT_EQ(words[k + 4] + " " + words[k + 5] + " " + words[k + 6],
                      std::to_string(want.win) + " " + std::to_string(want.draw) + " " + std::to_string(want.loss))
                << lines[at];
            if (words[k + 1] == "mate") (std::stoi(words[k + 2]) > 0 ? mates_given : mates_suffered) += 1;
            multipv_lines += lines[at].find(" multipv ") != std::string::npos;
        }
        EXPECT_GE(score_lines, s.score_lines_at_least);
        ASSERT_LT(at, lines.size());
        ++at;
        ++searches_seen;
    }
    EXPECT_EQ(searches_seen, static_cast<int>(std::size(searches)));
    EXPECT_GT(mates_given, 0);
    EXPECT_GT(mates_suffered, 0);
    EXPECT_GT(multipv_lines, 0);
}

// Off, or switched on and off again, nothing is added: the reports are today's.
TEST(WdlSession, OffAddsNothing) {
    const T_session_result off = run_engine(session_input(false));
    EXPECT_EQ(off.output.find("wdl"), std::string::npos);
    const T_session_result back = run_engine("uci\nsetoption name UCI_ShowWDL value true\n"
                                             "setoption name UCI_ShowWDL value false\nisready\n"
                                             "position startpos\ngo depth 1\n");
    EXPECT_EQ(mask_speed(back.output), handshake + depth_one_from_start);
}
