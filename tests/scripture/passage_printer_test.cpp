// The passage printer: paths, the selection rules judged on the counters
// after each piece, and the counters carried from one request to the next.
#include "scripture/passage_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "scripture/book_index.h"
#include "scripture/line_formatter.h"
#include "scripture/output_block.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"
#include "support/generated_book.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The reading state the code under test reads with; each test starts it afresh.
ReadingState reading;

using testing::TempDir;
using testing::write_file;

struct SelectCase {
    int chapter, verse, end_verse;  // the request
    int at_chapter, at_verse;       // the counters after a piece
    bool selected;
};

TEST(PassagePrinter, SelectionRules) {
    const SelectCase cases[] = {
        // Whole book: every piece, whatever the end verse.
        {0, 0, 0, 0, 0, true},
        {0, 0, 0, 7, 3, true},
        {0, 0, 5, 2, 9, true},
        // Whole chapter, the chapter-tag piece (verse 0) included.
        {3, 0, 0, 3, 0, true},
        {3, 0, 0, 3, 16, true},
        {3, 0, 9, 3, 16, true},
        {3, 0, 0, 4, 1, false},
        {3, 0, 0, 2, 1, false},
        // One verse.
        {3, 16, 0, 3, 16, true},
        {3, 16, 0, 3, 17, false},
        {3, 16, 0, 2, 16, false},
        // A range, both ends included.
        {3, 16, 18, 3, 15, false},
        {3, 16, 18, 3, 16, true},
        {3, 16, 18, 3, 18, true},
        {3, 16, 18, 3, 19, false},
        {3, 16, 18, 4, 17, false},
        // A reversed range selects nothing, not even its first verse.
        {1, 5, 2, 1, 5, false},
        {1, 5, 2, 1, 2, false},
        {1, 5, 2, 1, 3, false},
        // Chapter 0 with a verse: only pieces before the first chapter tag.
        {0, 16, 0, 0, 16, true},
        {0, 16, 0, 0, 0, false},
        {0, 16, 0, 1, 16, false},
        {0, -1, 5, 0, 0, true},
        {0, -1, 5, 1, 0, false},
        {0, -1, 0, 0, 0, true},
        {0, -1, 0, 0, -1, true},
        {0, -1, -1, 0, 0, false},
        // Signed comparisons throughout.
        {-2, 0, 0, -2, 4, true},
        {2, -3, -1, 2, -2, true},
        {2, -3, -1, 2, 0, false},
    };
    for (const SelectCase& c : cases) {
        PassageRequest r{1, c.chapter, c.verse, c.end_verse};
        EXPECT_EQ(is_selected(r, c.at_chapter, c.at_verse), c.selected)
            << "request " << c.chapter << ' ' << c.verse << ' ' << c.end_verse << " at "
            << c.at_chapter << ':' << c.at_verse;
    }
}

using Printer = FileStatus (*)(ReadingState&, FILE*, const PassageRequest&, bool*);

// Runs print_passage (or `print`) into a temporary stream and returns what
// it printed. Whether it says that it printed a piece is checked against
// what it printed: more than the "Looking for" line.
std::string printed(const PassageRequest& request, bool* read = nullptr,
                    Printer print = print_passage) {
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    bool any = true;
    bool ok = print(reading, out, request, &any).ok();
    if (read) *read = ok;
    std::string text = testing::stream_contents(out);
    std::fclose(out);
    const size_t heading = text.find('\n');
    EXPECT_EQ(any, heading != std::string::npos && heading + 1 < text.size())
        << request.book << ' ' << request.chapter << ' ' << request.verse << ' '
        << request.end_verse;
    return text;
}

class PassagePrinterFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
        ::mkdir((dir / "web.dir").c_str(), 0755);
        reading.edition = Translation::Web;
        reading.cursor = {};
        reading.wrap_column = 9999;
        write_file(dir / "web.dir/1.web",
                   "<SB>The First Book of Moses\n"
                   "<SC1>\n"
                   "<SV1>In the beginning\n"
                   "<SV2>Second\n"
                   "<SV3>Third\n"
                   "<SC2>\n"
                   "<SV1>Two one\n"
                   "<SV2>Two two<RF>a note<Rf>\r\n");
    }
    testing::SettingsGuard guard;
    TempDir dir;
};

