/*
 * Gives the tests two routes into the engine: calling its board code inside the test process, and
 * running the built binary as a child. The in-process helpers set the tables up once, build a
 * position from FEN text and can list its legal moves. A child either runs through the shell on a
 * complete script or stays open over two pipes. An open session starts with start_live_engine,
 * goes on with send_text and wait_for_line, and ends with finish_live_engine, which closes the
 * pipes and reaps the process.
 */
#include "support/engine.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

void prepare_engine_tables() {
    static bool done = false;
    if (done) return;
    done = true;
    init_hash_keys();
    init_evaluation();
    // A hash table that already exists keeps its contents; only one created here is cleared.
    if (!hash_table) {
        hash_create_default();
        hash_clear();
    }
}

T_Bitboard position_from_fen(const std::string& fen, bool as_chess960) {
    prepare_engine_tables();
    T_Bitboard b{};
    const std::string text = "fen " + fen;
    // read_fen takes the castling notation from this global option, so it is set for the one call
    // and then put back, leaving the caller's setting as it was.
    const std::int32_t option = options[option_chess960].value;
    options[option_chess960].value = as_chess960;
    read_fen(b, text.c_str());
    options[option_chess960].value = option;
    compute_hash_key(b);
    b.eval = material_from_scratch(b);
    set_minor_square_sum(b);
    return b;
}

T_session_result run_engine(const std::string& input) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array; it also
    // creates the file, which keeps parallel runs apart.
    char input_path[] = "/tmp/morvane-session-XXXXXX";
    const int fd = mkstemp(input_path);
    if (fd < 0) return {"", -1};
    {
        // The inner block ends the stream's life, so the script is flushed to the file before the
        // shell opens it.
        std::ofstream file(input_path, std::ios::binary);
        file << input;
    }
    close(fd);
    const std::string command = std::string(MORVANE_BINARY) + " < " + input_path;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    // pclose waits for the shell, so after it the run's processor time shows in
    // waited_children_processor_ms and the script file is no longer needed.
    const int status = pclose(pipe);
    std::remove(input_path);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

namespace {

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

}  // namespace

double waited_children_processor_ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

namespace {

double clock_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Moves every complete line of `partial` into `lines`.
void split_lines(T_live_engine& engine) {
    // One read can complete several lines, which then get nearly the same arrival time. A tail
    // without a line feed waits for the next read: "ab\ncd" yields the line "ab" and leaves "cd"
    // in partial.
    for (std::size_t end; (end = engine.partial.find('\n')) != std::string::npos;) {
        engine.lines.push_back({engine.partial.substr(0, end), session_ms(engine)});
        engine.partial.erase(0, end + 1);
    }
}

}  // namespace

std::vector<std::string> legal_move_texts(const std::string& fen) {
    T_Bitboard b = position_from_fen(fen);
    T_list_moves list;
    generate_moves(b, list);
    std::vector<std::string> moves;
    for (int i = 0; i < list.count; ++i) {
        if (!move_is_legal(b, list, i)) continue;
        const u32 m = list.moves[i];
        char squares[5];
        write_move_squares(squares, m);
        std::string text = squares;
        // The last decimal digit of a promotion's type selects the letter: 2 gives index 0, "n",
        // and 5 gives index 3, "q".
        if (move_type(m) > move_en_passant) text += "nbrq"[move_type(m) % 10 - 2];
        moves.push_back(text);
    }
    return moves;
}

T_live_engine start_live_engine() {
    // Writing to an engine that has ended must fail in write, where send_text returns, instead of
    // killing the test program. The setting holds for the whole process and passes to the child
    // through exec.
    signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    T_live_engine engine{-1, -1, -1, "", {}, 0, clock_ms()};
    if (pipe(input) != 0 || pipe(output) != 0) return engine;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        // The child must drop its copy of input[1] above all: while it held a write end of its own
        // input, it would never see that input end.
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        execl(MORVANE_BINARY, MORVANE_BINARY, static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test program, and finish_live_engine returns the 127.
        _exit(127);
    }
    close(input[0]);
    // If the parent kept this write end, reading from_engine would never report the end of the
    // output.
    close(output[1]);
    engine.pid = pid;
    engine.to_engine = input[1];
    engine.from_engine = output[0];
    engine.started_ms = clock_ms();
    return engine;
}

