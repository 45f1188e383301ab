// The bench's node total changes exactly when search behaviour changes. A change that
// alters it on purpose updates tests/data/bench_total.txt in the same commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "protocol/protocol.h"
#include "search/search.h"
#include "support/engine.h"

namespace {

std::string output_of(const std::string& command) {
    FILE* pipe = popen((command + " </dev/null").c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    return pclose(pipe) == 0 ? output : "exit status not 0:\n" + output;
}

}  // namespace

// "morvane bench" and the bench tool run the same bench; testing frameworks read the
// total and the speed from its last two lines.
TEST(Bench, NodeTotalMatchesTheRecordedValue) {
    std::ifstream expected_file(std::string(MORVANE_TEST_DATA) + "/bench_total.txt");
    std::string expected;
    expected_file >> expected;
    ASSERT_FALSE(expected.empty());

    for (const std::string& command : {std::string(MORVANE_BENCH), std::string(MORVANE_BINARY) + " bench"}) {
        const std::string output = output_of(command);
        const std::string label = "\nNodes searched: ";
        const auto at = output.find(label);
        ASSERT_NE(at, std::string::npos) << command << "\n" << output;
        const auto end = output.find('\n', at + 1);
        EXPECT_EQ(output.substr(at + label.size(), end - at - label.size()), expected)
            << "search behaviour changed; if on purpose, record the new total";
        EXPECT_EQ(output.compare(end, 15, "\nNodes/second: "), 0) << output;
        EXPECT_EQ(output.find('\n', end + 1), output.size() - 1) << "the speed is the last line:\n" << output;
    }
}

// The bench searches only positions a client could send: both kings, and the side not to
// move not in check.
TEST(Bench, EveryPositionIsOneTheEngineAccepts) {
    prepare_engine_tables();
    for (int i = 0; i < bench_position_count; ++i)
        EXPECT_TRUE(position_searchable(position_from_fen(bench_positions[i]))) << bench_positions[i];
}
