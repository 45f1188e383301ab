// The bench's node total changes exactly when search behaviour changes. A change that
// alters it on purpose updates tests/data/bench_total.txt in the same commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

TEST(Bench, NodeTotalMatchesTheRecordedValue) {
    std::ifstream expected_file(std::string(MORVANE_TEST_DATA) + "/bench_total.txt");
    std::string expected;
    expected_file >> expected;
    ASSERT_FALSE(expected.empty());

    FILE* pipe = popen(MORVANE_BENCH " </dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    ASSERT_EQ(pclose(pipe), 0);

    const std::string label = "Nodes searched: ";
    const auto at = output.find(label);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string total = output.substr(at + label.size(), output.find('\n', at) - at - label.size());
    EXPECT_EQ(total, expected) << "search behaviour changed; if on purpose, record the new total";
}
