// Sessions piped into the real engine, compared byte for byte with their exit status:
// the handshake, commands that must stay silent or warn, the Hash option, how the
// engine ends, and the edges of line reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine.h"
#include "support/transcripts.h"

namespace {

// The blank before the line feed is part of the reply: outputs are compared as whole strings, so
// losing it would fail each case that expects this line.
const std::string ready_reply = "readyok \n";
const std::string unknown = "WARNING ! Unknown command\n";

// One piped session: `input` is all the engine gets before its input ends, `output` all it must
// write, and `what` only labels a failure.
struct T_session_case {
    const char* what;
    std::string input;
    std::string output;
    int exit_status;
};

// Each case gets its own `run_engine` call, so no option or position carries over from the one
// before. The checks are EXPECT, not ASSERT, so a failing case doesn't hide those after it, and
// the trace tells apart failures that all report the same source line.
void expect_sessions(const std::vector<T_session_case>& cases) {
    for (const T_session_case& c : cases) {
        SCOPED_TRACE(c.what);
        const T_session_result result = run_engine(c.input);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exit_status, c.exit_status);
    }
}

// The reply is spelled out here, while the other tests use `uci_reply`; a new, changed or
// reordered option row has to be matched in both.
TEST(Handshake, UciAnswersWithTheIdsAndEveryOption) {
    const auto result = run_engine("uci\n");
    EXPECT_EQ(result.output,
              "id name Morvane\nid author Plenoxa\noption name Hash type spin default 1 min 1 max 1024\noption name MultiPV type spin default 1 min 1 max 32\noption name UCI_ShowWDL type check default false\noption name Clear Hash type button\noption name UCI_Chess960 type check default false\noption name Ponder type check default false\noption name Move Overhead type spin default 0 min 0 max 5000\noption name UCI_LimitStrength type check default false\noption name UCI_Elo type spin default 1500 min 400 max 1850\nuciok \n");
    EXPECT_EQ(result.exit_status, 0);
}

// Silence alone could also mean a dead engine, so most cases end with "isready" to show that it
// still reads and answers.
TEST(Handshake, RepliesAndSilences) {
    expect_sessions({
        {"isready", "isready\n", ready_reply, 0},
        {"uci then isready", "uci\nisready\n", uci_reply + ready_reply, 0},
        {"position works before uci", "position startpos moves e2e4 e7e5\nisready\n", ready_reply, 0},
        {"ignored commands", "ucinewgame\ndebug on\ndebug off\nponderhit\nstop\n", "", 0},
        {"ignored commands after uci", "uci\nucinewgame\ndebug on\nponderhit\nstop\nisready\n", uci_reply + ready_reply,
         0},
    });
}

// Comparing the whole output proves that there is exactly one warning, and the "isready" after it
// that the engine carried on. The empty string sends a bare line feed, so a blank line warns too.
TEST(Handshake, UnrecognisedLinesWarnOnce) {
    // Commands are matched whole: no trimming, no case folding, and the words that
    // take arguments need their blank.
    for (const char* line :
         {"", "uci ", " uci", "UCI", "isready ", "quit ", "position", "setoption", "debug", "ucinewgame ", "xyzzy"}) {
        // The quotes make leading and trailing blanks, and the empty line, visible in a failure.
        SCOPED_TRACE(std::string("\"") + line + "\"");
        const T_session_result result = run_engine(std::string(line) + "\nisready\n");
        EXPECT_EQ(result.output, unknown + ready_reply);
        EXPECT_EQ(result.exit_status, 0);
    }
}

// A clamped size doesn't show in the output: these cases prove only that the line is accepted
// silently and the engine goes on.
TEST(Handshake, HashOption) {
    // Written as escapes so that the expected bytes don't depend on the encoding of this source
    // file.
    const std::string nothing_to_free =
        "\xee\xf1\xe2\xee\xe1\xee\xe6\xe4\xe0\xf2\xfc\x20\xed\xe5\xf7\xe5\xe3\xee\x20\n";
    expect_sessions({
        {"-1 is ignored", "uci\nsetoption name Hash value -1\nisready\n", uci_reply + ready_reply, 0},
        {"0 is clamped to 1", "uci\nsetoption name Hash value 0\nisready\n", uci_reply + ready_reply, 0},
        {"5000 is clamped to 1024", "uci\nsetoption name Hash value 5000\nisready\n", uci_reply + ready_reply, 0},
        {"64", "uci\nsetoption name Hash value 64\nisready\n", uci_reply + ready_reply, 0},
        {"other options", "uci\nsetoption name Threads value 2\nisready\n", uci_reply + ready_reply, 0},
        {"other options before uci", "setoption name Threads value 2\nisready\n", ready_reply, 0},
        // No table exists before "uci": there is nothing to free, and the engine gives up.
        {"Hash before uci", "setoption name Hash value 64\nisready\n", nothing_to_free, 1},
    });
}

// The exit status tells the two endings apart: 0 when the input runs out, 1 after "quit", which
// also leaves later lines unanswered.
TEST(Handshake, HowTheEngineEnds) {
    expect_sessions({
        {"end of input", "isready\n", ready_reply, 0},
        {"no input at all", "", "", 0},
        {"quit", "quit\nisready\n", "", 1},
        {"quit after uci", "uci\nquit\nisready\n", uci_reply, 1},
        {"quit with a blank is not quit", "quit \nisready\n", unknown + ready_reply, 0},
    });
}

TEST(Handshake, LineReadingEdges) {
    // The limit counts neither the line feed nor a carriage return before it: 65535 characters
    // pass with both, 65536 don't. As a run of x is no command, an accepted line shows up as one
    // warning.
    const std::string longest(65535, 'x');
    expect_sessions({
        {"last line without a line feed", "uci\nisready", uci_reply + ready_reply, 0},
        {"carriage return before the line feed", "isready\r\nuci\r\n", ready_reply + uci_reply, 0},
        {"longest line", longest + "\nisready\n", unknown + ready_reply, 0},
        {"longest line with a carriage return", longest + "\r\nisready\n", unknown + ready_reply, 0},
        {"longest line at end of input", longest, unknown, 0},
        // One character more ends the engine: nothing for that line or any later one.
        {"line too long", "isready\n" + longest + "x\nisready\n", ready_reply, 0},
        {"line too long at end of input", "isready\n" + longest + "x", ready_reply, 0},
    });
}

}  // namespace
