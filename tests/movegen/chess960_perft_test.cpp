// Chess960 perft from tests/data/perft960.txt: every position read from its Shredder-FEN
// and its X-FEN castling field, and colour-flipped, must give the listed counts; the two
// forms must describe the same position with the same key; and in a walk of each tree the
// key kept move by move must equal the key from scratch after every castling move.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/flip.h"

namespace {

struct T_chess960_case {
    std::string name;
    std::string shredder;  // FEN fields with a Shredder-FEN castling field
    std::string xfen;      // the same position with its X-FEN castling field
    std::vector<u64> counts;
};

void PrintTo(const T_chess960_case& c, std::ostream* out) { *out << c.shredder; }

std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The FEN with its third field (castling) replaced.
std::string with_castling_field(const std::string& fen, const std::string& field) {
    std::istringstream in(fen);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    fields.at(2) = field;
    std::string out;
    for (const std::string& f : fields) out += (out.empty() ? "" : " ") + f;
    return out;
}

std::vector<T_chess960_case> load_cases() {
    std::vector<T_chess960_case> cases;
    std::ifstream file(MORVANE_TEST_DATA "/perft960.txt");
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find(';'), second_bar = line.find(';', bar + 1);
        T_chess960_case c;
        c.shredder = trimmed(line.substr(0, bar));
        c.xfen = with_castling_field(c.shredder, trimmed(line.substr(second_bar + 1)));
        std::istringstream counts(line.substr(bar + 1, second_bar - bar - 1));
        for (u64 n; counts >> n;) c.counts.push_back(n);
        c.name = "position_" + std::to_string(++number);
        cases.push_back(c);
        cases.push_back({c.name + "_flipped", flip_fen(c.shredder), flip_fen(c.xfen), c.counts});
    }
    return cases;
}

class Chess960Perft : public testing::TestWithParam<T_chess960_case> {};

TEST_P(Chess960Perft, BothCastlingFieldFormsGiveTheCounts) {
    const T_chess960_case& c = GetParam();
    ASSERT_FALSE(c.counts.empty()) << c.shredder;
    for (const std::string& fen : {c.shredder, c.xfen}) {
        T_Bitboard b = position_from_fen(fen, true);
        for (std::size_t depth = 1; depth <= c.counts.size(); ++depth)
            EXPECT_EQ(perft(b, static_cast<int>(depth)), c.counts[depth - 1]) << "depth " << depth << ", " << fen;
    }
}

TEST_P(Chess960Perft, BothFormsAreOnePositionWithOneKey) {
    const T_chess960_case& c = GetParam();
    const T_Bitboard shredder = position_from_fen(c.shredder, true), xfen = position_from_fen(c.xfen, true);
    EXPECT_NE(shredder.castling, 0) << c.shredder;
    EXPECT_EQ(position_differences(shredder, xfen), "");
    EXPECT_EQ(shredder.hash_key, xfen.hash_key);
}

// Every legal move to `depth`: after each castling move the incremental key must be the
// key from scratch, and the record sound. Counts the castling moves it checked.
int castling_keys_checked(T_Bitboard& b, int depth, std::string& faults) {
    if (depth == 0) return 0;
    T_list_moves list;
    generate_moves(b, list);
    const bool white = b.colour_move == 1;
    const u64 key = b.hash_key;
    int checked = 0;
    for (int i = 0; i < list.count; ++i) {
        T_undo undo;
        if (!(white ? make_legal_move_white(list, i, b, undo) : make_legal_move_black(list, i, b, undo))) continue;
        update_hash_key(list, i, white ? 1 : 0, b, undo);
        const int type = move_type(list.moves[i]);
        if (type == move_castle_queen_side || type == move_castle_king_side) {
            T_Bitboard scratch = b;
            compute_hash_key(scratch);
            if (scratch.hash_key != b.hash_key) faults += "key differs after a castling move; ";
            faults += record_faults(b);
            ++checked;
        }
        checked += castling_keys_checked(b, depth - 1, faults);
        if (white)
            unmake_move_white(b, list, i, undo);
        else
            unmake_move_black(b, list, i, undo);
        b.hash_key = key;
    }
    return checked;
}

TEST_P(Chess960Perft, KeyAfterEveryCastlingMoveIsTheKeyFromScratch) {
    const T_chess960_case& c = GetParam();
    T_Bitboard b = position_from_fen(c.shredder, true);
    std::string faults;
    EXPECT_GT(castling_keys_checked(b, 3, faults), 0) << "no castling move in the tree of " << c.shredder;
    EXPECT_EQ(faults.substr(0, 200), "") << c.shredder;
}

INSTANTIATE_TEST_SUITE_P(DataFile, Chess960Perft, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<T_chess960_case>& info) { return info.param.name; });

TEST(Chess960PerftData, FileIsReadable) { EXPECT_FALSE(load_cases().empty()) << MORVANE_TEST_DATA "/perft960.txt"; }

}  // namespace
