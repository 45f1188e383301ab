// Pondering and the Move Overhead, as a client sees them: "bestmove" names a legal reply
// while Ponder is on; a "go ponder" answers only after "ponderhit" or "stop", however
// soon it has nothing left to search; "ponderhit" counts the budget from the "go ponder";
// and the overhead is held back from every clock. Times are measured here, outside the
// engine, the time it waited for a processor other programs held taken off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/text.h"

namespace {

const char* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const mate_in_one = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
const char* const bare_kings = "8/8/8/3k4/8/8/3K4/8 w - - 0 1";

std::string square_text(int s) { return {static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)}; }

std::string move_text(u32 m) {
    std::string text = square_text(move_from(m)) + square_text(move_to(m));
    if (move_type(m) > move_en_passant) text += "nbrq"[move_type(m) % 10 - 2];
    return text;
}

// The legal replies after `move` (in the engine's notation) from `fen`; none when the
// move itself is not legal there.
std::vector<std::string> legal_replies(const std::string& fen, const std::string& move) {
    T_Bitboard b = position_from_fen(fen);
    T_list_moves list;
    generate_moves(b, list);
    for (int i = 0; i < list.count; ++i) {
        if (move_text(list.moves[i]) != move) continue;
        T_undo undo;
        const bool legal = b.colour_move == 1 ? make_legal_move_white(list, i, b, undo)
                                              : make_legal_move_black(list, i, b, undo);
        if (!legal) return {};
        T_list_moves replies;
        generate_moves(b, replies);
        std::vector<std::string> texts;
        for (int k = 0; k < replies.count; ++k)
            if (move_is_legal(b, replies, k)) texts.push_back(move_text(replies.moves[k]));
        return texts;
    }
    return {};
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// An engine past the handshake, with the options given.
T_live_engine ready_engine(const std::string& options = "") {
    T_live_engine engine = start_live_engine();
    send_text(engine, "uci\n" + options + "isready\n");
    EXPECT_TRUE(wait_for_line(engine, "readyok ", 10000));
    return engine;
}

int count_starting(const T_live_engine& engine, const std::string& prefix) {
    int n = 0;
    for (const auto& line : engine.lines) n += starts_with(line.text, prefix);
    return n;
}

// How long the engine took to answer since `sent`, less the time it spent waiting for a
// processor meanwhile (the busy machine's share, not the engine's).
struct T_timer {
    double sent_ms, waiting_ms;
};

T_timer start_timer(const T_live_engine& engine) { return {session_ms(engine), live_engine_waiting_ms(engine)}; }

double engine_ms(const T_live_engine& engine, const T_timer& timer) {
    const double took = engine.lines[engine.next - 1].at_ms - timer.sent_ms;
    return took - std::max(0.0, live_engine_waiting_ms(engine) - timer.waiting_ms);
}

}  // namespace

// While Ponder is on, "bestmove" names the second move of the line it plays, legal after
// the first; a line of one move (a mate in one) names none, and with Ponder off (the
// default) the line is as it always was.
TEST(Ponder, BestmoveNamesALegalReplyOnlyWhilePonderIsOn) {
    const std::vector<const char*> fens = {
        start_fen,
        kiwipete,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",  // promotions both ways
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",       // en passant to hand
        "8/8/8/8/8/4k3/3p4/5K2 b - - 0 1",                                     // black promotes
    };
    for (const char* fen : fens) {
        const std::string go = "position fen " + std::string(fen) + "\ngo depth 5\n";
        const auto on = run_engine("uci\nsetoption name Ponder value true\nisready\n" + go);
        const auto off = run_engine("uci\nisready\n" + go);
        const std::string answer = on.output.substr(on.output.rfind("bestmove "));
        const auto words = words_of(answer.substr(0, answer.find('\n')));
        ASSERT_EQ(words.size(), 4u) << fen << ": " << answer;
        EXPECT_EQ(words[2], "ponder") << fen;
        EXPECT_TRUE(contains(legal_replies(fen, words[1]), words[3])) << fen << ": " << answer;
        EXPECT_NE(off.output.find("bestmove " + words[1] + "\n"), std::string::npos) << fen << "\n" << off.output;
    }
    const auto mate = run_engine("uci\nsetoption name Ponder value true\nisready\nposition fen " +
                                 std::string(mate_in_one) + "\ngo depth 3\n");
    EXPECT_TRUE(mate.output.ends_with("bestmove d1d8\n")) << mate.output;
}

