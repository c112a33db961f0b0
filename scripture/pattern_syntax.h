// Search patterns as the user writes them, POSIX extended regular
// expressions, made ready for the matcher (RE2 in its POSIX mode), and what
// can be learnt from them before any text is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lectoran {

// The longest pattern accepted, in bytes; longer ones are refused as too long.
inline constexpr size_t max_pattern_length = 2000;

// True when the expression holds a back-reference (\1 to \9 outside a
// bracket expression): no linear-time matcher can take one.
bool has_back_reference(const char* ere);

// The pattern as the matcher takes it: "\<" and "\>" (the start and end of a
// word) become its word boundary "\b", and the apostrophes, quotes and
// letters of search_fold.h become their ASCII stand-ins.
std::string engine_pattern(const char* ere);

// True when an engine pattern is plain ASCII without any character that has a
// meaning in a regular expression: it then matches exactly its own text.
bool is_literal_pattern(std::string_view pattern);

// The longest run of ASCII letters and digits, lower-cased, that every match
// of an engine pattern must contain; empty when none is known (an
// alternative at the top level, an escape that is not understood here).
std::string required_fragment(std::string_view pattern);

}  // namespace lectoran
