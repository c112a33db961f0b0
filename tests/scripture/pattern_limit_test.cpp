// The size a search pattern expands to once the regular-expression compiler
// copies out its repetitions.
#include "scripture/pattern_limit.h"

#include <gtest/gtest.h>

namespace lectoran {
namespace {

// A pattern and the number of elements it comes to after its repetitions are copied out.
struct Expansion {
    const char* pattern;
    size_t size;
};

class PatternExpansion : public ::testing::TestWithParam<Expansion> {};

// The limit of 100000 lies far above the largest row, 9900, so the counts come back exact and not
// cut off.
TEST_P(PatternExpansion, CountsCopiedElements) {
    EXPECT_EQ(pattern_expansion(GetParam().pattern, 100000), GetParam().size) << GetParam().pattern;
}

// A plus doubles what it repeats, a star or question mark adds nothing, and a closed group adds
// one. So ((a+)+)+ goes 2, 3, 6, 7, 14, and (a{99}){99} is 99 plus 1, times 99. An open-ended
// count adds one more copy, and {0} still counts as one. A bracket expression is a single element
// whatever it holds.
INSTANTIATE_TEST_SUITE_P(Cases, PatternExpansion,
                         ::testing::Values(Expansion{"", 0}, Expansion{"light", 5},
                                           Expansion{"a*b?", 2}, Expansion{"a+", 2},
                                           Expansion{"a++++", 16}, Expansion{"(ab)+", 6},
                                           Expansion{"((a+)+)+", 14}, Expansion{"x{1,255}", 255},
                                           Expansion{"x{3}", 3}, Expansion{"x{3,}", 4},
                                           Expansion{"x{,5}", 5}, Expansion{"x{0}", 1},
                                           Expansion{"(a{99}){99}", 9900}, Expansion{"a|b|cd", 4},
                                           Expansion{"(ab|cd){3}", 15},
                                           // Not intervals: the braces stand for themselves.
                                           Expansion{"a{", 2}, Expansion{"a{x}", 4},
                                           // Inside brackets and after a backslash nothing repeats.
                                           Expansion{"[+*{9}]+", 2}, Expansion{"[]+]", 1},
                                           Expansion{"[[:alpha:]+]{4}", 4}, Expansion{"\\++", 2},
                                           // Unbalanced groups do not confuse the count.
                                           Expansion{"a)+", 3}, Expansion{"((a", 1}));

// Past the limit the answer is the limit plus one, however large the true count, so a caller need
// only compare it with the limit.
TEST(PatternExpansion, SaturatesJustAboveTheLimit) {
    EXPECT_EQ(pattern_expansion("a++++++++++++++++++++++++++++++++++++++++++++++++++", 1000),
              1001u);
    EXPECT_EQ(pattern_expansion("((((a{32767}){32767}){32767}){32767})", 1000), 1001u);
    // The group counts 101 and is repeated 100 times, 10100 in all.
    EXPECT_GT(pattern_expansion("(a{100}){100}", max_pattern_expansion), max_pattern_expansion);
    EXPECT_GT(pattern_expansion("a]?+++++++++++++", max_pattern_expansion), max_pattern_expansion);
    EXPECT_LE(pattern_expansion("x{1,1000}", max_pattern_expansion), max_pattern_expansion);
    // Each plus gives 2 and the group 1, so ten copies come to 50.
    EXPECT_LE(pattern_expansion("(\\w+\\s+){1,10}", max_pattern_expansion), 100u);
}

}  // namespace
}  // namespace lectoran

namespace lectoran {
namespace {

// Only a backslash before a digit from 1 to 9 counts. The scan has to step over escaped pairs and
// whole bracket expressions, or it would take a backslash from the wrong place.
TEST(BackReference, FoundOutsideBracketsOnly) {
    EXPECT_TRUE(has_back_reference("(a)\\1"));
    EXPECT_TRUE(has_back_reference("(.*)(.*)\\2\\1x"));
    EXPECT_TRUE(has_back_reference("[x](a)\\9"));
    EXPECT_FALSE(has_back_reference("light"));
    EXPECT_FALSE(has_back_reference("a\\0b"));    // not a back-reference
    EXPECT_FALSE(has_back_reference("[\\1]"));    // a backslash or a 1
    EXPECT_FALSE(has_back_reference("\\\\1"));    // an escaped backslash, then 1
    EXPECT_FALSE(has_back_reference("[]\\1]x"));  // ']' first is a member
    // The bracket that ends [:digit:] does not close the outer expression, so the \1 is still
    // inside it.
    EXPECT_FALSE(has_back_reference("[[:digit:]\\1]"));
    // A backslash at the very end has no character after it to look at.
    EXPECT_FALSE(has_back_reference("trailing\\"));
}

}  // namespace
}  // namespace lectoran