// A ponder search that has nothing more to search (a mate found, its depth reached, fifty
// iterations of bare kings, a position it cannot search) writes no "bestmove" until
// "ponderhit" or "stop", waits without using the processor, and answers "isready"
// meanwhile; then it answers at once. A
// ponderhit after the search has ended leaves the ordinary search nothing to do.
TEST(Ponder, AnswersOnlyAfterPonderhitOrStop) {
    struct T_case {
        const char* fen;
        const char* go;
        const char* ending;
        const char* bestmove;
    };
    const std::vector<T_case> cases = {
        {mate_in_one, "go ponder wtime 1000 btime 1000", "ponderhit", "bestmove d1d8"},
        {mate_in_one, "go ponder", "stop", "bestmove d1d8"},
        {start_fen, "go ponder depth 3", "ponderhit", "bestmove "},
        {start_fen, "go ponder depth 3 winc 100 binc 100", "stop", "bestmove "},
        {bare_kings, "go ponder wtime 50 btime 50", "ponderhit", "bestmove "},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "go ponder wtime 1000 btime 1000", "ponderhit", "bestmove 0000"},
    };
    constexpr double answer_ms = 1000, patience_ms = 10000;
    for (const auto& c : cases) {
        const std::string where = std::string(c.fen) + ", " + c.go + ", " + c.ending;
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            T_live_engine engine = ready_engine("setoption name Ponder value true\n");
            send_text(engine, "position fen " + std::string(c.fen) + "\n" + c.go + "\n");
            EXPECT_FALSE(wait_for_line(engine, "bestmove", 1000)) << where;
            // A slow (or emulated) machine may still be finishing the iterations: the wait
            // is idle once a whole second passes with the engine using little processor.
            bool idle = false;
            for (int second = 0; second < 10 && !idle; ++second) {
                const double processor_before = live_engine_processor_ms(engine);
                EXPECT_FALSE(wait_for_line(engine, "bestmove", 1000)) << where;
                idle = live_engine_processor_ms(engine) - processor_before < 200;
            }
            EXPECT_TRUE(idle) << where << ": busy while waiting";
            T_timer timer = start_timer(engine);
            send_text(engine, "isready\n");
            ASSERT_TRUE(wait_for_line(engine, "readyok ", patience_ms)) << where;
            const double readyok_ms = engine_ms(engine, timer);
            timer = start_timer(engine);
            send_text(engine, std::string(c.ending) + "\n");
            ASSERT_TRUE(wait_for_line(engine, c.bestmove, patience_ms)) << where;
            const double bestmove_ms = engine_ms(engine, timer);
            kept = readyok_ms <= answer_ms && bestmove_ms <= answer_ms;
            if (!kept) late.append(" ").append(std::to_string(readyok_ms)).append("/").append(std::to_string(bestmove_ms));
            EXPECT_EQ(finish_live_engine(engine), 0) << where;
            EXPECT_EQ(count_starting(engine, "bestmove"), 1) << where;
        }
        EXPECT_TRUE(kept) << where << ": \"readyok \" or \"bestmove\" over " << answer_ms
                          << " ms in every run (readyok/bestmove):" << late;
    }
}

