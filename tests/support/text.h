// Plain string helpers for reading engine output: the words of a report and the speed
// figure masked, without a pattern library.
#pragma once

#include <string>
#include <vector>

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

// `output` with the figure after "info  nps " at the start of every line replaced by N,
// the one number of the reports that varies from run to run.
inline std::string speed_masked(const std::string& output) {
    const std::string tag = "info  nps ";
    std::string masked;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t feed = output.find('\n', start);
        const std::size_t next = feed == std::string::npos ? output.size() : feed + 1;
        std::string line = output.substr(start, next - start);
        const std::size_t figure_end = line.find(' ', tag.size());
        if (line.compare(0, tag.size(), tag) == 0 && figure_end != std::string::npos)
            line = tag + "N" + line.substr(figure_end);
        masked += line;
        start = next;
    }
    return masked;
}
