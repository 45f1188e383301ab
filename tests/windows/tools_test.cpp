// The perft and bench tools built for Windows give the same numbers as the Linux build:
// the recorded perft counts and the recorded bench total.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver.h"

namespace {

std::string tool_output(const std::string& program, const std::string& arguments) {
    T_child child;
    if (!start_child(child, program, arguments)) return "";
    close_input(child);
    const int status = wait_for_exit(child, 300000);
    EXPECT_EQ(status, 0) << program << " " << arguments;
    return without_carriage_returns(child.output);
}

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

TEST(WindowsTools, PerftCountsAtDepthThreeAreTheRecordedOnes) {
    constexpr int depth = 3;
    std::ifstream file(MORVANE_TEST_DATA "/perft.txt");
    ASSERT_TRUE(file) << MORVANE_TEST_DATA "/perft.txt";
    int positions = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t separator = line.find(';');
        const std::string fen = line.substr(0, line.find_last_not_of(' ', separator - 1) + 1);
        std::istringstream counts(line.substr(separator + 1));
        std::string count;
        for (int d = 1; d <= depth; ++d) counts >> count;
        const std::string output = tool_output("morvane-perft.exe", std::to_string(depth) + " " + fen);
        EXPECT_NE(output.find("\nNodes searched: " + count + "\n"), std::string::npos) << fen << "\n" << output;
        ++positions;
    }
    // The data file was found and read; how many positions it holds is its own business.
    EXPECT_GT(positions, 0);
}

TEST(WindowsTools, BenchTotalIsTheRecordedOneAndTheEngineIsSilenced) {
    const std::string output = tool_output("morvane-bench.exe", "");
    EXPECT_NE(output.find("Nodes searched: " + first_line_of(MORVANE_TEST_DATA "/bench_total.txt") + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("info"), std::string::npos) << "engine output was not silenced";
    EXPECT_EQ(output.find("bestmove"), std::string::npos) << "engine output was not silenced";
}