struct PassageCase {
    int chapter, verse, end_verse;
    const char* out;
};

TEST_F(PassagePrinterFiles, PrintsTheSelectedPieces) {
    const PassageCase cases[] = {
        {0, 0, 0,
         "Looking for Genesis \n"
         "0:0     The First Book of Moses\n"
         "1:0     \n"
         "1:1     | In the beginning\n"
         "1:2     | Second\n"
         "1:3     | Third\n"
         "2:0     \n"
         "2:1     | Two one\n"
         "2:2     | Two two { Note: a note } \n"},
        {0, 0, 2,
         "Looking for Genesis \n"
         "0:0     The First Book of Moses\n"
         "1:0     \n"
         "1:1     | In the beginning\n"
         "1:2     | Second\n"
         "1:3     | Third\n"
         "2:0     \n"
         "2:1     | Two one\n"
         "2:2     | Two two { Note: a note } \n"},
        {2, 0, 0,
         "Looking for Genesis \n"
         "2:0     \n"
         "2:1     | Two one\n"
         "2:2     | Two two { Note: a note } \n"},
        {1, 2, 0, "Looking for Genesis \n1:2     | Second\n"},
        {1, 2, 3, "Looking for Genesis \n1:2     | Second\n1:3     | Third\n"},
        {1, 3, 99, "Looking for Genesis \n1:3     | Third\n"},
        {1, 5, 2, "Looking for Genesis \n"},
        {1, 4, 0, "Looking for Genesis \n"},
        {3, 0, 0, "Looking for Genesis \n"},
        {0, 16, 0, "Looking for Genesis \n"},
        {0, -1, 5, "Looking for Genesis \n0:0     The First Book of Moses\n"},
    };
    for (const PassageCase& c : cases) {
        EXPECT_EQ(printed({1, c.chapter, c.verse, c.end_verse}), c.out)
            << c.chapter << ' ' << c.verse << ' ' << c.end_verse;
        // The whole file is read: the counters end at the last chapter and verse.
        EXPECT_EQ(reading.cursor.chapter, 2);
        EXPECT_EQ(reading.cursor.verse, 2);
    }
}

TEST_F(PassagePrinterFiles, BooksOutsideTheListPrintNothing) {
    for (int book : {0, -1, 67, 1000}) {
        bool read = false;
        EXPECT_EQ(printed({book, 0, 0, 0}, &read), "") << book;
        EXPECT_TRUE(read);
    }
}

// Without a book-start tag a file goes on from the counters the last request left.
TEST_F(PassagePrinterFiles, CountersCarryOverWithoutABookStartTag) {
    write_file(dir / "web.dir/2.web", "<SV>Carried on\n<SC>\n<SV>Next chapter\n");
    EXPECT_EQ(printed({1, 1, 1, 0}), "Looking for Genesis \n1:1     | In the beginning\n");
    EXPECT_EQ(printed({2, 2, 3, 0}), "Looking for Exodus \n2:3     | Carried on\n");
    EXPECT_EQ(reading.cursor.chapter, 3);
    EXPECT_EQ(reading.cursor.verse, 1);
    EXPECT_EQ(printed({2, 4, 0, 0}), "Looking for Exodus \n4:0     \n4:1     | Next chapter\n");
    // A file with the tag starts afresh.
    EXPECT_EQ(printed({1, 2, 1, 0}), "Looking for Genesis \n2:1     | Two one\n");
}

// A long line is two pieces, each counted and selected on its own; the first
// has no newline, so the second prefix follows on the same output line.
TEST_F(PassagePrinterFiles, LongLineIsTwoPieces) {
    write_file(dir / "web.dir/3.web", "<SB><SC>\n<SV>" + std::string(2495, 'a') + "\n<SV>b\n");
    EXPECT_EQ(printed({3, 1, 1, 0}), "Looking for Leviticus \n1:1     | " + std::string(1995, 'a') +
                                         "1:1     " + std::string(500, 'a') + "\n");
}