double session_ms(const T_live_engine& engine) { return clock_ms() - engine.started_ms; }

double live_engine_processor_ms(const T_live_engine& engine) {
    std::ifstream stat("/proc/" + std::to_string(engine.pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in parentheses may hold blanks; the counters follow its ")": state
    // is the 3rd field of the line, user and system time in clock ticks the 14th and 15th.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // Eleven reads consume fields 3 to 13, so the next two are the user and system counters.
    for (int i = 3; i <= 13; ++i) fields >> field;
    double user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    // At 100 clock ticks a second, for instance, 25 ticks become 250 ms.
    return (user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void send_text(T_live_engine& engine, const std::string& text) {
    std::size_t sent = 0;
    while (engine.to_engine >= 0 && sent < text.size()) {
        const ssize_t wrote = write(engine.to_engine, text.data() + sent, text.size() - sent);
        // A write may take only part of the text, and the loop then goes on from there; a failed
        // one drops the rest without telling the caller.
        if (wrote <= 0) return;
        sent += static_cast<std::size_t>(wrote);
    }
}

double live_engine_waiting_ms(const T_live_engine& engine) {
    // Time on a processor, then time waiting in the run queue, in nanoseconds.
    std::ifstream schedstat("/proc/" + std::to_string(engine.pid) + "/schedstat");
    double running = 0, waiting = 0;
    if (!(schedstat >> running >> waiting)) return -1;
    return waiting / 1e6;
}

bool wait_for_line(T_live_engine& engine, const std::string& prefix, double timeout_ms) {
    const double deadline = session_ms(engine) + timeout_ms;
    for (;;) {
        // Lines already read are searched before the clock is checked, so a buffered match counts
        // even with no time left. Lines that do not match are passed for good: a later wait will
        // not find them.
        for (; engine.next < engine.lines.size(); ++engine.next)
            if (engine.lines[engine.next].text.rfind(prefix, 0) == 0) {
                ++engine.next;
                return true;
            }
        const double left = deadline - session_ms(engine);
        if (left <= 0) return false;
        pollfd descriptor{engine.from_engine, POLLIN, 0};
        // The cast cuts 0.4 ms down to 0, so the added 1 keeps the loop from spinning just before
        // the deadline. A poll that times out or is interrupted goes back to the deadline check.
        if (poll(&descriptor, 1, static_cast<int>(left) + 1) <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(engine.from_engine, chunk, sizeof chunk);
        if (got <= 0) return false;
        engine.partial.append(chunk, static_cast<std::size_t>(got));
        split_lines(engine);
    }
}

int finish_live_engine(T_live_engine& engine, double timeout_ms) {
    if (engine.to_engine >= 0) close(engine.to_engine);
    engine.to_engine = -1;
    const double deadline = session_ms(engine) + timeout_ms;
    // The read below moves next past all remaining lines; restoring it lets a test still look for
    // lines that arrived during the shutdown.
    const std::size_t waited_past = engine.next;
    wait_for_line(engine, "\x01", timeout_ms);  // no line starts so: reads the rest of the output
    engine.next = waited_past;
    int status = 0;
    while (waitpid(engine.pid, &status, WNOHANG) == 0) {
        // The deadline was set before the output was read, so both stages share one timeout. After
        // the kill, the blocking waitpid collects the process so that no zombie stays behind.
        if (session_ms(engine) > deadline) {
            kill(engine.pid, SIGKILL);
            waitpid(engine.pid, &status, 0);
            close(engine.from_engine);
            return -1;
        }
        usleep(1000);
    }
    close(engine.from_engine);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
