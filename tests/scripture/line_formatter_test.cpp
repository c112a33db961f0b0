// The line formatter: display text, counters and wrapping, one piece at a time.
#include "scripture/line_formatter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The reading state the code under test reads with; each test starts it afresh.
ReadingState reading;

// One row of the table. Each row is run with a fresh cursor, so the expected counters come from
// this piece alone; a column of 9999 lies beyond the end of each piece that uses it and so keeps
// wrapping out of the result.
struct FormatCase {
    const char* name;
    std::string piece;
    int column;  // the column the piece is formatted at
    std::string display;
    int chapter, verse;  // counters after the piece, starting from 0:0
};

class FormatLine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLine, DisplayTextAndCounters) {
    const FormatCase& c = GetParam();
    VerseCursor cursor;
    // The result is compared as a std::string with its length, not as a C string, so the row with
    // a NUL byte is checked to its end. The call also moves the cursor, so the counters can be
    // checked only after it.
    EXPECT_EQ(std::string(format_line(reading.display, c.piece, c.column, cursor)), c.display);
    EXPECT_EQ(cursor.chapter, c.chapter);
    EXPECT_EQ(cursor.verse, c.verse);
}

// A std::string and not a literal, so that the rows can join it to literals with +.
const std::string cr = "\r";

// A line breaks at the first blank at or past the column, and counting then starts again. In the
// worked example at column 10 the blanks are characters 4, 8 and 12 of the text, so the third
// becomes a newline and a tab. The verse mark does not count as two characters, or the blank after
// bbb would be the tenth and break there. A carriage return is dropped and the character after it
// loses its special meaning: a second one is copied, and a verse tag neither marks nor counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLine,
    ::testing::Values(
        FormatCase{"plain", "In the beginning\n", 9999, "In the beginning\n", 0, 0},
        FormatCase{"verse_mark", "<SV>text\n", 9999, "| text\n", 0, 1},
        FormatCase{"verse_tag_with_number", "<SV12>text\n", 9999, "| text\n", 0, 1},
        FormatCase{"chapter_resets_verse", "<SC3><SV>a<SV>b\n", 9999, "| a| b\n", 1, 2},
        FormatCase{"longer_tag_with_chapter_letters", "<SCx99>\n", 9999, "\n", 1, 0},
        FormatCase{"book_resets_both", "<SV><SC><SB>x\n", 9999, "| x\n", 0, 0},
        FormatCase{"notes", "<SV>text<RF>note<Rf> more" + cr + "\n", 9999,
                   "| text { Note: note }  more\n", 0, 1},
        FormatCase{"other_tags_dropped", "<FI>word<Fi> <CM>\n", 9999, "word \n", 0, 0},
        FormatCase{"lower_case_verse_tag_dropped", "<sv>x\n", 9999, "x\n", 0, 0},
        FormatCase{"tag_on_three_characters_only", "<SVx>a<RFfoo>b<Rfbar>\n", 9999,
                   "| a { Note: b } \n", 0, 1},
        FormatCase{"unclosed_tag_swallows_rest", "a<FI b c\n", 9999, "a", 0, 0},
        FormatCase{"unclosed_known_tag_keeps_effect", "a<SV b\n", 9999, "a| ", 0, 1},
        FormatCase{"two_characters_are_no_tag", "ab<S", 9999, "ab", 0, 0},
        FormatCase{"rest_of_tag_is_text", "V>text\n", 9999, "V>text\n", 0, 0},
        FormatCase{"cr_then_verse_tag_drops_tag", cr + "<SV>x\n", 9999, "x\n", 0, 0},
        FormatCase{"two_crs_keep_the_second", "a" + cr + cr + "b\n", 9999, "a" + cr + "b\n", 0, 0},
        FormatCase{"cr_at_end", "a" + cr, 9999, "a", 0, 0},
        FormatCase{"worked_example_column_10", "<SV>aaa bbb ccc ddd eee fff ggg\n", 10,
                   "| aaa bbb ccc\n\tddd eee fff\n\tggg\n", 0, 1},
        FormatCase{"worked_example_default_column", "<SV>aaa bbb ccc ddd eee fff ggg\n", 9999,
                   "| aaa bbb ccc ddd eee fff ggg\n", 0, 1},
        FormatCase{"column_1_blank_after_break_is_copied", "a  b c\n", 1, "a\n\t b\n\tc\n", 0, 0},
        FormatCase{"tab_is_never_a_break", "aaaa\tbbbb\tcccc\n", 2, "aaaa\tbbbb\tcccc\n", 0, 0},
        FormatCase{"run_without_blanks_not_broken", "abcdefghijklmnop\n", 3, "abcdefghijklmnop\n",
                   0, 0},
        FormatCase{"break_on_last_character", "abc ", 2, "abc\n\t", 0, 0},
        FormatCase{"tag_after_break_counts_in_same_unit", "ab <SV>cd ef\n", 3, "ab\n\t| cd\n\tef\n",
                   0, 1},
        FormatCase{"cr_after_break_takes_next_char", "ab " + cr + "<SV>cd\n", 3, "ab\n\tcd\n", 0,
                   0},
        FormatCase{"negative_column_turns_breaking_off", "a b c d\n", -5, "a b c d\n", 0, 0},
        FormatCase{"empty_piece", "", 9999, "", 0, 0},
        FormatCase{"nul_bytes_pass_through", std::string("a\0b\n", 4), 9999,
                   std::string("a\0b\n", 4), 0, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The replacement is both returned and stored in the state, so later readers of wrap_column see
// 999999 too.
TEST(FormatLineColumn, ZeroOrBelowBecomes999999ForGood) {
    testing::SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    for (int column : {0, -1}) {
        // Set again on each pass, because the call before has already overwritten the state with
        // 999999.
        reading.wrap_column = column;
        EXPECT_EQ(settle_wrap_column(reading), 999999);
        EXPECT_EQ(reading.wrap_column, 999999);
    }
    // A positive column must come through unchanged, both as the result and in the state.
    reading.wrap_column = 40;
    EXPECT_EQ(settle_wrap_column(reading), 40);
    EXPECT_EQ(reading.wrap_column, 40);
}

// Here the column goes straight to format_line without settle_wrap_column, so the formatter itself
// must take zero or below as no wrapping. Taken as a real column, 0 would break at both blanks.
TEST(FormatLineColumn, ZeroOrBelowFormatsUnbroken) {
    VerseCursor cursor;
    for (int column : {0, -1})
        EXPECT_EQ(std::string(format_line(reading.display, "a b c\n", column, cursor)), "a b c\n");
}

TEST(FormatLineCounters, AccumulateAcrossPieces) {
    // Starts at 7:9 so that the reset by the book tag shows. The counters then go 0:0, 0:0 after
    // the title, 1:0, 1:1, 1:2, 2:0 and 2:1.
    VerseCursor cursor{7, 9};
    for (const char* piece :
         {"<SB>\n", "Title\n", "<SC>\n", "<SV>a\n", "<SV>b\n", "<SC>\n", "<SV>c\n"})
        format_line(reading.display, piece, 9999, cursor);
    EXPECT_EQ(cursor.chapter, 2);
    EXPECT_EQ(cursor.verse, 1);
}

// A file of verse tags with no book-start tag among them would run the
// counters past INT_MAX; they stay there instead, text and marks unchanged.
TEST(FormatLineCounters, StopAtIntMax) {
    constexpr int top = std::numeric_limits<int>::max();
    // One below the limit, so the first tag of each kind takes a normal step and the second meets
    // the limit. A plain increment there would be signed overflow, which is undefined.
    VerseCursor cursor{top - 1, top - 1};
    EXPECT_EQ(std::string(format_line(reading.display, "<SV>a<SV>b\n", 9999, cursor)), "| a| b\n");
    EXPECT_EQ(cursor.chapter, top - 1);
    EXPECT_EQ(cursor.verse, top);
    EXPECT_EQ(std::string(format_line(reading.display, "<SC><SC>c\n", 9999, cursor)), "c\n");
    EXPECT_EQ(cursor.chapter, top);
    EXPECT_EQ(cursor.verse, 0);
    // The chapter tags have set the verse back to 0, so it is put at the limit again by hand.
    cursor.verse = top;
    format_line(reading.display, "<SV>d\n", 9999, cursor);
    EXPECT_EQ(cursor.verse, top);
    // A book tag still clears both counters when they stand at the limit.
    format_line(reading.display, "<SB>\n", 9999, cursor);
    EXPECT_EQ(cursor.chapter, 0);
    EXPECT_EQ(cursor.verse, 0);
}

TEST(FormatLineGrowth, PieceFullOfNotesStaysWhole) {
    VerseCursor cursor;
    std::string piece;
    // Fills the piece as far as whole tags fit within max_piece, the longest piece the reader
    // hands out.
    while (piece.size() + 3 <= max_piece)
        piece += "<RF";  // unclosed: the first swallows the rest
    std::string expected = " { Note: ";
    EXPECT_EQ(std::string(format_line(reading.display, piece, 9999, cursor)), expected);

    piece.clear();
    std::string display;
    // Closed tags each take effect: four characters in become nine out, so the display text more
    // than doubles the piece.
    while (piece.size() + 4 <= max_piece) {
        piece += "<RF>";
        display += " { Note: ";
    }
    EXPECT_EQ(std::string(format_line(reading.display, piece, 9999, cursor)), display);
    // Makes sure the case really outgrows 2000 characters; with a small max_piece the comparison
    // above would pass without testing growth.
    EXPECT_GT(display.size(), 2000u);
}

// The index is the tag's place in the table, and -1 means no tag. Case matters, as RF and Rf are
// two different tags, and fewer than three characters never match.
TEST(TagIndex, FiveTagsInTableOrder) {
    struct {
        const char* text;
        int index;
    } cases[] = {{"<SB>", 0},  {"<SC>", 1},  {"<SV>", 2}, {"<RF>", 3}, {"<Rf>", 4},
                 {"<rf>", -1}, {"<SX>", -1}, {"SV>", -1}, {"<S", -1},  {"<Sb>", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(tag_index(c.text, std::char_traits<char>::length(c.text)), c.index) << c.text;
    }
}

}  // namespace
}  // namespace lectoran
