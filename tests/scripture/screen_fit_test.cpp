// Lines fitted to a terminal's width: where rows break, how continuation
// rows are indented, and how wide characters, combining marks, tabs and
// escape sequences count.
#include "scripture/screen_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran {
namespace {

struct FitCase {
    const char* line;
    int width;
    const char* rows;
};

TEST(ScreenFit, FitLine) {
    const FitCase cases[] = {
        // A line that fits is left as it is, trailing blank included.
        {"Looking for John ", 17, "Looking for John "},
        {"3:16    | For God so loved", 40, "3:16    | For God so loved"},
        // Broken at the last blank that leaves the row within the width;
        // the continuation under the text, past the prefix and the mark.
        {"3:16    | For God so loved the world", 25,
         "3:16    | For God so\n          loved the world"},
        // A row may take the whole width.
        {"3:16    | For God so lovedx the", 27, "3:16    | For God so lovedx\n          the"},
        // A run of blanks at the break is dropped.
        {"1:1     | aaaa bbbb    cccc dddd", 24, "1:1     | aaaa bbbb\n          cccc dddd"},
        // A word wider than a row is cut where it meets the edge.
        {"1:1     | abcdefghijklmnopqrstuvwxyz ok", 20,
         "1:1     | abcdefghij\n          klmnopqrst\n          uvwxyz ok"},
        // Blanks past the edge at the end are not shown.
        {"1:1     | abcd      ", 14, "1:1     | abcd"},
        // A search hit and a parallel: the name before the prefix.
        {"Song of Songs 4:15    | a fountain of gardens", 36,
         "Song of Songs 4:15    | a fountain\n                        of gardens"},
        {"Mildon john 3:16    | For God so loved the world", 40,
         "Mildon john 3:16    | For God so loved\n                      the world"},
        // A prefix that would leave fewer than 10 columns: from the edge.
        {"Mildon john 3:16    | For God so loved the world", 30,
         "Mildon john 3:16    | For God\nso loved the world"},
        // No prefix: continuation rows from the edge.
        {"one two three four five", 10, "one two\nthree four\nfive"},
        {"\tone two three", 12, "\tone\ntwo three"},
        // Wide characters take two columns, combining marks none.
        {"1:1     | 漢字漢字 漢字漢字", 20, "1:1     | 漢字漢字\n          漢字漢字"},
        {"1:1     | 漢字漢字漢字", 20, "1:1     | 漢字漢字漢\n          字"},
        {"1:1     | 漢字漢字漢字", 21, "1:1     | 漢字漢字漢\n          字"},
        {"1:1     | e\xcc\x81t\xc3\xa9 e\xcc\x81t\xc3\xa9 e\xcc\x81t\xc3\xa9", 22,
         "1:1     | e\xcc\x81t\xc3\xa9 e\xcc\x81t\xc3\xa9 e\xcc\x81t\xc3\xa9"},
        {"1:1     | μονογενη μονογενη", 20, "1:1     | μονογενη\n          μονογενη"},
        // Escape sequences (a search's highlight) take no room.
        {"1:1     | \033[1mlove\033[0m one another", 20,
         "1:1     | \033[1mlove\033[0m one\n          another"},
        // Shown control characters count as the two columns they take.
        {"1:1     | ab^[cd efgh ij", 20, "1:1     | ab^[cd\n          efgh ij"},
    };
    for (const FitCase& c : cases) {
        std::string out;
        fit_line(c.line, c.width, out);
        EXPECT_EQ(out, c.rows) << c.line << " at " << c.width;
        // No row is wider than the window.
        size_t start = 0;
        for (;;) {
            const size_t end = out.find('\n', start);
            EXPECT_LE(display_width(std::string_view(out).substr(start, end - start)), c.width)
                << c.line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

TEST(ScreenFit, HangIndent) {
    EXPECT_EQ(hang_indent("3:16    | For", 80), 10);
    EXPECT_EQ(hang_indent("0:0     The Psalms", 80), 8);
    EXPECT_EQ(hang_indent("119:176 | I", 80), 10);
    EXPECT_EQ(hang_indent("1 Corinthians 13:13    | But", 80), 25);
    EXPECT_EQ(hang_indent("Corvane 1Thessalonians 5:28    | gratia", 80), 33);
    // A verse reference in the text is no prefix.
    EXPECT_EQ(hang_indent("as it says, 3:16 and", 80), 0);
    EXPECT_EQ(hang_indent("\tcontinued 3:16 here", 80), 0);
    EXPECT_EQ(hang_indent("3:16", 80), 0);
}

TEST(ScreenFit, WriteFittedKeepsAnUnfinishedLine) {
    ScreenFit fit;
    fit.width = 20;
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    write_fitted(fit, out, "1:1     | aaaa bb");
    write_fitted(fit, out, "bb cccc\n1:2     | dd");
    EXPECT_EQ(fit.line, "1:2     | dd");
    finish_fitted(fit, out);
    EXPECT_EQ(fit.line, "");
    std::fflush(out);
    std::rewind(out);
    char text[200] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "1:1     | aaaa bbbb\n          cccc\n1:2     | dd");
}

}  // namespace
}  // namespace lectoran
