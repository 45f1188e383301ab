// The 32-bit engine through real Windows pipes. The machines that test it run no 32-bit
// program natively: this 64-bit driver runs under Wine's 64-bit loader, and Wine starts
// the 32-bit child with its 32-bit loader under a user-mode emulator (run_windows_32bit.sh
// sets that up and puts this program beside the 32-bit morvane.exe). Each start of the
// emulated engine costs about a minute, so one session holds every check, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "support/transcripts.h"

namespace {

// The speed and the time of a report differ from run to run, and nothing else may.
std::string with_times_masked(const std::string& text) {
    static const std::regex varying("\\b(nps|time) -?[0-9]+");
    return std::regex_replace(text, varying, "$1 N");
}

std::string read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr int start_up_ms = 600000;  // the emulated Wine takes a minute or more to start
constexpr int patience_ms = 120000;  // for what must come, at the emulator's pace

}  // namespace

TEST(Windows32BitSession, SameLinesAsLinuxThenHashStopAndQuit) {
    // What the Linux build wrote for the same first four lines, from the same sources.
    const char* linux_transcript = std::getenv("MORVANE_LINUX_TRANSCRIPT");
    ASSERT_NE(linux_transcript, nullptr) << "MORVANE_LINUX_TRANSCRIPT names the Linux build's output";
    const auto on_linux = lines_of(with_times_masked(read_file(linux_transcript)));
    ASSERT_GE(on_linux.size(), 2u) << "no Linux transcript in " << linux_transcript;
    ASSERT_EQ(on_linux.back().rfind("bestmove ", 0), 0u) << on_linux.back();

    T_child child;
    const ULONGLONG started = GetTickCount64();
    ASSERT_TRUE(start_child(child, "morvane.exe"));
    // The engine next to this program must be the 32-bit one: a 64-bit Windows runs it
    // in its 32-bit subsystem.
    BOOL emulated_32bit = FALSE;
    ASSERT_TRUE(IsWow64Process(child.process, &emulated_32bit));
    EXPECT_TRUE(emulated_32bit) << "morvane.exe beside this program is not the 32-bit build";

    for (const char* line : {"uci", "isready", "position startpos moves e2e4", "go depth 6"}) send_line(child, line);
    ASSERT_TRUE(wait_for_text(child, "uciok ", 1, start_up_ms)) << child.output;
    std::printf("start-up and handshake: %.1f s\n", static_cast<double>(GetTickCount64() - started) / 1000);
    const ULONGLONG handshake_done = GetTickCount64();
    ASSERT_TRUE(wait_for_text(child, "bestmove ", 1, patience_ms)) << child.output;
    std::printf("depth-6 search: %.1f s\n", static_cast<double>(GetTickCount64() - handshake_done) / 1000);
    read_for(child, 1000);  // the rest of the best move's line
    // Line for line the Linux build's session, speeds and times aside; every line ends in
    // CR LF.
    EXPECT_EQ(count_of(child.output, "\r\n"), count_of(child.output, "\n"));
    const std::string after_search = child.output;
    const auto on_windows = lines_of(with_times_masked(without_carriage_returns(after_search)));
    EXPECT_GE(on_windows.size(), on_linux.size());
    for (std::size_t i = 0; i < std::min(on_windows.size(), on_linux.size()); ++i)
        if (on_windows[i] != on_linux[i]) {
            ADD_FAILURE() << "line " << i + 1 << " differs from Linux's\n  32-bit: " << on_windows[i]
                          << "\n  Linux:  " << on_linux[i];
            break;
        }

    // The largest Hash fits a 32-bit process (it is large-address-aware): no message,
    // no exit, just the answer.
    send_line(child, "setoption name Hash value 1024");
    send_line(child, "isready");
    EXPECT_TRUE(wait_for_text(child, "readyok \r\n", count_of(after_search, "readyok \r\n") + 1, patience_ms))
        << child.output.substr(after_search.size());
    const auto answer = lines_of(without_carriage_returns(child.output.substr(after_search.size())));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.front(), "readyok ");

    // "stop" during "go infinite": one best move, within seconds even at the emulator's
    // pace (an engine that missed the stop would never answer).
    send_line(child, "position startpos");
    send_line(child, "go infinite");
    const int reports_before = count_of(child.output, " nps ");
    ASSERT_TRUE(wait_for_text(child, " nps ", reports_before + 5, patience_ms)) << child.output;
    const int best_moves_before = count_of(child.output, "bestmove ");
    const ULONGLONG sent = GetTickCount64();
    send_line(child, "stop");
    EXPECT_TRUE(wait_for_text(child, "bestmove ", best_moves_before + 1, 15000)) << "no bestmove within 15 s of stop";
    std::printf("stop to bestmove: %d ms\n", static_cast<int>(GetTickCount64() - sent));
    read_for(child, 500);
    EXPECT_EQ(count_of(child.output, "bestmove "), best_moves_before + 1);

    // "quit" during a search ends the process at once with status 1 and no best move.
    send_line(child, "go infinite");
    ASSERT_TRUE(wait_for_text(child, " nps ", count_of(child.output, " nps ") + 3, patience_ms))
        << child.output;
    send_line(child, "quit");
    EXPECT_EQ(wait_for_exit(child, 15000), 1);
    EXPECT_EQ(count_of(child.output, "bestmove "), best_moves_before + 1) << child.output;
}
