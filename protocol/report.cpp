// Everything the engine writes about a search: "info currmove", the best-line and
// iteration "info" lines, and "bestmove". Each line is assembled first and written
// in one piece. Clients show a line's time and node count beside it (some show nothing
// at all without them), so both count from the "go": the nodes only ever grow.
#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"
#include "protocol/protocol.h"

namespace {

// Room for the longest line: 101 moves of at most seven characters and the numbers.
struct T_text {
    char data[2048];
    int length;
};

void add(T_text& t, const char* s) {
    while (*s && t.length < static_cast<int>(sizeof t.data) - 1) t.data[t.length++] = *s++;
}

void add_number(T_text& t, long long n) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", n);
    add(t, digits);
}

void add_unsigned(T_text& t, unsigned long long n) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", n);
    add(t, digits);
}

void add_square(T_text& t, int s) {
    const char text[3] = {static_cast<char>('a' + s % 8), static_cast<char>('1' + s / 8), '\0'};
    add(t, text);
}

char piece_letter(int code) {
    static const char letters[] = "xpnbrqk";
    return code >= 0 && code <= 6 ? letters[code] : ' ';
}

int suffix_code(int type) { return type <= 15 ? type - 10 : type - 20; }

// Promotions get their letter; every other move gets nothing.
void add_promotion_suffix(T_text& t, u32 m) {
    const int type = move_type(m);
    if (type <= 5) return;
    const char suffix[2] = {piece_letter(suffix_code(type)), '\0'};
    add(t, suffix);
}

// The best-line report's rule: nothing after en passant, otherwise the letter, which
// is a blank for every move that is not a promotion.
void add_line_suffix(T_text& t, u32 m) {
    const int type = move_type(m);
    if (type == move_en_passant) return;
    const char suffix[2] = {piece_letter(suffix_code(type)), '\0'};
    add(t, suffix);
}

void add_move(T_text& t, u32 m) {
    char text[5];
    write_move_squares(text, m);
    add(t, text);
}

// Scores beyond 900000 are mates. The line's length counts half-moves; clients read
// the distance in moves: the mating side's own moves, negative when it is the side to
// move that gets mated. With UCI_ShowWDL on, the score's chances of a win, a draw and a
// loss follow it; a bound word, were one written, would come first, as it belongs to the
// score.
void add_score(T_text& t, std::int32_t s, std::int32_t length, std::int32_t material) {
    if (s > 900000 || s < -900000) {
        add(t, " score mate ");
        add_number(t, s > 0 ? (length + 1) / 2 : -(length / 2));
    } else {
        add(t, " score cp ");
        add_number(t, s);
    }
    if (!option_value(option_show_wdl)) return;
    const T_wdl chances = wdl_from_score(s, material);
    add(t, " wdl ");
    add_number(t, chances.win);
    add(t, " ");
    add_number(t, chances.draw);
    add(t, " ");
    add_number(t, chances.loss);
}

void write(const T_text& t) {
    std::fwrite(t.data, 1, static_cast<std::size_t>(t.length), stdout);
    std::fflush(stdout);
}

std::int32_t last_reported_score = -999999999;
std::int32_t last_reported_depth = 0;

u64 nodes_since_go(const T_search_state& state) { return state.nodes_before + state.nodes; }

// " nodes N time MS": what the search has done since its "go".
void add_progress(T_text& t, u64 nodes, std::int64_t elapsed_ms) {
    add(t, " nodes ");
    add_unsigned(t, nodes);
    add(t, " time ");
    add_number(t, elapsed_ms);
}

void add_line_number(T_text& t, int line_number) {
    if (option_value(option_multipv) <= 1) return;
    add(t, " multipv ");
    add_number(t, line_number);
}
}  // namespace

void report_currmove(const T_list_moves& list, int i, int number, int depth) {
    T_text t{};
    add(t, "info currmove ");
    add_move(t, list.moves[i]);
    add(t, " currmovenumber ");
    add_number(t, number);
    add(t, " depth ");
    add_number(t, depth);
    add(t, "\n");
    write(t);
}

void report_best_line(const T_search_state& state, std::int32_t score, const T_PV_line& line, bool white_root) {
    // With several lines, a line's place is known only when its iteration is over (a
    // later line can come out better): clients keep the last line reported under each
    // number, so only whole sets, best first, are reported then.
    // A strength level reports only the line it would play, at the end of each iteration.
    if (option_value(option_multipv) > 1 || state.limited_strength) return;
    const std::int32_t depth = state.iteration_depth;
    // A root move that leaves the best line as it was has nothing to report.
    if (score == last_reported_score && depth == last_reported_depth) return;
    last_reported_score = score;
    last_reported_depth = depth;
    T_text t{};
    add(t, "info ");
    add(t, " depth ");
    add_number(t, depth);
    add(t, " seldepth ");
    add_number(t, line.length);
    add_score(t, white_root ? score : -score, line.length, state.root_material);
    if (std::abs(line.score_move) == std::abs(score)) {
        add_progress(t, nodes_since_go(state), search_elapsed_ms(state));
        add(t, " pv ");
        for (int k = 0; k < line.length; ++k) {
            add_move(t, line.moves[k]);
            add_line_suffix(t, line.moves[k]);
            add(t, " ");
        }
    } else {
        // The line does not belong to the score: a self-check failure, shown in its place.
        add(t, " nodes ");
        add_unsigned(t, nodes_since_go(state));
        add(t, "\nERROR LINE \n value = ");
        add_number(t, score);
        add(t, "\n p_PV_best_point.score_move = ");
        add_number(t, line.score_move);
        add(t, "\n**********************\n  \n");
    }
    add(t, "\n");
    write(t);
}

void report_iteration(const T_search_state& state, std::int32_t depth, std::int32_t score, const T_PV_line& line,
                      int line_number) {
    const u64 nodes = nodes_since_go(state);
    const std::int64_t elapsed_ms = search_elapsed_ms(state);
    T_text t{};
    add(t, "info ");
    add(t, " nps ");
    add_number(t, nodes_per_second(nodes, elapsed_ms));
    add(t, " depth ");
    add_number(t, depth);
    add_score(t, score, line.length, state.root_material);
    add_progress(t, nodes, elapsed_ms);
    add(t, " hashfull ");
    add_number(t, hash_full_permille());
    add_line_number(t, line_number);
    add(t, " pv ");
    for (int k = 0; k < line.length; ++k) {
        add_move(t, line.moves[k]);
        add_promotion_suffix(t, line.moves[k]);
        add(t, " ");
    }
    add(t, "\n");
    write(t);
}

void report_search_progress(const T_search_state& state) {
    const u64 nodes = nodes_since_go(state);
    const std::int64_t elapsed_ms = search_elapsed_ms(state);
    T_text t{};
    add(t, "info");
    add_progress(t, nodes, elapsed_ms);
    add(t, " nps ");
    add_number(t, nodes_per_second(nodes, elapsed_ms));
    add(t, " hashfull ");
    add_number(t, hash_full_permille());
    add(t, "\n");
    write(t);
}

void report_bestmove(std::int32_t from, std::int32_t to, u32 first_move, u32 ponder) {
    T_text t{};
    add(t, "bestmove ");
    if (move_from(first_move) == from && move_to(first_move) == to) {
        add_move(t, first_move);
    } else {
        add_square(t, from);
        add_square(t, to);
    }
    add_promotion_suffix(t, first_move);
    if (ponder) {
        add(t, " ponder ");
        add_move(t, ponder);
        add_promotion_suffix(t, ponder);
    }
    add(t, "\n");
    write(t);
}
