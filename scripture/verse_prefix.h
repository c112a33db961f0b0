// The chapter:verse prefix of a printed piece, "%d:%-6d", built by hand: the
// passage printer writes one per piece, and printf's format parsing costs more
// than the piece's formatting.
#pragma once

#include <cstddef>

namespace lectoran {

// The longest prefix: two ten-digit numbers with their signs and the colon.
inline constexpr size_t max_verse_prefix = 23;

// Writes the bytes snprintf(out, n, "%d:%-6d", chapter, verse) would write,
// without a terminator, and returns how many; `out` holds max_verse_prefix.
inline size_t format_verse_prefix(char* out, int chapter, int verse) {
    auto put_int = [](char* at, int value) {
        char digits[10];
        size_t n = 0;
        unsigned magnitude =
            value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        char* p = at;
        if (value < 0) *p++ = '-';
        while (n > 0)
            *p++ = digits[--n];
        return static_cast<size_t>(p - at);
    };
    size_t length = put_int(out, chapter);
    out[length++] = ':';
    size_t verse_length = put_int(out + length, verse);
    length += verse_length;
    for (; verse_length < 6; ++verse_length)
        out[length++] = ' ';
    return length;
}

}  // namespace lectoran
