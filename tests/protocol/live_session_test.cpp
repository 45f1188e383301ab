// Sessions written line by line while the engine works, as a client writes them, with
// every time measured here, outside the engine: a fixed time per move is kept, "isready"
// is answered during a search without disturbing it, and an infinite search answers only
// after "stop".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine.h"
#include "support/transcripts.h"

namespace {

const char* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const char* const bare_kings = "8/8/8/3k4/8/8/3K4/8 w - - 0 1";

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

int depth_of(const std::string& report) {
    const auto at = report.find(" depth ");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 7);
}

// An engine past the handshake.
T_live_engine ready_engine() {
    T_live_engine engine = start_live_engine();
    send_text(engine, "uci\nisready\n");
    EXPECT_TRUE(wait_for_line(engine, "readyok ", 10000));
    return engine;
}

// Waits for an iteration report of at least `depth`; its depth, or -1.
int wait_for_depth(T_live_engine& engine, int depth, double timeout_ms) {
    const double deadline = session_ms(engine) + timeout_ms;
    while (wait_for_line(engine, "info  nps ", deadline - session_ms(engine)))
        if (depth_of(engine.lines[engine.next - 1].text) >= depth) return depth_of(engine.lines[engine.next - 1].text);
    return -1;
}

int count_starting(const T_live_engine& engine, const std::string& prefix) {
    int n = 0;
    for (const auto& line : engine.lines) n += starts_with(line.text, prefix);
    return n;
}

// The output with the speed and time figures masked and the "readyok " replies taken out.
std::vector<std::string> output_without_readyok(const T_live_engine& engine) {
    std::vector<std::string> lines;
    for (const auto& line : engine.lines)
        if (line.text != "readyok ") lines.push_back(mask_speed(line.text));
    return lines;
}

// "go movetime N" answers within N milliseconds of the "go", counted by the client, with a
// legal move and its last iteration report before it, even where the next iteration
// would take far longer than N.
TEST(LiveSession, FixedTimePerMoveIsKept) {
    struct T_case {
        const char* fen;
        int movetime;
    };
    const std::vector<T_case> cases = {
        {start_fen, 1000},
        {kiwipete, 300},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 100},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 50},
    };
    T_live_engine engine = ready_engine();
    for (const auto& c : cases) {
        const std::string where = std::string(c.fen) + ", movetime " + std::to_string(c.movetime);
        const double sent = session_ms(engine);
        send_text(engine, "position fen " + std::string(c.fen) + "\ngo movetime " + std::to_string(c.movetime) + "\n");
        ASSERT_TRUE(wait_for_line(engine, "bestmove ", c.movetime + 10000.0)) << where;
        const T_output_line& answer = engine.lines[engine.next - 1];
        EXPECT_LE(answer.at_ms - sent, c.movetime) << where;
        const std::string move = answer.text.substr(9);
        const auto legal = legal_move_texts(c.fen);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << where << ": bestmove " << move;
        ASSERT_GE(engine.next, 2u);
        EXPECT_TRUE(starts_with(engine.lines[engine.next - 2].text, "info  nps ")) << where;
    }
    EXPECT_EQ(finish_live_engine(engine), 0);
}

