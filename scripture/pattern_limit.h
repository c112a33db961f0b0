// A guard against search patterns whose compiled form would be huge: the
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

// The largest expansion a search pattern may have.
inline constexpr size_t max_pattern_expansion = 10000;

}  // namespace lectoran