// While the search still has work: no "bestmove" before the ending. "ponderhit" makes it
// the ordinary search of the "go ponder"'s limits as if it had started at the "go ponder":
// a budget already spent (250 ms of a minute's clock, a fixed 1000 ms, the cap of a clock
// with an increment, a clock given with a longer move time) is answered at once, and the rest of a fixed time or a cap never
// stretches past its end. A ponder without a
// clock ends on "ponderhit" as an infinite search ends on "stop", and "stop" always
// answers at once. The end of the input acts as "stop".
TEST(Ponder, PonderhitCountsTheBudgetFromTheGoPonder) {
    struct T_case {
        const char* fen;
        const char* go;
        double ponder_ms;
        const char* ending;  // "": the input closes
        double within_ms;    // of the ending
    };
    const std::vector<T_case> cases = {
        {kiwipete, "go ponder wtime 60000 btime 60000", 1000, "ponderhit", 250},
        {kiwipete, "go ponder wtime 60000 btime 60000 movestogo 1", 500, "stop", 250},
        {kiwipete, "go ponder movetime 1000", 1200, "ponderhit", 250},
        {kiwipete, "go ponder movetime 1000", 300, "ponderhit", 700},
        // A move time with the clock: the clock's budget of 4 ms is long spent.
        {kiwipete, "go ponder wtime 1000 btime 1000 movetime 5000", 300, "ponderhit", 250},
        // 2 s + 1 s: a cap of 1000 ms from the "go ponder", already past or still to come.
        {kiwipete, "go ponder wtime 2000 btime 2000 winc 1000 binc 1000", 1200, "ponderhit", 250},
        {kiwipete, "go ponder wtime 2000 btime 2000 winc 1000 binc 1000", 300, "ponderhit", 700},
        {start_fen, "go ponder", 500, "ponderhit", 250},
        {start_fen, "go ponder wtime 60000 btime 60000", 500, "", 250},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.fen) + ", " + c.go + ", " + std::to_string(c.ponder_ms) + " ms, " +
                                  (*c.ending ? c.ending : "input closed");
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            T_live_engine engine = ready_engine("setoption name Ponder value true\n");
            send_text(engine, "position fen " + std::string(c.fen) + "\n" + c.go + "\n");
            EXPECT_FALSE(wait_for_line(engine, "bestmove", c.ponder_ms)) << where;
            const T_timer timer = start_timer(engine);
            if (*c.ending) {
                send_text(engine, std::string(c.ending) + "\n");
            } else {
                close(engine.to_engine);
                engine.to_engine = -1;
            }
            ASSERT_TRUE(wait_for_line(engine, "bestmove ", 60000)) << where;
            const double took = engine_ms(engine, timer);
            kept = took <= c.within_ms;
            if (!kept) late.append(" ").append(std::to_string(took)).append(" ms");
            const auto words = words_of(engine.lines[engine.next - 1].text);
            ASSERT_EQ(words.size(), 4u) << where;
            EXPECT_TRUE(contains(legal_replies(c.fen, words[1]), words[3])) << where;
            EXPECT_EQ(finish_live_engine(engine), 0) << where;
        }
        EXPECT_TRUE(kept) << where << ": \"bestmove\" over " << c.within_ms << " ms in every run:" << late;
    }
}

// The Move Overhead comes off every clock: a move time answered that much sooner, a clock
// only a little above the overhead (or below it) answered at once, with a legal move.
// Without the overhead each would take far longer on this position.
TEST(Ponder, MoveOverheadIsHeldBackFromTheClock) {
    struct T_case {
        int overhead;
        const char* go;
        double within_ms;  // of the "go"
    };
    const std::vector<T_case> cases = {
        {900, "go movetime 1000", 100},
        {4900, "go wtime 5000 btime 5000", 100},
        {5000, "go wtime 3000 btime 3000", 100},
    };
    const auto legal = legal_move_texts(kiwipete);
    for (const auto& c : cases) {
        const std::string where = std::string(c.go) + ", overhead " + std::to_string(c.overhead);
        std::string late;
        bool kept = false;
        for (int run = 0; run < timing_runs && !kept; ++run) {
            T_live_engine engine =
                ready_engine("setoption name Move Overhead value " + std::to_string(c.overhead) + "\n");
            send_text(engine, "position fen " + std::string(kiwipete) + "\n");
            const T_timer timer = start_timer(engine);
            send_text(engine, std::string(c.go) + "\n");
            ASSERT_TRUE(wait_for_line(engine, "bestmove ", 60000)) << where;
            const double took = engine_ms(engine, timer);
            kept = took <= c.within_ms;
            if (!kept) late.append(" ").append(std::to_string(took)).append(" ms");
            EXPECT_TRUE(contains(legal, engine.lines[engine.next - 1].text.substr(9))) << where;
            EXPECT_EQ(finish_live_engine(engine), 0) << where;
        }
        EXPECT_TRUE(kept) << where << ": \"bestmove\" over " << c.within_ms << " ms in every run:" << late;
    }
}
