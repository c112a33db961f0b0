// The hand-built chapter:verse prefix against printf's "%d:%-6d".
#include "scripture/verse_prefix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace lectoran {
namespace {

TEST(VersePrefix, SameBytesAsPrintf) {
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
        }
    }
}

}  // namespace
}  // namespace lectoran
