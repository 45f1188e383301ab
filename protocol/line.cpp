// The command line every handler reads, and the two readings of it they share: how a
// line is matched against a command word, and the C library's decimal conversion.
#include <climits>
#include <cstring>

#include "protocol/protocol.h"

char line_buffer[line_buffer_size];

bool line_equals(const char* word) { return std::strcmp(line_buffer, word) == 0; }

bool line_begins_with(const char* word) { return std::strncmp(line_buffer, word, std::strlen(word)) == 0; }

std::int32_t text_to_int(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<std::int32_t>(value);
}
