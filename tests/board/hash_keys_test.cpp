// Zobrist keys: the documented values of the first table fill, and the terms that
// make up a full key. (That the incremental key always equals the full key is
// checked node by node in the make/unmake walk.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "movegen/movegen.h"
#include "support/engine.h"

namespace {

int key_faults = 0;

void expect_key(const char* what, u64 actual, u64 wanted) {
    if (actual == wanted) return;
    std::fprintf(stderr, "%s: %016llX, wanted %016llX\n", what, static_cast<unsigned long long>(actual),
                 static_cast<unsigned long long>(wanted));
    ++key_faults;
}

// The key values hold only for the first fill of a process: the generator carries on
// from one fill to the next, and any in-process "uci" refills. Nothing in the test
// program calls init_hash_keys except prepare_engine_tables (once per process), so in a
// fresh process the fill below is the first one. The check runs in a fresh copy of the
// test program so that tests which ran earlier in this process cannot have drawn first.
[[noreturn]] void check_first_fill_and_exit() {
    prepare_engine_tables();
    expect_key("zobrist_keys[0][1][0]", zobrist_keys[0][1][0], 0x6C118C5F33C24AE1ULL);
    expect_key("zobrist_keys[0][1][1]", zobrist_keys[0][1][1], 0x766B395734A95F90ULL);
    expect_key("zobrist_keys[1][1][0]", zobrist_keys[1][1][0], 0xC11B831D29F7DF06ULL);
    expect_key("zobrist_keys[1][6][63]", zobrist_keys[1][6][63], 0x4FF1BA8C9E9DC8B5ULL);

    T_Bitboard b = position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    expect_key("start position", b.hash_key, 0x57DB5D19A051DCC0ULL);

    T_list_moves list;
    generate_tactical_white(b, list);
    generate_quiet_white(b, list);
    int i = 0;
    while (i < list.count && (move_from(list.moves[i]) != 12 || move_to(list.moves[i]) != 28)) ++i;
    if (i == list.count) {
        std::fprintf(stderr, "e2e4 not generated\n");
        std::exit(1);
    }
    T_undo undo;
    make_move_white(list, i, b, undo);
    update_hash_key(list, i, 1, b, undo);
    // The en-passant term is in although no black pawn can take.
    expect_key("after e2e4, update_hash_key", b.hash_key, 0x94C23100F97A179FULL);
    compute_hash_key(b);
    expect_key("after e2e4, compute_hash_key", b.hash_key, 0x94C23100F97A179FULL);
    std::exit(key_faults == 0 ? 0 : 1);
}

TEST(HashKeysDeathTest, FirstFillGivesTheDocumentedKeys) {
    // "threadsafe" starts the child by running the test program again, from scratch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_first_fill_and_exit(), testing::ExitedWithCode(0), "");
}

TEST(HashKeys, FullKeyIsTheSumOfItsTerms) {
    prepare_engine_tables();
    const u64 pieces = zobrist_keys[1][rook][0] ^ zobrist_keys[1][king][4] ^ zobrist_keys[1][rook][7] ^
                       zobrist_keys[0][rook][56] ^ zobrist_keys[0][king][60] ^ zobrist_keys[0][rook][63];
    const struct {
        const char* fen;
        u64 key;
    } cases[] = {
        {"8/8/8/8/8/8/8/8 b - - 0 1", 0},
        {"8/8/8/8/8/8/8/8 w - - 0 1", key_white_to_move},
        // Rights count only with their kings and rooks in place.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
         pieces ^ key_castling_K ^ key_castling_Q ^ key_castling_k ^ key_castling_q},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", pieces ^ key_castling_K ^ key_castling_q},
        {"8/8/8/8/8/8/8/8 b KQkq - 0 1", 0},
        // The en-passant term depends on x XOR y only: e3 (4, 2) and d6 (3, 5) agree.
        {"8/8/8/8/8/8/8/8 b - e3 0 1", 0x6BE8C34538F83F17ULL},
        {"8/8/8/8/8/8/8/8 b - d6 0 1", 0x6BE8C34538F83F17ULL},
        // An unreadable file gives x = -1; -1 XOR 2 = -3 is widened with its sign.
        {"8/8/8/8/8/8/8/8 b - z3 0 1", 0x94173CBAC707C0ECULL},
        // Colour 1 indexes White's keys, colour 0 Black's.
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", zobrist_keys[1][king][4] ^ zobrist_keys[0][king][60]},
        {"8/8/8/8/8/8/8/p6P b - - 0 1", zobrist_keys[0][pawn][0] ^ zobrist_keys[1][pawn][7]},
    };
    for (const auto& c : cases) EXPECT_EQ(position_from_fen(c.fen).hash_key, c.key) << c.fen;
}

}  // namespace
