// Search patterns made ready for the matcher: word marks, folded quotes,
// back-references, literals and the fragment every match must hold.
#include "scripture/pattern_syntax.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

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
        {"\\\\<", "\\\\<"},    // an escaped backslash, then '<'
        {"[\\<]<", "[\\<]<"},  // in a class '<' stands for itself
        {"[]\\<]", "[]\\<]"},  // a ']' first is a member
        {"don’t “go”", "don't \"go\""},
        {"[‘’]ʼ", "['']'"},
        {"\\’", "'"},  // an escaped character outside ASCII is itself
        {"ſ\xe2\x84\xaa", "sk"},
        {"é", "e"},
        {"Cæsar Œ STRAẞE", "Caesar oe STRAssE"},  // ASCII keeps its case for the matcher
        {"ß+x", "(ss)+x"},                        // a repetition takes all a character folds into
        {"[ß]+", "[ss]+"},
        {"e\u0301*", "e()*"},        // a mark folds into nothing
        {"ἐν ἀρχῇ", "εν αρχηι"},     // breathings and accents, the iota subscript
        {"בְּרֵאשִׁית", "בראשית"},        // points
        {"\\W\\S\\D", "\\W\\S\\D"},  // escapes keep their case
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_pattern(c.ere), c.engine) << c.ere;
}

// A word mark becomes the matcher's boundary where a neighbour settles the
// side, one that never holds where a neighbour is on the wrong side, and a
// boundary behind an empty group to be checked where neither settles it.
TEST(EnginePattern, WordMarksByTheirNeighbours) {
    struct Case {
        const char* ere;
        const char* engine;
        std::vector<std::pair<int, bool>> edges;  // group, start
    };
    const Case cases[] = {
        {"\\<love", "\\blove", {}},
        {"love\\>", "love\\b", {}},
        {"love\\<", "love\\b\\B", {}},  // a word character before a start
        {"\\>love", "\\b\\Blove", {}},  // and after an end
        {"\\<\\>", "()\\b()\\b", {{1, true}, {2, false}}},
        {"a \\<", "a \\b", {}},  // a blank before: a start
        {"\\< ", "\\b\\B ", {}},
        {"^\\>", "^\\b\\B", {}},  // nothing before the text
        {"\\<$", "\\b\\B$", {}},
        {"\\<\\w", "\\b\\w", {}},
        {"\\<\\s", "\\b\\B\\s", {}},
        {"\\<x*y", "()\\bx*y", {{1, true}}},  // the x may be left out
        {"a{2}\\>", "a{2}()\\b", {{1, false}}},
        {"o+\\>", "o+\\b", {}},
        {"(a)\\<(b|-)", "(a)()\\b(b|-)", {{2, true}}},  // groups are numbered as opened
        {"[(](\\<.|\\()", "[(](()\\b.|\\()", {{2, true}}},
        {"\\<\u2019", "\\b\\B'", {}},  // a folded quote is no word character
        {"\\<\u017f", "\\bs", {}},     // a folded letter is
    };
    for (const Case& c : cases) {
        std::vector<WordEdge> edges;
        EXPECT_EQ(engine_pattern(c.ere, &edges), c.engine) << c.ere;
        std::vector<std::pair<int, bool>> got;
        for (const WordEdge& e : edges)
            got.push_back({e.group, e.start});
        EXPECT_EQ(got, c.edges) << c.ere;
    }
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
    for (const char* p :
         {"a.b", "a*", "(a)", "[a]", "a|b", "^a", "a$", "a\\b", "a{2}", "a+", "a?", "é"})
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
        {"colou?r", "colo"},  // the 'u' may be left out
        {"abcd*", "abc"},
        {"abcd{0,2}xy", "abc"},  // nor is a count text
        {"ab+c", "ab"},
        {"e+***", ""},  // (e+)* may match nothing
        {"xe+*", "x"},  // the e may be left out, the x not
        {"abc{2}?", "ab"},
        {"ab+c+", "ab"},
        {"J+*+", ""},  // stacked: the J may be left out
        {"abc+?d", "ab"},
        {"x*yz", "yz"},
        {"(a|b?){1000}", ""},  // a group's count is no text
        {"[ab]{12}cd", "cd"},
        {"ab{x|cd", ""},  // a '{' of the text hides no alternative
        {"abc{,2}d", "ab"},
        {"x[abc]yz", "yz"},
        {"a.bc", "bc"},
        {"(love|hate) thee", "thee"},
        {"love|hate", ""},  // an alternative at the top
        {"\\pLabc", ""},    // an escape not known here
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
