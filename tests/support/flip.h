// Position helpers for the tests: the colour flip of a FEN, which lets every position
// check White's functions against their black twins, and two record checks that name
// exactly what is wrong when a record is damaged or differs from the one expected.
#pragma once

#include <string>

#include "board/board.h"

// Ranks in reverse order with piece case swapped, side to move swapped, castling
// letters case-swapped (White's first), the en-passant rank mirrored (e3 <-> e6).
// Clocks and anything after them are kept as they are.
std::string flip_fen(const std::string& fen);

// Breaches of the record's own invariants: occupancy sets that disagree with the piece
// sets or the name tables, a square held twice, a piece set for code 0. Empty when sound.
std::string record_faults(const T_Bitboard& b);

// Where two records describe different positions: pieces, side to move, castling rights
// and the en-passant target (its coordinates only while the flag is set). The key and the
// material balance are not compared. Empty when they agree.
std::string position_differences(const T_Bitboard& a, const T_Bitboard& b);
