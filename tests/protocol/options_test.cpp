// The options table as "setoption" serves it: names matched whole and in any case, values
// checked against the row, the Hash row's own reading, and buttons that never resize.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/engine.h"
#include "support/transcripts.h"

namespace {

u64 table_slots() { return hash_mask + 1; }

// Runs the lines in-process on a fresh 1 MB table with every row at its default, and
// returns what they wrote.
std::string set_options(const std::vector<std::string>& lines) {
    prepare_engine_tables();
    reset_options();
    hash_create_default();
    hash_clear();
    testing::internal::CaptureStdout();
    for (const auto& line : lines) setoption_command(line.c_str());
    return testing::internal::GetCapturedStdout();
}

constexpr u64 one_megabyte_slots = 16384;  // 1 MB / 40 bytes, rounded down to a power of two
constexpr u64 two_megabyte_slots = 32768;

}  // namespace

TEST(Options, ValuesAreCheckedAgainstTheirRow) {
    struct T_case {
        std::vector<std::string> lines;
        std::int32_t multipv;
        u64 slots;
        std::string output;
    };
    const std::vector<T_case> cases = {
        {{"setoption name MultiPV value 4"}, 4, one_megabyte_slots, ""},
        {{"setoption name multipv value 4"}, 4, one_megabyte_slots, ""},       // names in any case
        {{"setoption name MULTIPV value 4 "}, 4, one_megabyte_slots, ""},      // blanks around the value
        {{"setoption name MultiPV value 0"}, 1, one_megabyte_slots, ""},       // clamped
        {{"setoption name MultiPV value 99999999999"}, 32, one_megabyte_slots, ""},
        {{"setoption name MultiPV value 3", "setoption name MultiPV value abc"}, 3, one_megabyte_slots,
         "info string MultiPV takes a whole number from 1 to 32, not 'abc'\n"},
        {{"setoption name MultiPV value 3x"}, 1, one_megabyte_slots,
         "info string MultiPV takes a whole number from 1 to 32, not '3x'\n"},
        {{"setoption name MultiPV value"}, 1, one_megabyte_slots,
         "info string MultiPV takes a whole number from 1 to 32, not ''\n"},
        {{"setoption name MultiPV"}, 1, one_megabyte_slots,
         "info string MultiPV takes a whole number from 1 to 32, not ''\n"},
        // Only the whole name names an option; unknown ones are ignored without a word.
        {{"setoption name MultiPVX value 4"}, 1, one_megabyte_slots, ""},
        {{"setoption name Threads value 2"}, 1, one_megabyte_slots, ""},
        {{"setoption name Hash value 2"}, 1, two_megabyte_slots, ""},
        {{"setoption name hash value 2"}, 1, two_megabyte_slots, ""},
        // Hash keeps the C library's reading: text without digits is 0, clamped to 1 MB.
        {{"setoption name Hash value 2", "setoption name Hash value abc"}, 1, one_megabyte_slots, ""},
        {{"setoption name Hash value 2", "setoption name Hash value -1"}, 1, two_megabyte_slots, ""},
        {{"setoption name Hash value 2", "setoption name Hash"}, 1, two_megabyte_slots, ""},
        // A button acts whatever value a client sends with it, and never resizes the table.
        {{"setoption name Hash value 2", "setoption name Clear Hash value true"}, 1, two_megabyte_slots, ""},
        {{"setoption name Hash value 2", "setoption name clear hash"}, 1, two_megabyte_slots, ""},
        {{"setoption name Hash value 2", "setoption name Clear Hash value"}, 1, two_megabyte_slots, ""},
    };
    for (const auto& c : cases) {
        const std::string output = set_options(c.lines);
        const std::string where = c.lines.back();
        EXPECT_EQ(option_value(option_multipv), c.multipv) << where;
        EXPECT_EQ(table_slots(), c.slots) << where;
        EXPECT_EQ(output, c.output) << where;
    }
    reset_options();
}

