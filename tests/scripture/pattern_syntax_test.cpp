// Search patterns made ready for the matcher: word marks, folded quotes,
// back-references, literals and the fragment every match must hold.
#include "scripture/pattern_syntax.h"

#include <gtest/gtest.h>

namespace lectoran {
namespace {

TEST(EnginePattern, WordMarksAndFoldedQuotes) {
    struct Case {
        const char* ere;
        const char* engine;
    };
    const Case cases[] = {
        {"love", "love"},
        {"\\<love\\>", "\\blove\\b"},
        {"\\\\<", "\\\\<"},        // an escaped backslash, then '<'
        {"[\\<]<", "[\\<]<"},      // in a class '<' stands for itself
        {"[]\\<]", "[]\\<]"},      // a ']' first is a member
        {"don’t “go”", "don't \"go\""},
        {"[‘’]ʼ", "['']'"},
        {"\\’", "\\'"},
        {"ſ\xe2\x84\xaa", "sk"},
        {"é", "é"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_pattern(c.ere), c.engine) << c.ere;
}

TEST(BackReference, FoundOutsideBracketsOnly) {
    EXPECT_TRUE(has_back_reference("(a)\\1"));
    EXPECT_TRUE(has_back_reference("(.*)(.*)\\2\\1x"));
    EXPECT_TRUE(has_back_reference("[x](a)\\9"));
    EXPECT_FALSE(has_back_reference("light"));
    EXPECT_FALSE(has_back_reference("a\\0b"));    // not a back-reference
    EXPECT_FALSE(has_back_reference("[\\1]"));    // a backslash or a 1
    EXPECT_FALSE(has_back_reference("\\\\1"));    // an escaped backslash, then 1
    EXPECT_FALSE(has_back_reference("[]\\1]x"));  // ']' first is a member
    EXPECT_FALSE(has_back_reference("[[:digit:]\\1]"));
    EXPECT_FALSE(has_back_reference("trailing\\"));
}

TEST(LiteralPattern, NoMetacharacterAndAsciiOnly) {
    EXPECT_TRUE(is_literal_pattern("don't be afraid"));
    EXPECT_TRUE(is_literal_pattern("\"go\", he said"));
    for (const char* p : {"a.b", "a*", "(a)", "[a]", "a|b", "^a", "a$", "a\\b", "a{2}", "a+",
                          "a?", "é"})
        EXPECT_FALSE(is_literal_pattern(p)) << p;
}

TEST(RequiredFragment, LongestRunEveryMatchHolds) {
    struct Case {
        const char* pattern;
        const char* fragment;
    };
    const Case cases[] = {
        {"love", "love"},
        {"only born son", "only"},
        {"don't be afraid", "afraid"},
        {"lov(e|ed) one another", "another"},
        {"\\bLOVE\\b", "love"},
        {"^jesus wept", "jesus"},
        {"colou?r", "colo"},      // the 'u' may be left out
        {"abcd*", "abc"},
        {"abcd{0,2}xy", "abc"},   // nor is a count text
        {"ab+c", "ab"},
        {"e+***", ""},            // (e+)* may match nothing
        {"xe+*", "x"},            // the e may be left out, the x not
        {"abc{2}?", "ab"},
        {"ab+c+", "ab"},
        {"J+*+", ""},             // stacked: the J may be left out
        {"abc+?d", "ab"},
        {"x*yz", "yz"},
        {"(a|b?){1000}", ""},     // a group's count is no text
        {"[ab]{12}cd", "cd"},
        {"ab{x|cd", ""},          // a '{' of the text hides no alternative
        {"abc{,2}d", "ab"},
        {"x[abc]yz", "yz"},
        {"a.bc", "bc"},
        {"(love|hate) thee", "thee"},
        {"love|hate", ""},        // an alternative at the top
        {"\\pLabc", ""},          // an escape not known here
        {"\\x41bc", ""},
        {"[unclosed", ""},
        {"a)b", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(required_fragment(c.pattern), c.fragment) << c.pattern;
}

}  // namespace
}  // namespace lectoran
