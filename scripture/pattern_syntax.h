// Search patterns as the user writes them, POSIX extended regular
// expressions, made ready for the matcher (RE2 in its POSIX mode), and what
// can be learnt from them before any text is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lectoran {

// The longest pattern accepted, in bytes; longer ones are refused as too long.
inline constexpr size_t max_pattern_length = 2000;

// True when the expression holds a back-reference (\1 to \9 outside a
// bracket expression): no linear-time matcher can take one.
bool has_back_reference(const char* ere);

// Which kind of character stands on one side of a place in the text: a word
// character (an ASCII letter, digit or '_'), another character or the end
// of the text, or either, as far as the pattern tells.
enum class WordSide { word, non_word, unknown };

// A word mark that the engine pattern cannot settle: its word boundary "\b"
// follows the empty capturing group `group`, and a match holds only where
// the boundary there has the word on the right side (after it for a start
// of a word, before it for an end).
struct WordEdge {
    int group;
    bool start;
};

// The pattern as the matcher takes it: unless `fold` is false, every
// character is folded as search_fold.h says; "\<" and "\>" (the
// start and end of a word, which the matcher lacks) become its word
// boundary "\b" where a neighbouring atom of the pattern settles which side
// the word is on, a mark that never holds ("\b\B") where a neighbour is on
// the wrong side, and otherwise "()\b", told in `edges` (when not null) for
// the side to be checked at each match.
std::string engine_pattern(const char* ere, std::vector<WordEdge>* edges = nullptr,
                           bool fold = true);

// True when an engine pattern is plain ASCII without any character that has a
// meaning in a regular expression: it then matches exactly its own text.
bool is_literal_pattern(std::string_view pattern);

// The longest run of ASCII letters and digits, lower-cased, that every match
// of an engine pattern must contain; empty when none is known (an
// alternative at the top level, an escape that is not understood here).
std::string required_fragment(std::string_view pattern);

}  // namespace lectoran
