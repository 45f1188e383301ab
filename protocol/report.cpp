// Everything the engine writes about a search: "info currmove", the best-line and
// iteration "info" lines, and "bestmove". Each line is assembled first and written
// in one piece.
#include <cstdio>
#include <cstdlib>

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
    add_square(t, move_from(m));
    add_square(t, move_to(m));
}

// Scores beyond 900000 are mates. The line's length counts half-moves; clients read
// the distance in moves: the mating side's own moves, negative when it is the side to
// move that gets mated.
void add_score(T_text& t, std::int32_t s, std::int32_t length) {
    if (s > 900000 || s < -900000) {
        add(t, " score mate ");
        add_number(t, s > 0 ? (length + 1) / 2 : -(length / 2));
    } else {
        add(t, " score cp ");
        add_number(t, s);
    }
}

void write(const T_text& t) {
    std::fwrite(t.data, 1, static_cast<std::size_t>(t.length), stdout);
    std::fflush(stdout);
}

std::int32_t last_reported_score = -999999999;
std::int32_t last_reported_depth = 0;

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

void report_best_line(std::int32_t score, const T_PV_line& line, std::int32_t depth, bool white_root, u64 nodes) {
    T_text t{};
    if (score == last_reported_score) {
        add(t, "\n");
        if (depth == last_reported_depth) return write(t);
    }
    last_reported_score = score;
    last_reported_depth = depth;
    add(t, "info ");
    add(t, " depth ");
    add_number(t, depth);
    add(t, " seldepth ");
    add_number(t, line.length);
    add_score(t, white_root ? score : -score, line.length);
    add(t, " nodes ");
    add_unsigned(t, nodes);
    if (std::abs(line.score_move) == std::abs(score)) {
        add(t, " pv ");
        for (int k = 0; k < line.length; ++k) {
            add_move(t, line.moves[k]);
            add_line_suffix(t, line.moves[k]);
            add(t, " ");
        }
    } else {
        // The line does not belong to the score: a self-check failure, shown in its place.
        add(t, "\nERROR LINE \n value = ");
        add_number(t, score);
        add(t, "\n p_PV_best_point.score_move = ");
        add_number(t, line.score_move);
        add(t, "\n**********************\n  \n");
    }
    add(t, "\n");
    write(t);
}

void report_iteration(std::int32_t nps, std::int32_t depth, std::int32_t score, u64 nodes, const T_PV_line& line) {
    T_text t{};
    add(t, "info ");
    add(t, " nps ");
    add_number(t, nps);
    add(t, " depth ");
    add_number(t, depth);
    add_score(t, score, line.length);
    add(t, " nodes ");
    add_unsigned(t, nodes);
    add(t, " pv ");
    for (int k = 0; k < line.length; ++k) {
        add_move(t, line.moves[k]);
        add_promotion_suffix(t, line.moves[k]);
        add(t, " ");
    }
    add(t, "\n");
    write(t);
}

void report_bestmove(std::int32_t from, std::int32_t to, u32 first_move) {
    T_text t{};
    add(t, "bestmove ");
    add_square(t, from);
    add_square(t, to);
    add_promotion_suffix(t, first_move);
    add(t, "\n");
    write(t);
}
