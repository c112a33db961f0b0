// The folding that search applies to both the text and the pattern, beyond
// the case that the matcher ignores: the apostrophes ’ ‘ ʼ become ', the
// quotes “ ” become ", and the two letters that ignore case into ASCII (ſ as
// s, the Kelvin sign as k) become those ASCII letters, so that a search for
// plain ASCII can be answered by a direct search that ignores ASCII case.
#pragma once

#include <cstddef>

namespace lectoran {

// When the `n` bytes at p begin with one of the folded UTF-8 sequences, puts
// its ASCII stand-in in `folded` and returns the sequence's length; else 0.
// Only bytes of 0x80 and above can begin one.
inline size_t fold_sequence(const unsigned char* p, size_t n, char& folded) {
    if (n >= 2 && p[0] == 0xCA && p[1] == 0xBC) {  // ʼ U+02BC
        folded = '\'';
        return 2;
    }
    if (n >= 2 && p[0] == 0xC5 && p[1] == 0xBF) {  // ſ U+017F
        folded = 's';
        return 2;
    }
    if (n >= 3 && p[0] == 0xE2) {
        if (p[1] == 0x80) {
            switch (p[2]) {
                case 0x98:  // ‘ U+2018
                case 0x99:  // ’ U+2019
                    folded = '\'';
                    return 3;
                case 0x9C:  // “ U+201C
                case 0x9D:  // ” U+201D
                    folded = '"';
                    return 3;
                default:
                    return 0;
            }
        }
        if (p[1] == 0x84 && p[2] == 0xAA) {  // K U+212A
            folded = 'k';
            return 3;
        }
    }
    return 0;
}

}  // namespace lectoran
