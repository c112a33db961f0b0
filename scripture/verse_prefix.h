// The chapter:verse prefix of a printed piece, "%d:%-6d", built by hand: the
// passage printer writes one per piece, and printf's format parsing costs more
// than the piece's formatting.
#pragma once

#include <cstddef>
#include <cstring>

namespace lectoran {

// The room format_verse_prefix needs: two signed ten-digit numbers, the colon
// and eight bytes of padding it stores whole.
inline constexpr size_t max_verse_prefix = 32;

// Writes `value` in decimal at p and returns the end. Chapter and verse
// numbers have at most three digits in any real book, so those come first.
inline char* put_decimal(char* p, int value) {
    if (value >= 0 && value < 1000) {
        const unsigned v = static_cast<unsigned>(value);
        if (v < 10) {
            *p = static_cast<char>('0' + v);
            return p + 1;
        }
        if (v < 100) {
            p[0] = static_cast<char>('0' + v / 10);
            p[1] = static_cast<char>('0' + v % 10);
            return p + 2;
        }
        p[0] = static_cast<char>('0' + v / 100);
        p[1] = static_cast<char>('0' + v / 10 % 10);
        p[2] = static_cast<char>('0' + v % 10);
        return p + 3;
    }
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0) *p++ = '-';
    size_t digits = 1;
    for (unsigned rest = magnitude; rest >= 10; rest /= 10)
        ++digits;
    char* const end = p + digits;
    char* q = end;
    do {
        *--q = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

// Writes the bytes snprintf(out, n, "%d:%-6d", chapter, verse) would write,
// without a terminator, and returns how many; `out` holds max_verse_prefix.
inline size_t format_verse_prefix(char* out, int chapter, int verse) {
    char* p = put_decimal(out, chapter);
    *p++ = ':';
    char* const verse_start = p;
    p = put_decimal(p, verse);
    const size_t verse_length = static_cast<size_t>(p - verse_start);
    std::memcpy(p, "        ", 8);  // the padding, stored whole
    return static_cast<size_t>(p - out) + (verse_length < 6 ? 6 - verse_length : 0);
}

// The number of characters of `value` in decimal, its sign included.
inline size_t decimal_length(int value) {
    if (value >= 0 && value < 10) return 1;
    if (value >= 0 && value < 100) return 2;
    if (value >= 0 && value < 1000) return 3;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    size_t digits = value < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// How many bytes format_verse_prefix gives for `chapter` and `verse`.
inline size_t verse_prefix_length(int chapter, int verse) {
    const size_t verse_length = decimal_length(verse);
    return decimal_length(chapter) + 1 + (verse_length < 6 ? 6 : verse_length);
}

// Writes the same bytes as format_verse_prefix and not one byte past them,
// for a prefix put in front of text already in place; returns how many.
inline size_t put_verse_prefix(char* out, int chapter, int verse) {
    char* p = put_decimal(out, chapter);
    *p++ = ':';
    std::memcpy(p, "      ", 6);  // the padding, under the digits
    char* const end = put_decimal(p, verse);
    return static_cast<size_t>((end > p + 6 ? end : p + 6) - out);
}

}  // namespace lectoran
