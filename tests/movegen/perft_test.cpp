// Perft from tests/data/perft.txt, each position also colour-flipped: the flipped
// tree runs through the black twin of every white function, so a fault in either
// half of a mirror pair shows as a count mismatch.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/flip.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_TESTS_SANITIZED 1
#endif
#endif

namespace {

// Sanitizer and unoptimised builds count about fifty times slower; there each position
// stops before the first depth of more than a million leaves, so the whole table still
// runs in seconds. Optimised builds check every count in the file.
#if defined(MORVANE_TESTS_SANITIZED) || !defined(__OPTIMIZE__)
constexpr u64 leaf_budget = 1'000'000;
#else
constexpr u64 leaf_budget = ~u64{0};
#endif

struct T_perft_case {
    std::string name;
    std::string fen;
    std::vector<u64> counts;  // counts[d - 1] is the leaf count at depth d
};

void PrintTo(const T_perft_case& c, std::ostream* out) { *out << c.fen; }

std::vector<T_perft_case> load_perft_cases() {
    std::vector<T_perft_case> cases;
    std::ifstream file(MORVANE_TEST_DATA "/perft.txt");
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find(';');
        T_perft_case c;
        c.fen = line.substr(0, bar);
        while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
        if (bar != std::string::npos) {
            std::istringstream counts(line.substr(bar + 1));
            for (u64 n; counts >> n;) c.counts.push_back(n);
        }
        c.name = "position_" + std::to_string(++number);
        cases.push_back(c);
        cases.push_back({c.name + "_flipped", flip_fen(c.fen), c.counts});
    }
    return cases;
}

class Perft : public testing::TestWithParam<T_perft_case> {};

TEST_P(Perft, LeafCountsMatchAtEveryDepth) {
    const T_perft_case& c = GetParam();
    ASSERT_FALSE(c.counts.empty()) << "no counts after ';' for " << c.fen;
    T_Bitboard b = position_from_fen(c.fen);
    for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
        if (depth > 1 && c.counts[depth - 1] > leaf_budget) break;
        EXPECT_EQ(perft(b, static_cast<int>(depth)), c.counts[depth - 1]) << "depth " << depth << ", " << c.fen;
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, Perft, testing::ValuesIn(load_perft_cases()),
                         [](const testing::TestParamInfo<T_perft_case>& info) { return info.param.name; });

TEST(PerftData, FileIsReadable) { EXPECT_FALSE(load_perft_cases().empty()) << MORVANE_TEST_DATA "/perft.txt"; }

TEST(FlipFen, MirrorsEveryField) {
    EXPECT_EQ(flip_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
              "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1");
    EXPECT_EQ(flip_fen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3"),
              "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w Qk e6 0 3");
}

}  // namespace
