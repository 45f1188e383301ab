// Castling set-up: what each right needs, worked out once per position so that the
// generators and make-move only look it up.
#include "board/board.h"

namespace {

// Squares from a to b, both included (the two stand on one rank).
u64 span(int a, int b) {
    const int low = a < b ? a : b, high = a < b ? b : a;
    return (~u64{0} << low) & (~u64{0} >> (63 - high));
}

}  // namespace

void set_up_castling(T_Bitboard& b) {
    T_castling& c = b.castling_setup;
    for (std::uint8_t& keep : c.keep) keep = castle_K | castle_Q | castle_k | castle_q;
    c.keep[c.king[1]] &= static_cast<std::uint8_t>(~(castle_K | castle_Q));
    c.keep[c.king[0]] &= static_cast<std::uint8_t>(~(castle_k | castle_q));
    for (int slot = 0; slot < 4; ++slot) {
        const int king_from = c.king[slot < 2 ? 1 : 0], rook_from = c.rook[slot];
        c.keep[rook_from] &= static_cast<std::uint8_t>(~(1 << slot));
        const u64 king_path = span(king_from, castle_king_to[slot]);
        c.must_be_empty[slot] =
            (king_path | span(rook_from, castle_rook_to[slot])) & ~(square_mask[king_from] | square_mask[rook_from]);
        c.must_be_safe[slot] = king_path;
    }
}
