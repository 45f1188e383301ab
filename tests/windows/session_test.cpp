// Sessions with the Windows engine through real Windows pipes, as a Windows GUI holds
// them: the same bytes as on Linux (with carriage returns), and the input poll of a search
// answering "stop", "quit", "isready" and a closed pipe while the search runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "support/text.h"
#include "support/transcripts.h"

namespace {

const std::string engine = "morvane.exe";

// What the Linux build writes for the same session: line feeds alone, speed and time masked.
std::string as_on_linux(const std::string& output) { return mask_speed(without_carriage_returns(output)); }

// An engine after the handshake, searching the start position with `go`.
void start_search(T_child& child, const std::string& go) {
    ASSERT_TRUE(start_child(child, engine));
    for (const char* line : {"uci", "isready", "position startpos"}) send_line(child, line);
    send_line(child, go);
}

constexpr int patience_ms = 60000;  // for what must come, however slow the machine

}  // namespace

TEST(WindowsSession, HandshakeUnknownCommandAndDepthOneAreTheLinuxLines) {
    const T_run run =
        run_session(engine, {{"uci", 0}, {"isready", 0}, {"hello", 0}, {"position startpos", 0}, {"go depth 1", 0}});
    EXPECT_EQ(run.exit_status, 0);
    // Standard output is in text mode, as for any Windows console program.
    EXPECT_EQ(count_of(run.output, "\r\n"), count_of(run.output, "\n")) << run.output;
    EXPECT_EQ(lines_of(as_on_linux(run.output)),
              lines_of(handshake + "WARNING ! Unknown command\n" + depth_one_from_start));
}

TEST(WindowsSession, StopEndsAnInfiniteSearchAtOnce) {
    T_child child;
    start_search(child, "go infinite");
    ASSERT_TRUE(wait_for_text(child, "info  nps ", 5, patience_ms)) << child.output;
    const ULONGLONG sent = GetTickCount64();
    send_line(child, "stop");
    EXPECT_TRUE(wait_for_text(child, "bestmove ", 1, 2000)) << "no bestmove within 2 s of stop";
    const ULONGLONG answered = GetTickCount64() - sent;
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, patience_ms), 0);
    EXPECT_EQ(count_of(child.output, "bestmove "), 1) << child.output;
    RecordProperty("stop_to_bestmove_ms", static_cast<int>(answered));
}

// "stop" right behind its "go", in the same write: after the command loop's read it waits
// in the engine's own buffer, where no pipe query can see it, and still the first poll
// (at the 50,002nd leaf, in the eighth iteration) must take it. The Linux build stops at
// the same leaf with the same report.
TEST(WindowsSession, StopInTheSameWriteAsItsGoIsTakenByTheFirstPoll) {
    T_child child;
    start_search(child, "go infinite\nstop");
    EXPECT_TRUE(wait_for_text(child, "bestmove ", 1, patience_ms)) << child.output;
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, patience_ms), 0);
    const auto lines = lines_of(as_on_linux(child.output));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{
                  "info  nps N depth 8 score cp 6 nodes 92513 time T hashfull 749 pv e2e3 e7e5 f1e2 d8g5 g2g3 f8e7 g1f3 g5f5 ",
                  "bestmove e2e3"}));
}

// The engine's millisecond clock on Windows: a fixed time per move is neither cut short
// nor overrun (the margins allow for a loaded machine, not for a wrong clock).
TEST(WindowsSession, FixedTimePerMoveIsKept) {
    T_child child;
    start_search(child, "go movetime 1000");
    const ULONGLONG sent = GetTickCount64();
    ASSERT_TRUE(wait_for_text(child, "bestmove ", 1, patience_ms)) << child.output;
    const ULONGLONG answered = GetTickCount64() - sent;
    EXPECT_GE(answered, 500u);
    EXPECT_LE(answered, 1500u);
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, patience_ms), 0);
}

TEST(WindowsSession, QuitDuringASearchEndsTheProcessWithStatusOne) {
    T_child child;
    start_search(child, "go infinite");
    ASSERT_TRUE(wait_for_text(child, "info  nps ", 4, patience_ms)) << child.output;
    send_line(child, "quit");
    EXPECT_EQ(wait_for_exit(child, 5000), 1);
    EXPECT_EQ(count_of(child.output, "bestmove"), 0) << child.output;
}

TEST(WindowsSession, IsreadyDuringASearchIsAnsweredAndTheSearchGoesOn) {
    T_child child;
    start_search(child, "go infinite");
    ASSERT_TRUE(wait_for_text(child, "info  nps ", 4, patience_ms)) << child.output;
    send_line(child, "isready");
    ASSERT_TRUE(wait_for_text(child, "readyok \r\n", 2, 2000)) << "no readyok within 2 s";
    const std::size_t answered_at = child.output.rfind("readyok ");
    // Still searching: more reports come after the reply, and no best move yet.
    ASSERT_TRUE(wait_for_text(child, "info ", count_of(child.output, "info ") + 1, patience_ms));
    EXPECT_NE(child.output.find("info ", answered_at), std::string::npos);
    EXPECT_EQ(count_of(child.output, "bestmove"), 0);
    send_line(child, "stop");
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, patience_ms), 0);
    EXPECT_EQ(count_of(child.output, "bestmove "), 1) << child.output;
}

// The interface's end of the engine's input closes while a finite search runs: every poll
// after that sees the broken pipe, reads nothing and carries on; the search ends at its
// own depth, and the next read of the command loop ends the program normally.
TEST(WindowsSession, InputClosedDuringASearchLetsItFinish) {
    constexpr int depth = 11;
    T_child child;
    start_search(child, "go depth " + std::to_string(depth));
    ASSERT_TRUE(wait_for_text(child, "info  nps ", depth - 2, patience_ms)) << child.output;
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, 4 * patience_ms), 0);
    const auto lines = lines_of(as_on_linux(child.output));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 1].rfind("bestmove ", 0), 0u) << child.output;
    EXPECT_NE(lines[lines.size() - 2].find(" depth " + std::to_string(depth) + " "), std::string::npos)
        << "the search did not reach its depth: " << lines[lines.size() - 2];
}

// Windows has no broken-pipe signal: the failed writes must neither end nor hang the engine.
TEST(WindowsSession, OutputClosedByTheInterfaceNeitherKillsNorHangsTheEngine) {
    T_child child;
    start_search(child, "go depth 6");
    close_output(child);
    send_line(child, "position startpos moves e2e4");
    send_line(child, "go depth 5");
    close_input(child);
    EXPECT_EQ(wait_for_exit(child, patience_ms), 0);
}
