// ASCII-only case-insensitive comparisons, as used for book names and commands.
#pragma once

#include <cstddef>

namespace lectoran {

inline unsigned char ascii_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// True when the first `n` characters of `a` and `b` are equal ignoring ASCII case.
inline bool equal_nocase_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) !=
            ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// True when `text` begins with `prefix`, ignoring ASCII case.
inline bool starts_with_nocase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text == '\0' || ascii_lower(static_cast<unsigned char>(*text)) !=
                                 ascii_lower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

// True when `a` and `b` are equal ignoring ASCII case.
inline bool equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (ascii_lower(static_cast<unsigned char>(*a)) !=
            ascii_lower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

}  // namespace lectoran
