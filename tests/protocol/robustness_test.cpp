// Inputs that real interfaces send and that stretch the engine's fixed-size tables: a
// game longer than the game key list, positions at the edge of the move list, the
// largest Hash size, many Hash changes, over-long lines, and thousands of searches in
// one process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/engine.h"

namespace {

std::string square_text(int s) { return {static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8)}; }

// From- and to-square of every legal move (promotion letters left out: none of the
// positions here has a pawn about to promote).
std::vector<std::string> legal_moves(T_Bitboard b) {
    T_list_moves list;
    const bool white = b.colour_move == 1;
    if (white) {
        generate_tactical_white(b, list);
        generate_quiet_white(b, list);
    } else {
        generate_tactical_black(b, list);
        generate_quiet_black(b, list);
    }
    std::vector<std::string> texts;
    T_undo undo;
    for (int i = 0; i < list.count; ++i) {
        const std::string text = square_text(move_from(list.moves[i])) + square_text(move_to(list.moves[i]));
        if (white) {
            make_move_white(list, i, b, undo);
            if (!white_king_attacked(b)) texts.push_back(text);
            unmake_move_white(b, list, i, undo);
        } else {
            make_move_black(list, i, b, undo);
            if (!black_king_attacked(b)) texts.push_back(text);
            unmake_move_black(b, list, i, undo);
        }
    }
    return texts;
}

// The move of the session's last "bestmove " line, without a promotion letter.
std::string last_bestmove(const std::string& output) {
    const auto at = output.rfind("bestmove ");
    if (at == std::string::npos) return "";
    return output.substr(at + 9, 4);
}

