// Plain string helpers for reading engine output: the words of a report and the figures
// that vary from run to run masked, without a pattern library.
#pragma once

#include <string>
#include <vector>

inline bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The words of `line`, split at blanks; runs of blanks make no empty words.
inline std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t start = 0; (start = line.find_first_not_of(' ', start)) != std::string::npos;) {
        const std::size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

// The `count` words that follow the word `name` in `line`, joined by one blank; "" when
// `name` is absent or too few words follow it.
inline std::string words_after(const std::string& line, const std::string& name, std::size_t count = 1) {
    const auto words = words_of(line);
    for (std::size_t i = 0; i + count < words.size(); ++i) {
        if (words[i] != name) continue;
        std::string text = words[i + 1];
        for (std::size_t k = 2; k <= count; ++k) text += " " + words[i + k];
        return text;
    }
    return "";
}

// The figures that depend on the machine's speed, " nps N" and " time T", with letters
// in place of their numbers, so that the rest of a session compares byte for byte.
inline std::string mask_speed(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const bool nps = text.compare(i, 5, " nps ") == 0;
        const bool time = !nps && text.compare(i, 6, " time ") == 0;
        if (!nps && !time) {
            out += text[i++];
            continue;
        }
        const std::size_t label = nps ? 5 : 6;
        std::size_t end = i + label;
        if (end < text.size() && text[end] == '-') ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        out += text.substr(i, label);
        out += nps ? "N" : "T";
        i = end;
    }
    return out;
}
