// The folding that search applies to both the text and the pattern, beyond
// the ASCII case that the matcher ignores: every character outside ASCII is
// decomposed canonically, its marks dropped (é is e, the Greek accents and
// breathings and the Hebrew points and cantillation go) and its case folded
// (ß is ss, ſ is s, the Kelvin sign k); æ and œ are spelled ae and oe; the
// apostrophes ’ ‘ ʼ become ', the quotes “ ” become ". ASCII stays as it is,
// so a search for plain ASCII can still be answered by a direct search that
// ignores ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lectoran {

// The most bytes one character folds into.
inline constexpr size_t max_fold = 32;

// When the `n` bytes at p begin with a UTF-8 character outside ASCII, puts
// what it folds into (at most max_fold bytes, maybe none: a mark; the
// character itself when folding leaves it) at `out`, its length in
// `written`, and returns the character's length; else 0, as for every ASCII
// byte and every byte that does not begin a whole UTF-8 character.
size_t fold_character(const unsigned char* p, size_t n, char* out, size_t& written);

// What ascii_word_kind_slow has found, per character of the Basic
// Multilingual Plane: 0 not known yet, else one more than its kind. A memo
// of a pure function, kept in the reading state; its table is made when it
// is first needed.
struct FoldCache {
    struct Unmap {
        void operator()(uint8_t* p) const;
    };
    // Pages of the system's, which come zeroed: only those a search touches
    // are ever made.
    std::unique_ptr<uint8_t[], Unmap> kinds;
};

// What the character at p (of the `n` bytes there, p[0] of 0x80 or above)
// folds into: 1 something that holds an ASCII letter or digit, 2 nothing (a
// mark), 0 anything else. Remembered per character in `cache`.
int ascii_word_kind_slow(const unsigned char* p, size_t n, FoldCache& cache);

// True when the character at p folds into something that holds an ASCII
// letter or digit, or into nothing, so that once folded it may be part of a
// word of them or join one.
inline bool folds_into_ascii_word(const unsigned char* p, size_t n, FoldCache& cache) {
    // U+0080 to U+00BF (C2 xx: ¶ among them) and U+2000 to U+203F (E2 80
    // xx: the quotes and dashes) hold no letter, digit or mark.
    if (p[0] == 0xC2 || (p[0] == 0xE2 && n >= 2 && p[1] == 0x80)) return false;
    return ascii_word_kind_slow(p, n, cache) != 0;
}

// folds_into_ascii_word for a character read left to right after what
// stands before it was found to fold into no ASCII word: a mark right after
// a byte of 0x80 or above (`after_non_ascii`) has no ASCII letter or digit
// on its left to join (the character there folds into none, or is such a
// mark itself), so only a character that folds into a letter or digit counts.
inline bool may_join_ascii_word(const unsigned char* p, size_t n, bool after_non_ascii,
                                FoldCache& cache) {
    if (p[0] == 0xC2 || (p[0] == 0xE2 && n >= 2 && p[1] == 0x80)) return false;
    const int kind = ascii_word_kind_slow(p, n, cache);
    return kind == 1 || (kind == 2 && !after_non_ascii);
}

// `text` with every character folded.
std::string fold_text(std::string_view text);

}  // namespace lectoran
