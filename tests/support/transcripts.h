// Exact engine output that more than one test compares with, on Linux and on Windows
// (where every line feed comes with a carriage return before it), and the split into
// lines that the comparisons use.
#pragma once

#include <string>
#include <vector>

#include "support/text.h"

// The lines of `text` without their line feeds; a last line without one counts too.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The move of the first "bestmove" line of `output`, or nothing.
inline std::string bestmove_of(const std::string& output) {
    for (const auto& line : lines_of(output))
        if (starts_with(line, "bestmove ")) return line.substr(9);
    return "";
}

// The first move of a report's line, or nothing.
inline std::string first_move_of(const std::string& report) {
    const auto pv = report.find(" pv ");
    return pv == std::string::npos ? "" : report.substr(pv + 4, report.find(' ', pv + 4) - pv - 4);
}

// The lines of `output` that report a finished iteration.
inline std::vector<std::string> iteration_reports(const std::string& output) {
    std::vector<std::string> reports;
    for (const auto& line : lines_of(output))
        if (starts_with(line, "info  nps ")) reports.push_back(line);
    return reports;
}

// The answer to "uci" (Handshake.UciAnswersWithTheIdsAndEveryOption spells it out).
inline const std::string uci_reply =
    "id name Morvane\n"
    "id author Plenoxa\n"
    "option name Hash type spin default 1 min 1 max 1024\n"
    "option name MultiPV type spin default 1 min 1 max 32\n"
    "option name UCI_ShowWDL type check default false\n"
    "option name Clear Hash type button\n"
    "option name UCI_Chess960 type check default false\n"
    "option name Ponder type check default false\n"
    "option name Move Overhead type spin default 0 min 0 max 5000\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1500 min 400 max 1850\n"
    "uciok \n";

// "uci" then "isready".
inline const std::string handshake = uci_reply + "readyok \n";

// Depth 1 from the start position, checked by hand: every legal root move is announced in
// generation order; the best-line report is written when the best score changes and
// nothing when it does not; the iteration report has two blanks after "info" and one
// before the line feed; a best-line move is followed by its blank letter and a separator.
// The time figures (T) and the speed (N) are masked.
inline const std::string depth_one_from_start =
    "info currmove b1a3 currmovenumber 1 depth 1\n"
    "info  depth 1 seldepth 1 score cp 0 nodes 1 time T pv b1a3  \n"
    "info currmove b1c3 currmovenumber 2 depth 1\n"
    "info  depth 1 seldepth 1 score cp 10 nodes 2 time T pv b1c3  \n"
    "info currmove g1f3 currmovenumber 3 depth 1\n"
    "info currmove g1h3 currmovenumber 4 depth 1\n"
    "info currmove a2a3 currmovenumber 5 depth 1\n"
    "info currmove a2a4 currmovenumber 6 depth 1\n"
    "info currmove b2b3 currmovenumber 7 depth 1\n"
    "info currmove b2b4 currmovenumber 8 depth 1\n"
    "info currmove c2c3 currmovenumber 9 depth 1\n"
    "info currmove c2c4 currmovenumber 10 depth 1\n"
    "info currmove d2d3 currmovenumber 11 depth 1\n"
    "info currmove d2d4 currmovenumber 12 depth 1\n"
    "info currmove e2e3 currmovenumber 13 depth 1\n"
    "info currmove e2e4 currmovenumber 14 depth 1\n"
    "info currmove f2f3 currmovenumber 15 depth 1\n"
    "info currmove f2f4 currmovenumber 16 depth 1\n"
    "info currmove g2g3 currmovenumber 17 depth 1\n"
    "info currmove g2g4 currmovenumber 18 depth 1\n"
    "info currmove h2h3 currmovenumber 19 depth 1\n"
    "info currmove h2h4 currmovenumber 20 depth 1\n"
    "info  nps N depth 1 score cp 10 nodes 20 time T hashfull 0 pv b1c3 \n"
    "bestmove b1c3\n";
