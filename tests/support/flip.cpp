/*
 * Mirrors a FEN between the colours, and describes in words what is wrong with a board record or
 * how two records differ. flip_fen cuts the text at blanks, applies a separate rule to each of the
 * first four fields and joins the result with single blanks. record_faults puts both colours
 * through the same checks by way of a small view, then tests the sets they share. The two report
 * functions gather one phrase per finding, so several faults can show up in one result.
 */
#include "support/flip.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace {

char swap_case(char c) {
    // The character functions accept only values in the unsigned char range. Digits and "-" come
    // back unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (std::isupper(u)) return static_cast<char>(std::tolower(u));
    if (std::islower(u)) return static_cast<char>(std::toupper(u));
    return c;
}

// Only the order of the ranks turns round; the files within a rank stay put. A last rank "4K2R"
// becomes the first one as "4k2r", so a king on e1 lands on e8.
std::string flip_placement(const std::string& placement) {
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/')
            ranks.emplace_back();
        else
            ranks.back() += swap_case(c);
    }
    std::string flipped;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!flipped.empty()) flipped += '/';
        flipped += *it;
    }
    return flipped;
}

std::string flip_castling(const std::string& castling) {
    // Two buckets put White's letters first whatever the input order: "Kq" swaps to "kQ" and comes
    // out as "Qk". A lone "-" falls into the second bucket and is returned as it is.
    std::string upper, lower;
    for (char c : castling) {
        const char s = swap_case(c);
        (std::isupper(static_cast<unsigned char>(s)) ? upper : lower) += s;
    }
    return upper + lower;
}

std::string flip_en_passant(std::string square) {
    // The two digits of a mirrored pair add up to '1' + '8', so '3' gives '6'. A "-" is too short
    // to match and stays.
    if (square.size() == 2 && square[1] >= '1' && square[1] <= '8')
        square[1] = static_cast<char>('1' + '8' - square[1]);
    return square;
}

// One colour's half of the record.
struct T_colour_view {
    const char* name;
    u64 all;
    // Indexed by piece code: entries 1 to 6 hold the squares of one kind each, and entry 0 must be
    // empty.
    const u64* pieces;
    // One piece code for each of the 64 squares, 0 where this colour has nothing.
    const std::int32_t* names;
};

// Built without a stream: the make/unmake walk asks at every node, and a sound record
// costs only the comparisons.
void colour_faults(std::string& out, const T_colour_view& v) {
    const std::string name = v.name;
    if (v.pieces[0]) out += name + " piece set 0 is not empty; ";
    u64 united = 0;
    for (int code = 1; code <= 6; ++code) {
        // Each set is compared with the union of those before it, so a square in sets 2 and 5 is
        // reported at code 5.
        if (united & v.pieces[code]) out += name + " piece set " + std::to_string(code) + " overlaps another; ";
        united |= v.pieces[code];
    }
    if (united != v.all) out += name + " occupancy is not the union of its piece sets; ";
    for (int s = 0; s < 64; ++s) {
        const int code = v.names[s];
        // This test must come first, because the code is used as an index into the piece sets
        // below.
        if (code < 0 || code > 6) {
            out += name + " name table holds " + std::to_string(code) + " on square " + std::to_string(s) + "; ";
            continue;
        }
        const bool occupied = (v.all & square_mask[s]) != 0;
        // When the sets are disjoint and their union is the occupancy, this test and the next
        // leave exactly one valid name for a square.
        if (code == 0 && occupied) out += name + " square " + std::to_string(s) + " occupied but named empty; ";
        if (code != 0 && !(v.pieces[code] & square_mask[s]))
            out += name + " square " + std::to_string(s) + " named " + std::to_string(code) +
                   " but not in that piece set; ";
    }
}

}  // namespace

std::string flip_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    // The size checks let a shortened FEN through: fields that are absent stay absent.
    if (fields.size() > 0) fields[0] = flip_placement(fields[0]);
    if (fields.size() > 1) fields[1] = fields[1] == "w" ? "b" : fields[1] == "b" ? "w" : fields[1];
    if (fields.size() > 2) fields[2] = flip_castling(fields[2]);
    if (fields.size() > 3) fields[3] = flip_en_passant(fields[3]);
    std::string flipped;
    for (const auto& field : fields) {
        if (!flipped.empty()) flipped += ' ';
        flipped += field;
    }
    return flipped;
}

std::string record_faults(const T_Bitboard& b) {
    std::string out;
    colour_faults(out, {"white", b.all_white_piece, b.white_piece, b.white_name_from_coord});
    colour_faults(out, {"black", b.all_black_piece, b.black_piece, b.black_name_from_coord});
    if (b.all_white_piece & b.all_black_piece) out += "a square is held by both colours; ";
    if (b.all_piece != (b.all_white_piece | b.all_black_piece)) out += "all_piece is not the union of both colours; ";
    return out;
}

std::string position_differences(const T_Bitboard& a, const T_Bitboard& b) {
    std::ostringstream out;
    for (int s = 0; s < 64; ++s) {
        if (a.white_name_from_coord[s] != b.white_name_from_coord[s])
            out << "white on square " << s << ": " << a.white_name_from_coord[s] << " vs " << b.white_name_from_coord[s]
                << "; ";
        if (a.black_name_from_coord[s] != b.black_name_from_coord[s])
            out << "black on square " << s << ": " << a.black_name_from_coord[s] << " vs " << b.black_name_from_coord[s]
                << "; ";
    }
    // The record stores the same placement in name tables and in sets, so both are compared; an
    // update that missed one of them shows up here.
    if (a.all_white_piece != b.all_white_piece || a.all_black_piece != b.all_black_piece || a.all_piece != b.all_piece)
        out << "occupancy sets differ; ";
    for (int code = 0; code < 7; ++code)
        if (a.white_piece[code] != b.white_piece[code] || a.black_piece[code] != b.black_piece[code])
            out << "piece sets for code " << code << " differ; ";
    if (a.colour_move != b.colour_move) out << "side to move differs; ";
    if (a.castling != b.castling) out << "castling rights differ; ";
    // The slot is also the bit of the right in castling, so slot 2 goes with bit value 4. Rook
    // squares count only for rights that `a` still holds; leftovers of a lost right are ignored.
    for (int slot = 0; slot < 4; ++slot)
        if ((a.castling & (1 << slot)) && a.castling_setup.rook[slot] != b.castling_setup.rook[slot])
            out << "castling rook of right " << slot << " differs; ";
    if (a.taking_passage_yes != b.taking_passage_yes)
        out << "en-passant flag differs; ";
    else if (a.taking_passage_yes &&
             (a.taking_passage_x != b.taking_passage_x || a.taking_passage_y != b.taking_passage_y))
        out << "en-passant target differs; ";
    return out.str();
}
