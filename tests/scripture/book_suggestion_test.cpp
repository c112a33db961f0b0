// The books a word that names none most likely means, and the spelling
// distance behind them.
#include "scripture/book_suggestion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lectoran {
namespace {

struct DistanceCase {
    const char* a;
    const char* b;
    int distance;
};

TEST(SpellingDistance, CountsAddedDroppedChangedAndSwappedLetters) {
    const DistanceCase cases[] = {
        {"john", "john", 0},       {"JOHN", "john", 0},
        {"jhon", "john", 1},       {"jon", "john", 1},
        {"johns", "john", 1},      {"jahn", "john", 1},
        {"", "john", 4},           {"john", "", 4},
        {"genisis", "genesis", 1}, {"mathew", "matthew", 1},
        {"ab", "ba", 1},           {"abc", "ca", 3},  // neighbours swapped once, not edited again
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(spelling_distance(c.a, std::strlen(c.a), c.b, std::strlen(c.b)), c.distance)
            << c.a << " " << c.b;
    }
}

struct LikelyCase {
    Translation translation;
    const char* word;
    std::vector<int> books;
};

TEST(LikelyBooks, ByUsualNameAndByNearnessOfSpelling) {
    const std::string long_word(100, 'j');
    const LikelyCase cases[] = {
        // A usual English name or OSIS id names the book itself.
        {Translation::Web, "psalms", {19}},
        {Translation::Web, "Revelations", {66}},
        {Translation::Kjv, "ecclesiasticus", {44}},
        {Translation::Drv, "deuteronomy", {17}},
        {Translation::Drv, "Rev", {59}},
        // The beginning of a usual name: the Douay-Rheims calls it canticle.
        {Translation::Drv, "song", {15}},
        // Misspelt: a whole name that near comes before a beginning of one.
        {Translation::Web, "jhon", {43}},
        {Translation::Web, "Jobs", {18}},
        {Translation::Web, "genisis", {1}},
        {Translation::Web, "mathew", {40}},
        {Translation::Web, "deutr", {5}},
        // Ties are all given, in list order.
        {Translation::Web, "kings", {11, 12}},
        // Nothing near: short words must match exactly, long ones nearly.
        {Translation::Web, "xyzzy", {}},
        {Translation::Web, "hello", {}},
        {Translation::Web, "jb", {}},
        {Translation::Web, "", {}},
        // A book the list does not have is no suggestion.
        {Translation::Web, "tobit", {}},
        {Translation::Web, long_word.c_str(), {}},
    };
    for (const LikelyCase& c : cases) {
        EXPECT_EQ(likely_books(c.translation, c.word), c.books) << c.word;
    }
}

}  // namespace
}  // namespace lectoran
