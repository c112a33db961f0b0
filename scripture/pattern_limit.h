// Guards against search patterns that would exhaust memory or time. The
// system's regular-expression compiler copies the operand of every bounded
// repetition ("+" twice, "{m,n}" n times), so stacked repetitions such as
// "a++++++++++++++++++++++++++++++" or "((a{99}){99}){99}" grow it
// exponentially and can exhaust memory.
#pragma once

#include <cstddef>

namespace lectoran {

// The number of elements an extended regular expression expands to once its
// repetitions are copied out, saturating at `limit` + 1.
size_t pattern_expansion(const char* ere, size_t limit);

// The largest expansion a search pattern may have. Optional and starred
// copies make the compiler's work quadratic: a thousand of them, as in
// "(a?){500}", take some 25 MB and a tenth of a second; "(a?){8000}" would
// take gigabytes.
inline constexpr size_t max_pattern_expansion = 1000;

// True when the expression holds a back-reference (\1 to \9 outside a
// bracket expression): the system's matcher then backtracks, and a pattern
// such as "(.*)(.*)(.*)\3\2\1x" takes seconds on every verse.
bool has_back_reference(const char* ere);

}  // namespace lectoran