void expect_bestmove_legal(const std::string& output, const T_Bitboard& position) {
    const std::string move = last_bestmove(output);
    const auto legal = legal_moves(position);
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << "bestmove " << move << "\n" << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

std::string knight_shuffles(int cycles) {
    std::string moves;
    for (int i = 0; i < cycles; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    return moves;
}

// 1,000 half-moves of knight shuffles bring back the start position; four real moves
// make the end distinctive.
const std::string long_game_line = "position startpos moves " + knight_shuffles(250) + "e2e4 e7e5 g1f3 b8c6";
const std::string long_game_end = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

TEST(LongGame, ThousandHalfMovesReachTheRightPositionAndKeepTheRecentKeys) {
    const T_Bitboard expected = position_from_fen(long_game_end);
    const T_Bitboard start = position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::snprintf(line_buffer, line_buffer_size, "%s", long_game_line.c_str());
    T_Bitboard b{};
    position_command(b);

    EXPECT_EQ(b.hash_key, expected.hash_key);
    EXPECT_EQ(b.all_white_piece, expected.all_white_piece);
    EXPECT_EQ(b.all_black_piece, expected.all_black_piece);
    EXPECT_EQ(std::memcmp(b.white_name_from_coord, expected.white_name_from_coord, sizeof b.white_name_from_coord), 0);
    EXPECT_EQ(std::memcmp(b.black_name_from_coord, expected.black_name_from_coord, sizeof b.black_name_from_coord), 0);
    EXPECT_EQ(b.colour_move, 1);
    EXPECT_EQ(b.taking_passage_yes, 0);

    // The key list holds the latest positions: the current one at game_length, and the
    // start position four and eight half-moves before the four real moves.
    ASSERT_LT(game_length, game_keys_size);
    ASSERT_GE(game_length, 8);
    EXPECT_EQ(game_keys[game_length], b.hash_key);
    EXPECT_EQ(game_keys[game_length - 4], start.hash_key);
    EXPECT_EQ(game_keys[game_length - 8], start.hash_key);
}

TEST(LongGame, EngineAnswersALegalMoveAfterTheLongLine) {
    const auto result = run_engine("uci\nisready\n" + long_game_line + "\ngo depth 2\n");
    expect_bestmove_legal(result.output, position_from_fen(long_game_end));
    EXPECT_EQ(result.exit_status, 0);
}

TEST(MoveListLimits, TheRecordPositionHas218MovesAndAFullListStopsAt256) {
    T_Bitboard record = position_from_fen("3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1");
    T_list_moves list;
    generate_tactical_white(record, list);
    generate_quiet_white(record, list);
    EXPECT_EQ(list.count, 218);
    EXPECT_EQ(perft(record, 1), 218u);

    // The 26 queens have 263 moves; the black king behind its bishop and pawns is not in
    // check, so the position can be searched with a list cut at its capacity.
    const std::string crowded = "kbQQQQQQ/ppQ4Q/QQ5Q/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1";
    T_Bitboard b = position_from_fen(crowded);
    generate_tactical_white(b, list);
    generate_quiet_white(b, list);
    EXPECT_EQ(list.count, max_moves);
    EXPECT_LE(list.tactical_count, list.count);

    const auto result = run_engine("uci\nisready\nposition fen " + crowded + "\ngo depth 1\nisready\n");
    expect_bestmove_legal(result.output, b);
    EXPECT_EQ(result.output.substr(result.output.size() - 9), "readyok \n");
}

const std::string uci_reply =
    "id name Morvane\nid author Plenoxa\noption name Hash type spin default 1 min 1 max 1024\noption name MultiPV type spin default 1 min 1 max 32\noption name Clear Hash type button\noption name UCI_Chess960 type check default false\nuciok \n";

// Interfaces give up on an engine that takes more than 10 seconds to answer "isready".
// Taking and clearing the table is the engine's own work: the time it spends waiting for a
// processor that other programs hold is the machine's and does not count.
TEST(HashOption, LargestSizeIsReadyWellWithinTheClientsPatience) {
    const std::vector<std::string> uci_lines = {"id name Morvane", "id author Plenoxa",
                                                "option name Hash type spin default 1 min 1 max 1024",
                                                "option name MultiPV type spin default 1 min 1 max 32",
                                                "option name Clear Hash type button",
                                                "option name UCI_Chess960 type check default false", "uciok "};
    std::string late;  // every run over the limit, with the time the machine kept the engine waiting
    bool kept = false;
    for (int run = 0; run < timing_runs && !kept; ++run) {
        T_live_engine engine = start_live_engine();
        const double waiting_before = live_engine_waiting_ms(engine);
        const double processor_before = live_engine_processor_ms(engine);
        const double sent = session_ms(engine);
        send_text(engine, "uci\nsetoption name Hash value 1024\nisready\n");
        ASSERT_TRUE(wait_for_line(engine, "readyok ", 120000));
        const double took = engine.lines[engine.next - 1].at_ms - sent;
        const double waited = std::max(0.0, live_engine_waiting_ms(engine) - waiting_before);
        const double processor = live_engine_processor_ms(engine) - processor_before;
        std::vector<std::string> before_readyok;
        for (std::size_t i = 0; i + 1 < engine.next; ++i) before_readyok.push_back(engine.lines[i].text);
        EXPECT_EQ(before_readyok, uci_lines);
        EXPECT_EQ(finish_live_engine(engine), 0);
        kept = took - waited < 10000;
        if (!kept)
            late += "\n  " + std::to_string(took) + " ms, of which waiting for a processor " + std::to_string(waited) +
                    " ms, on one " + std::to_string(processor) + " ms";
    }
    EXPECT_TRUE(kept) << "over 10 s of the engine's own time in every run:" << late;
}

// Under the sanitizers a table that a resize forgets to free is reported at exit, which
// turns the exit status non-zero.
TEST(HashOption, FiftyResizesThenASearch) {
    std::string session = "uci\n";
    for (int i = 0; i < 50; ++i) session += "setoption name Hash value " + std::to_string(1 + i * 37 % 64) + "\n";
    session += "isready\nposition startpos moves e2e4\ngo depth 3\n";
    const auto result = run_engine(session);
    expect_bestmove_legal(result.output,
                          position_from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(result.exit_status, 0);
}

// A line holds 65,535 characters (a carriage return before the line feed is not one of
// them); a longer line ends the session quietly, with status 0.
TEST(LongLines, LongestLineIsReadAndALongerOneEndsTheSession) {
    const std::string longest(65535, 'x');
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {longest + "\nisready\n", "WARNING ! Unknown command\nreadyok \n"},
        {longest + "\r\nisready\n", "WARNING ! Unknown command\nreadyok \n"},
        {longest + "x\nisready\n", ""},
        {"isready\n" + longest + longest + "\nisready\n", "readyok \n"},
    };
    for (const auto& c : cases) {
        const auto result = run_engine(c.input);
        EXPECT_EQ(result.output, c.expected) << "input of " << c.input.size() << " bytes";
        EXPECT_EQ(result.exit_status, 0);
    }
}

long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs `input` through the command loop of this process, its replies thrown away.
void run_in_process(const std::string& input, T_Bitboard& b) {
    const int fd = memfd_create("session", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(fd, 0, SEEK_SET);

    std::fflush(stdout);
    const int saved_output = dup(1);
    const int null_output = open("/dev/null", O_WRONLY);
    dup2(null_output, 1);
    close(null_output);

    reset_input(fd);
    EXPECT_EQ(command_loop(b), 0);

    std::fflush(stdout);
    dup2(saved_output, 1);
    close(saved_output);
    reset_input(0);
    close(fd);
}

TEST(ManySearches, TenThousandPositionAndGoCyclesKeepMemoryFlat) {
    prepare_engine_tables();
    const bool saved_quit_ends_process = quit_ends_process;
    quit_ends_process = false;
    T_Bitboard b{};

    std::string cycles;
    for (int i = 0; i < 1000; ++i)
        cycles += i % 2 ? "position startpos moves e2e4 e7e5 g1f3\ngo depth 1\n"
                        : "position fen r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1 moves e5d6\ngo depth 1\n";
    const u64 nodes_before = nodes_searched_total;
    run_in_process(cycles, b);
    const long after_first_thousand = resident_kilobytes();
    for (int round = 0; round < 9; ++round) run_in_process(cycles, b);
    const long after_ten_thousand = resident_kilobytes();

    quit_ends_process = saved_quit_ends_process;
    EXPECT_GT(nodes_searched_total - nodes_before, 10000u * 20) << "the cycles did not search";
    ASSERT_GT(after_first_thousand, 0);
    EXPECT_LT(after_ten_thousand - after_first_thousand, 1024)
        << "kB after 1,000 cycles: " << after_first_thousand << ", after 10,000: " << after_ten_thousand;
}

}  // namespace

// An interface that closes its end of the pipe must not kill the engine with SIGPIPE:
// it reads on to the end of its input and leaves with status 0.
TEST(ClosedOutput, EngineOutlivesAReaderThatHasGone) {
    char input_path[] = "/tmp/morvane-closed-XXXXXX";
    const int input = mkstemp(input_path);
    ASSERT_GE(input, 0);
    const std::string session = "uci\nisready\nposition startpos\ngo depth 2\nisready\n";
    ASSERT_EQ(write(input, session.data(), session.size()), static_cast<ssize_t>(session.size()));
    lseek(input, 0, SEEK_SET);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);  // nobody will ever read the engine's replies

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input, 0);
        dup2(output[1], 1);
        execl(MORVANE_BINARY, MORVANE_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(input);
    std::remove(input_path);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