// The strength rows: the level clamped into the range the levels are measured for, a
// value of the wrong kind changing nothing and said on one line.
TEST(Options, StrengthRows) {
    struct T_case {
        std::vector<std::string> lines;
        std::int32_t limit, elo;
        std::string output;
    };
    const std::vector<T_case> cases = {
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350"}, 1, 1350, ""},
        {{"setoption name UCI_Elo value 200"}, 0, 400, ""},
        {{"setoption name UCI_Elo value 3000"}, 0, 1850, ""},
        {{"setoption name UCI_Elo value 1350", "setoption name UCI_Elo value strong"}, 0, 1350,
         "info string UCI_Elo takes a whole number from 400 to 1850, not 'strong'\n"},
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_LimitStrength value 1"}, 1, 1500,
         "info string UCI_LimitStrength takes true or false, not '1'\n"},
        {{"setoption name UCI_LimitStrength value true", "setoption name uci_limitstrength value false"}, 0, 1500, ""},
    };
    for (const auto& c : cases) {
        const std::string output = set_options(c.lines);
        EXPECT_EQ(option_value(option_limit_strength), c.limit) << c.lines.back();
        EXPECT_EQ(option_value(option_elo), c.elo) << c.lines.back();
        EXPECT_EQ(output, c.output) << c.lines.back();
    }
    reset_options();
}

TEST(Options, ClearHashEmptiesTheTableWhateverItsValue) {
    for (const char* line : {"setoption name Clear Hash", "setoption name Clear Hash value true"}) {
        set_options({"setoption name Hash value 2"});
        hash_table[5].key = 12345;
        setoption_command(line);
        EXPECT_EQ(hash_table[5].key, ~u64{0}) << line;
        EXPECT_EQ(table_slots(), two_megabyte_slots) << line;
    }
    reset_options();
}

// Before "uci" there is no table: a button has nothing to clear and must not end the
// engine, while a Hash line still ends it as it always has; names in any case.
TEST(Options, BeforeUci) {
    const std::string nothing_to_free = "\xee\xf1\xe2\xee\xe1\xee\xe6\xe4\xe0\xf2\xfc\x20\xed\xe5\xf7\xe5\xe3\xee\x20\n";
    const auto button = run_engine("setoption name Clear Hash value true\nisready\n");
    EXPECT_EQ(button.output, "readyok \n");
    EXPECT_EQ(button.exit_status, 0);
    const auto hash = run_engine("setoption name hash value 64\nisready\n");
    EXPECT_EQ(hash.output, nothing_to_free);
    EXPECT_EQ(hash.exit_status, 1);
}

// The first check row: "true" and "false" in any case, anything else refused with a word;
// the overhead clamped to its range like any spin.
TEST(Options, PonderTakesTrueOrFalseAndMoveOverheadIsClamped) {
    struct T_case {
        std::vector<std::string> lines;
        std::int32_t ponder, overhead;
        std::string output;
    };
    const std::vector<T_case> cases = {
        {{"setoption name Ponder value true"}, 1, 0, ""},
        {{"setoption name ponder value TRUE "}, 1, 0, ""},
        {{"setoption name Ponder value true", "setoption name Ponder value false"}, 0, 0, ""},
        {{"setoption name Ponder value true", "setoption name Ponder value 1"}, 1, 0,
         "info string Ponder takes true or false, not '1'\n"},
        {{"setoption name Move Overhead value 100"}, 0, 100, ""},
        {{"setoption name move overhead value 99999"}, 0, 5000, ""},
        {{"setoption name Move Overhead value -30"}, 0, 0, ""},
        {{"setoption name Move Overhead value 100", "setoption name Move Overhead value 1e3"}, 0, 100,
         "info string Move Overhead takes a whole number from 0 to 5000, not '1e3'\n"},
    };
    for (const auto& c : cases) {
        const std::string output = set_options(c.lines);
        const std::string where = c.lines.back();
        EXPECT_EQ(option_value(option_ponder), c.ponder) << where;
        EXPECT_EQ(option_value(option_move_overhead), c.overhead) << where;
        EXPECT_EQ(output, c.output) << where;
    }
    reset_options();
}
