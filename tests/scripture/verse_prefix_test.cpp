// The hand-built chapter:verse prefix against printf's "%d:%-6d".
#include "scripture/verse_prefix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace lectoran {
namespace {

// Each pair of values is formatted once by snprintf and twice by the code under test; the checks
// are ASSERTs, so the first mismatch ends the test.
TEST(VersePrefix, SameBytesAsPrintf) {
    // The verse field is six wide and counts the sign: 99999 gets one space, 999999 and -99999 get
    // none, and 1000000 and -100000 overrun it. INT_MIN has no positive counterpart in int.
    const int values[] = {101,     176, 998, 1000, 1001,   0,       1,       9,          10,
                          99,      100, 999, 9999, 99999,  100000,  999999,  1000000,    1234567,
                          INT_MAX, -1,  -9,  -10,  -99999, -100000, INT_MIN, INT_MIN + 1};
    for (int chapter : values) {
        for (int verse : values) {
            char expected[64];
            int expected_length =
                std::snprintf(expected, sizeof expected, "%d:%-6d", chapter, verse);
            char actual[max_verse_prefix];
            size_t length = format_verse_prefix(actual, chapter, verse);
            ASSERT_EQ(std::string(actual, length), std::string(expected, expected_length))
                << chapter << ":" << verse;
            // The exact form: the same bytes, its length known beforehand,
            // and nothing written past them.
            char exact[max_verse_prefix + 8];
            // The eight spare bytes keep exact[exact_length] inside the array even when a prefix
            // fills max_verse_prefix.
            std::memset(exact, '#', sizeof exact);
            const size_t exact_length = put_verse_prefix(exact, chapter, verse);
            ASSERT_EQ(std::string(exact, exact_length), std::string(expected, expected_length));
            ASSERT_EQ(verse_prefix_length(chapter, verse), exact_length);
            ASSERT_EQ(exact[exact_length], '#');
        }
    }
}

}  // namespace
}  // namespace lectoran
