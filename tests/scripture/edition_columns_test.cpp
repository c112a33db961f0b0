// Editions in columns: which lines belong to a verse's group, and how a
// group is laid out side by side.
#include "scripture/edition_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran {
namespace {

TEST(EditionColumns, PlanNeedsTheLeastWidth) {
    EditionColumns columns;
    EXPECT_FALSE(plan_columns(columns, {"Pikrel", "Mildon"}, 49));
    EXPECT_TRUE(columns.names.empty());
    ASSERT_TRUE(plan_columns(columns, {"Pikrel", "Mildon"}, 50));
    EXPECT_EQ(columns.width, 24);
    ASSERT_TRUE(plan_columns(columns, {"Pikrel", "Mildon", "Corvane"}, 80));
    EXPECT_EQ(columns.width, 25);
    EXPECT_FALSE(plan_columns(columns, {"Pikrel"}, 200));
}

TEST(EditionColumns, LinesOfAGroup) {
    EditionColumns columns;
    ASSERT_TRUE(plan_columns(columns, {"Pikrel", "Mildon", "Corvane"}, 200));
    EXPECT_EQ(parallel_column(columns, "Mildon psalms 3:1     | x"), 1u);
    EXPECT_EQ(parallel_column(columns, "Corvane PsalmsG 3:1     | x"), 2u);
    EXPECT_EQ(parallel_column(columns, "Pikrel Psalm 3:1     | x"), 0u);
    EXPECT_EQ(parallel_column(columns, "Mildonx 3:1"), 0u);
    EXPECT_EQ(parallel_column(columns, "3:1     | Mildon x"), 0u);
    EXPECT_TRUE(is_verse_line("3:1     | x"));
    EXPECT_TRUE(is_verse_line("119:176 | x"));
    EXPECT_FALSE(is_verse_line("3:0     "));
    EXPECT_FALSE(is_verse_line("0:0     The Psalms"));
    EXPECT_FALSE(is_verse_line("Looking for Psalm "));
}

TEST(EditionColumns, GroupSideBySide) {
    EditionColumns columns;
    ASSERT_TRUE(plan_columns(columns, {"Pikrel", "Mildon", "Corvane"}, 80));
    // Two Mildon verses for one; Corvane lacks it.
    columns.group =
        "3:1     | LORD, how are they increased that trouble me!\n"
        "Mildon psalms 3:1     | The psalm of David.\n"
        "Mildon psalms 3:2     | Why, O Lord?\n";
    std::string out;
    lay_out_group(columns, out);
    // Columns of 25 and a gap of 2: the second begins at 27, the third at
    // 54. A continuation under the text leaves too little of a Mildon cell
    // (9 columns past "psalms 3:1     | "): it goes on from the cell's edge.
    EXPECT_EQ(out,
              "Pikrel                     Mildon                     Corvane\n"
              "3:1     | LORD, how are    psalms 3:1     | The\n"
              "          they increased   psalm of David.\n"
              "          that trouble     psalms 3:2     | Why, O\n"
              "          me!              Lord?\n");
    EXPECT_TRUE(columns.group.empty());
    // The names once a printing.
    columns.group = "3:2     | Many.\nCorvane PsalmsG 3:3     | multi\n";
    out.clear();
    lay_out_group(columns, out);
    EXPECT_EQ(out,
              "3:2     | Many.                                       PsalmsG 3:3     | multi\n");
}

}  // namespace
}  // namespace lectoran
