// The perft tool's output is read by scripts: one "move: count" line per legal root
// move, an empty line, and the total last; anything unusable is refused with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct T_run {
    std::string output;
    int status;
};

T_run run_perft(const std::string& arguments) {
    const std::string command = std::string(MORVANE_PERFT) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(PerftTool, PrintsEachRootMoveThenTheTotal) {
    const auto start = run_perft("3");
    EXPECT_EQ(start.status, 0);
    EXPECT_NE(start.output.find("\ne2e4: 600\n"), std::string::npos) << start.output;
    EXPECT_NE(start.output.find("\ng1f3: 440\n"), std::string::npos) << start.output;
    const std::string tail = "\n\nNodes searched: 8902\n";
    ASSERT_GE(start.output.size(), tail.size());
    EXPECT_EQ(start.output.substr(start.output.size() - tail.size()), tail);

    // Promotions carry a lowercase letter; the FEN may come as separate arguments.
    const auto promotion = run_perft("1 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(promotion.status, 0);
    for (const char* move : {"b7b8q: 1\n", "b7b8r: 1\n", "b7b8b: 1\n", "b7b8n: 1\n"})
        EXPECT_NE(promotion.output.find(move), std::string::npos) << promotion.output;
    EXPECT_NE(promotion.output.find("Nodes searched: 9\n"), std::string::npos) << promotion.output;
}

TEST(PerftTool, RefusesWhatItCannotCount) {
    for (const char* arguments :
         {"", "x", "3x", "-1", "2 8/8/8/8/8/8/8/8 w - - 0 1", "2 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"}) {
        SCOPED_TRACE(arguments);
        const auto run = run_perft(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
    }
}