// A book larger than the output block is written out in blocks, and each
// request of it says whether it printed a piece.
TEST_F(PassagePrinterFiles, ABookLargerThanTheBlockSaysWhatItPrinted) {
    std::string text = "<SB>\n<SC>\n";
    for (int i = 0; i < 5000; ++i)
        text += "<SV>verse text long enough to fill a block\n";
    write_file(dir / "web.dir/5.web", text);
    EXPECT_GT(printed({5, 0, 0, 0}).size(), 3 * output_room_size);
    EXPECT_GT(printed({5, 1, 0, 0}).size(), 3 * output_room_size);
    EXPECT_EQ(printed({5, 2, 0, 0}), "Looking for Deuteronomy \n");
    EXPECT_EQ(printed({5, 1, 5001, 0}), "Looking for Deuteronomy \n");
}

// A piece of 1999 characters full of notes grows far past 2000 and stays whole.
TEST_F(PassagePrinterFiles, PieceFullOfNotesStaysWhole) {
    std::string notes;
    for (int i = 0; i < 499; ++i)
        notes += "<RF>";
    notes += "<RF";  // 1999 characters, unclosed at the end of the piece
    write_file(dir / "web.dir/4.web", notes + "\n");
    std::string expected = "Looking for Numbers \n";
    for (int i = 0; i < 500; ++i)
        expected += (i == 0 ? "0:0      { Note: " : " { Note: ");
    expected += "0:0     \n";
    EXPECT_EQ(printed({4, 0, 0, 0}), expected);
}

TEST_F(PassagePrinterFiles, MissingBookFilePrintsOnlyTheHeading) {
    bool read = true;
    EXPECT_EQ(printed({43, 3, 16, 0}, &read), "Looking for John \n");
    EXPECT_FALSE(read);
    // The next request works as usual.
    EXPECT_EQ(printed({1, 1, 2, 0}, &read), "Looking for Genesis \n1:2     | Second\n");
    EXPECT_TRUE(read);
}

// The last request of a process stops reading once nothing more can be
// printed, yet prints what a full reading prints: over generated books with
// further book starts (which count afresh, so a verse comes again), ones
// that take no effect (after a carriage return, inside another tag, cut by
// the end of a piece), long lines and files without a book start, from any
// counters.
TEST_F(PassagePrinterFiles, LastRequestPrintsWhatAFullReadingPrints) {
    reading.books.remember = false;
    std::mt19937 rng(2612);
    std::uniform_int_distribution<int> percent(0, 99), chapter(-1, 10), verse(-2, 14);
    for (int book = 1; book <= 40; ++book) {
        std::string text = testing::generated_book(rng, book % 4 != 0, 1 + book % 9);
        // Half the books hold no further book start at all.
        if (book % 2 == 0) {
            for (size_t at = text.find("<SB", 1); at != std::string::npos;
                 at = text.find("<SB", at))
                text[at + 2] = 'b';
        }
        if (book % 5 == 0) text += "\r<SB>no effect\n<SV <SB>>inside a tag\n";
        if (book % 7 == 0) text += std::string(1997, 'y') + "<SB>cut by the piece's end\n";
        write_file(dir / ("web.dir/" + std::to_string(book) + ".web"), text);
    }
    for (int i = 0; i < 3000; ++i) {
        PassageRequest r{1 + i % 40, chapter(rng), 0, 0};
        const int shape = percent(rng);
        if (shape < 5) r.chapter = 0;
        if (shape >= 20) r.verse = verse(rng);
        if (shape >= 60) r.end_verse = verse(rng);
        if (shape == 99) r.chapter = INT_MAX;
        const VerseCursor from{percent(rng) < 10 ? 3 : 0, percent(rng) < 10 ? 5 : 0};
        reading.cursor = from;
        const std::string full = printed(r);
        reading.cursor = from;
        ASSERT_EQ(printed(r, nullptr, print_last_passage), full)
            << "request " << r.book << ' ' << r.chapter << ' ' << r.verse << ' ' << r.end_verse
            << " from " << from.chapter << ':' << from.verse;
    }
}

}  // namespace
}  // namespace lectoran