// "isready" during a search gets "readyok " and its empty line at once, and the search
// goes on exactly as it would have without it: same reports, same node counts, same move.
TEST(LiveSession, IsreadyDuringASearchIsAnsweredAndChangesNothing) {
    const std::string go = "position startpos\ngo depth 10\n";
    T_live_engine quiet = ready_engine();
    send_text(quiet, go);
    ASSERT_TRUE(wait_for_line(quiet, "bestmove ", 120000));
    finish_live_engine(quiet);

    T_live_engine pinged = ready_engine();
    send_text(pinged, go);
    ASSERT_GE(wait_for_depth(pinged, 7, 60000), 7);
    const double sent = session_ms(pinged);
    send_text(pinged, "isready\n");
    ASSERT_TRUE(wait_for_line(pinged, "readyok ", 1000));
    EXPECT_LE(pinged.lines[pinged.next - 1].at_ms - sent, 1000);
    ASSERT_TRUE(wait_for_line(pinged, "bestmove ", 120000)) << "the search must still end by itself";
    EXPECT_EQ(finish_live_engine(pinged), 0);
    EXPECT_EQ(count_starting(pinged, "readyok "), 2);  // the handshake's and the one during the search
    EXPECT_EQ(output_without_readyok(pinged), output_without_readyok(quiet));

    // "go infinite": the answer comes while deeper iterations keep being reported.
    T_live_engine infinite = ready_engine();
    send_text(infinite, "position startpos\ngo infinite\n");
    const int depth = wait_for_depth(infinite, 5, 60000);
    ASSERT_GE(depth, 5);
    send_text(infinite, "isready\n");
    ASSERT_TRUE(wait_for_line(infinite, "readyok ", 1000));
    EXPECT_GT(wait_for_depth(infinite, depth + 1, 60000), depth);
    send_text(infinite, "stop\n");
    EXPECT_TRUE(wait_for_line(infinite, "bestmove ", 2000));
    EXPECT_EQ(finish_live_engine(infinite), 0);
    EXPECT_EQ(count_starting(infinite, "bestmove"), 1);
}

// "isready" and "stop" arriving in one write during a search: one "readyok " and one
// "bestmove", whichever comes first.
TEST(LiveSession, IsreadyAndStopInOneWrite) {
    for (const char* both : {"isready\nstop\n", "stop\nisready\n"}) {
        T_live_engine engine = ready_engine();
        send_text(engine, "position startpos\ngo infinite\n");
        ASSERT_GE(wait_for_depth(engine, 5, 60000), 5);
        send_text(engine, both);
        ASSERT_TRUE(wait_for_line(engine, "bestmove ", 2000)) << both;
        EXPECT_EQ(finish_live_engine(engine), 0);
        EXPECT_EQ(count_starting(engine, "readyok "), 2) << both;
        EXPECT_EQ(count_starting(engine, "bestmove"), 1) << both;
    }
}

// An infinite search that has nothing more to search (a mate found, fifty iterations of
// bare kings, a position it cannot search) still answers only after "stop", and keeps
// answering "isready" while it waits.
TEST(LiveSession, InfiniteSearchAnswersOnlyAfterStop) {
    struct T_case {
        const char* fen;
        const char* bestmove;
    };
    const std::vector<T_case> cases = {
        {mate_in_one, "bestmove d1d8"},
        {bare_kings, "bestmove "},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "bestmove 0000"},  // no black king: not searched
    };
    for (const auto& c : cases) {
        T_live_engine engine = ready_engine();
        send_text(engine, "position fen " + std::string(c.fen) + "\ngo infinite\n");
        EXPECT_FALSE(wait_for_line(engine, "bestmove", 2000)) << c.fen;
        send_text(engine, "isready\n");
        EXPECT_TRUE(wait_for_line(engine, "readyok ", 1000)) << c.fen;
        const double sent = session_ms(engine);
        send_text(engine, "stop\n");
        ASSERT_TRUE(wait_for_line(engine, c.bestmove, 1000)) << c.fen;
        EXPECT_LE(engine.lines[engine.next - 1].at_ms - sent, 1000) << c.fen;
        EXPECT_EQ(finish_live_engine(engine), 0) << c.fen;
        EXPECT_EQ(count_starting(engine, "bestmove"), 1) << c.fen;
    }

    // "quit" while waiting ends the engine as "quit" does; the end of the input ends the
    // wait as "stop" would.
    T_live_engine quit = ready_engine();
    send_text(quit, "position fen " + std::string(mate_in_one) + "\ngo infinite\n");
    ASSERT_TRUE(wait_for_line(quit, "info  nps ", 10000));
    send_text(quit, "quit\n");
    EXPECT_EQ(finish_live_engine(quit), 1);
    EXPECT_EQ(count_starting(quit, "bestmove"), 0);

    T_live_engine closed = ready_engine();
    send_text(closed, "position fen " + std::string(mate_in_one) + "\ngo infinite\n");
    ASSERT_TRUE(wait_for_line(closed, "info  nps ", 10000));
    EXPECT_EQ(finish_live_engine(closed), 0);
    EXPECT_EQ(count_starting(closed, "bestmove d1d8"), 1);
}

}  // namespace
