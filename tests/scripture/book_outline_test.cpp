// A book's chapters and their last verses, kept as a sorted list: it answers
// every lookup as an ordered map of the same rows does, whatever order the
// chapters come in (a damaged or odd book file may go back to a chapter).
#include "scripture/book_outline.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace lectoran {
namespace {

TEST(ChapterEnds, AnswersAsAnOrderedMap) {
    std::mt19937 rng(31);
    for (int round = 0; round < 200; ++round) {
        // Mostly rising chapters, as books have them, with some going back.
        std::uniform_int_distribution<int> step(-2, 3), verse(1, 40);
        ChapterEnds ends;
        std::map<int, int> model;
        int chapter = 1;
        for (int i = 0; i < 60; ++i) {
            chapter = std::max(1, chapter + step(rng));
            const int v = verse(rng);
            int& last = ends[chapter];
            if (v > last) last = v;
            int& modelled = model[chapter];
            if (v > modelled) modelled = v;
        }
        ASSERT_EQ(std::vector<ChapterEnds::Row>(model.begin(), model.end()), ends.rows);
        for (int c = -2; c <= 70; ++c) {
            const auto found = ends.find(c);
            ASSERT_EQ(found == ends.end(), model.find(c) == model.end()) << c;
            if (found != ends.end()) {
                EXPECT_EQ(found->second, model.at(c));
            }
            const auto lower = model.lower_bound(c), upper = model.upper_bound(c);
            EXPECT_EQ(ends.lower_bound(c) - ends.begin(), std::distance(model.begin(), lower)) << c;
            EXPECT_EQ(ends.upper_bound(c) - ends.begin(), std::distance(model.begin(), upper)) << c;
        }
    }
}

}  // namespace
}  // namespace lectoran
