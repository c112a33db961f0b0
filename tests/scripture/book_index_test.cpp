// Remembered book files: a request answered from the index prints what a
// full reading prints and leaves the same counters, over generated books with
// chapter tags anywhere in long lines, further book-start tags, and files
// without one; a changed file is read afresh.
#include "scripture/book_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "scripture/book_files.h"
#include "scripture/book_outline.h"
#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"
#include "support/generated_book.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The reading state the code under test reads with; each test starts it afresh.
ReadingState reading;

using testing::generated_book;
using testing::TempDir;
using testing::write_file;

// Runs print_passage into a temporary stream and returns what it printed.
std::string printed(const PassageRequest& request) {
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    print_passage(reading, out, request);
    std::string text = testing::stream_contents(out);
    std::fclose(out);
    return text;
}

// What print_passage prints for `request` from the counters `cursor`, read
// and formatted piece by piece the plain way.
std::string reference_print(const PassageRequest& request, VerseCursor cursor) {
    std::string text =
        std::string("Looking for ") + book_name(reading.edition, request.book) + " \n";
    PieceReader reader;
    if (!open_pieces(
            reader,
            book_path(reading.edition, request.book, texts_folder(reading.edition)).c_str()))
        return text;
    std::string_view piece;
    while (next_piece(reader, piece)) {
        const std::string formatted(
            format_line(reading.display, piece, reading.wrap_column, cursor));
        if (!is_selected(request, cursor.chapter, cursor.verse)) continue;
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%d:%-6d", cursor.chapter, cursor.verse);
        text += prefix + formatted;
    }
    return text;
}

// Sets a file's modification time an hour back, as a book installed earlier.
void age(const std::string& path) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The index of book `book` as the next request from the present counters
// would find it.
const BookIndex* index_of(int book) {
    PieceReader reader;
    if (!open_pieces(reader,
                     book_path(reading.edition, book, texts_folder(reading.edition)).c_str()))
        return nullptr;
    return find_book_index(reading.books,
                           book_path(reading.edition, book, texts_folder(reading.edition)),
                           reader.stamp, reading.cursor);
}

class BookIndexFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
        ::mkdir((dir / "web.dir").c_str(), 0755);
        reading.edition = Translation::Web;
        reading.cursor = {};
        reading.wrap_column = 9999;
        forget_book_indexes(reading.books);
        reading.books.remember = true;
    }
    void TearDown() override {
        forget_book_indexes(reading.books);
        reading.books.remember = true;
    }
    // Writes the books, aged, and waits out the clock tick of their change.
    void write_books(std::mt19937& rng) {
        for (int book = 1; book <= 5; ++book) {
            const bool book_start = book <= 3;
            write_file(book_file(book), generated_book(rng, book_start, book == 2 ? 1 : 9));
            age(book_file(book));
        }
        settle();
    }
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }
    std::string book_file(int book) const {
        return dir / ("web.dir/" + std::to_string(book) + ".web");
    }

    // Answers `request` from the index and by a full reading from the same
    // counters; both must print the same and leave the same counters.
    ::testing::AssertionResult same_as_full_reading(const PassageRequest& request) {
        const VerseCursor before = reading.cursor;
        const int column = reading.wrap_column;
        const std::string remembered = printed(request);
        const VerseCursor after = reading.cursor;
        const int column_after = reading.wrap_column;
        reading.cursor = before;
        reading.wrap_column = column;
        reading.books.remember = false;
        const std::string full = printed(request);
        reading.books.remember = true;
        if (remembered == full && after.chapter == reading.cursor.chapter &&
            after.verse == reading.cursor.verse && column_after == reading.wrap_column)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "request " << request.book << ' ' << request.chapter << ' ' << request.verse
               << ' ' << request.end_verse << " from " << before.chapter << ':' << before.verse
               << "\n  remembered " << after.chapter << ':' << after.verse << " column "
               << column_after << ", " << remembered.size() << " bytes\n  full read  "
               << reading.cursor.chapter << ':' << reading.cursor.verse << " column "
               << reading.wrap_column << ", " << full.size() << " bytes"
               << (remembered == full ? "" : ", texts differ");
    }

    testing::SettingsGuard guard;
    TempDir dir;
};

// Requests jump back and forth across chapters and books, among them books
// without a book-start tag that go on from the counters the last one left.
TEST_F(BookIndexFiles, RandomRequestsMatchFullReadings) {
    std::mt19937 rng(1611);
    write_books(rng);
    std::uniform_int_distribution<int> book(1, 5), chapter(-1, 11), verse(-2, 14), percent(0, 99);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        PassageRequest r{book(rng), chapter(rng), 0, 0};
        const int shape = percent(rng);
        if (shape < 5) r.chapter = 0;
        if (shape >= 20) r.verse = verse(rng);
        if (shape >= 60) r.end_verse = verse(rng);
        if (percent(rng) < 2) reading.wrap_column = percent(rng) < 50 ? 0 : 30;
        if (!(r.chapter == 0 && r.verse == 0) && index_of(r.book) != nullptr) ++hits;
        ASSERT_TRUE(same_as_full_reading(r)) << "request " << i;
    }
    // Most requests were answered from the index.
    EXPECT_GT(hits, 1500);
}

// The counters a remembered request leaves are those of a full reading: a
// following book without a book-start tag shows them.
TEST_F(BookIndexFiles, FollowingBookWithoutBookStartShowsTheCounters) {
    write_file(book_file(1), "<SB>T\n<SC>\n<SV>a\n<SV>b\n<SC>\n<SV>c\n<SV>d\n<SV>e\n");
    write_file(book_file(2), "<SV>carried on\n");
    age(book_file(1));
    age(book_file(2));
    settle();
    EXPECT_EQ(printed({1, 1, 1, 0}), "Looking for Genesis \n1:1     | a\n");
    ASSERT_NE(index_of(1), nullptr);
    EXPECT_EQ(printed({1, 1, 2, 0}), "Looking for Genesis \n1:2     | b\n");
    EXPECT_EQ(reading.cursor.chapter, 2);
    EXPECT_EQ(reading.cursor.verse, 3);
    EXPECT_EQ(printed({2, 2, 4, 0}), "Looking for Exodus \n2:4     | carried on\n");
    // The book without the tag is remembered only for the counters it began with.
    EXPECT_EQ(index_of(2), nullptr);
    reading.cursor = {2, 3};
    EXPECT_NE(index_of(2), nullptr);
}

// A piece that takes a book-start tag and counts back to the chapter it
// interrupts keeps the run going with falling verses: a verse is found on
// both sides of it.
TEST_F(BookIndexFiles, VersesThatFallWithinAChapter) {
    write_file(book_file(1),
               "<SB>T\n<SC>\n<SV>a\n<SV>b\n<SV>c\n<SB><SC><SV>again one\n<SV>again two\n<SC>\n");
    age(book_file(1));
    settle();
    const std::string expected = "Looking for Genesis \n1:2     | b\n1:2     | again two\n";
    EXPECT_EQ(printed({1, 1, 2, 0}), expected);
    ASSERT_NE(index_of(1), nullptr);
    EXPECT_EQ(printed({1, 1, 2, 0}), expected);
    EXPECT_EQ(printed({1, 1, 2, 2}), expected);
}

// A chapter whose text outgrows the output block many times over, with
// pieces of every length, prints what a full reading prints, and so does
// every verse range across it.
TEST_F(BookIndexFiles, ChaptersLongerThanTheOutputBlock) {
    std::string text = "<SB>T\n";
    for (int c = 1; c <= 3; ++c) {
        text += "<SC>\n";
        for (int v = 1; v <= 400; ++v)
            text +=
                "<SV>" + std::string(static_cast<size_t>(v * 37 % 300), 'a' + c) + "<RF>n<Rf>\n";
    }
    write_file(book_file(1), text);
    age(book_file(1));
    settle();
    for (const PassageRequest& r :
         {PassageRequest{1, 2, 0, 0}, PassageRequest{1, 2, 0, 0}, PassageRequest{1, 1, 3, 390},
          PassageRequest{1, 3, 1, 400}, PassageRequest{1, 0, 0, 0}, PassageRequest{1, 2, 50, 0}}) {
        const VerseCursor before = reading.cursor;
        ASSERT_TRUE(same_as_full_reading(r));
        reading.cursor = before;
        ASSERT_EQ(printed(r), reference_print(r, before));
    }
    // Ranges whose ends fall at every place in the block.
    for (int end = 1; end <= 400; ++end) {
        const PassageRequest r{1, 2, 1, end};
        ASSERT_EQ(printed(r), reference_print(r, reading.cursor)) << "end verse " << end;
    }
}

// A book file that changes between requests is read afresh, also when its
// size and modification time stay the same.
TEST_F(BookIndexFiles, ChangedFileIsReadAfresh) {
    const std::string before = "<SB>T\n<SC>\n<SV>old one\n<SV>old two\n";
    const std::string after = "<SB>T\n<SC>\n<SV>new1\n<SC>\n<SV>new 2\n";
    ASSERT_EQ(before.size(), after.size());
    write_file(book_file(1), before);
    age(book_file(1));
    settle();
    EXPECT_EQ(printed({1, 1, 2, 0}), "Looking for Genesis \n1:2     | old two\n");
    ASSERT_NE(index_of(1), nullptr);
    struct stat old_stat;
    ASSERT_EQ(::stat(book_file(1).c_str(), &old_stat), 0);
    write_file(book_file(1), after);
    struct timespec times[2] = {old_stat.st_atim, old_stat.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, book_file(1).c_str(), times, 0), 0);
    EXPECT_EQ(index_of(1), nullptr);
    EXPECT_EQ(printed({1, 1, 2, 0}), "Looking for Genesis \n");
    EXPECT_EQ(printed({1, 2, 1, 0}), "Looking for Genesis \n2:1     | new 2\n");
    EXPECT_EQ(reading.cursor.chapter, 2);
    EXPECT_EQ(reading.cursor.verse, 1);
}

// A file changed a moment ago is not remembered: a further change within the
// same tick of the file system's clock could keep its stamp.
TEST_F(BookIndexFiles, FreshFileIsNotRemembered) {
    write_file(book_file(1), "<SB>T\n<SC>\n<SV>a\n");
    EXPECT_EQ(printed({1, 1, 1, 0}), "Looking for Genesis \n1:1     | a\n");
    EXPECT_EQ(index_of(1), nullptr);
}

// An empty book file leaves the counters as they were, whatever they were.
TEST_F(BookIndexFiles, EmptyFileKeepsTheCounters) {
    write_file(book_file(1), "");
    age(book_file(1));
    settle();
    reading.cursor = {4, 5};
    EXPECT_EQ(printed({1, 1, 1, 0}), "Looking for Genesis \n");
    reading.cursor = {6, 7};
    EXPECT_EQ(index_of(1), nullptr);
    EXPECT_EQ(printed({1, 1, 1, 0}), "Looking for Genesis \n");
    EXPECT_EQ(reading.cursor.chapter, 6);
    EXPECT_EQ(reading.cursor.verse, 7);
}

// The outline of a book (its chapters and their last verses) that a session
// takes from what it remembers is the outline a reading of the file counts,
// from whatever counters the requests before it left.
TEST_F(BookIndexFiles, OutlineFromMemoryMatchesAReading) {
    std::mt19937 rng(2718);
    write_books(rng);
    std::uniform_int_distribution<int> book(1, 5), chapter(-1, 11), verse(-2, 14);
    int remembered = 0;
    for (int i = 0; i < 400; ++i) {
        const PassageRequest r{book(rng), chapter(rng), verse(rng), 0};
        printed(r);
        const bool in_memory = index_of(r.book) != nullptr;
        const BookOutline from_memory = read_book_outline(reading, r.book);
        reading.books.remember = false;
        forget_book_indexes(reading.books);
        const BookOutline from_file = read_book_outline(reading, r.book);
        reading.books.remember = true;
        ASSERT_EQ(from_memory.readable, from_file.readable) << i;
        ASSERT_EQ(from_memory.last_verse, from_file.last_verse)
            << "book " << r.book << " after request " << i;
        remembered += in_memory;
        printed(r);  // remembered again for the next one
    }
    EXPECT_GT(remembered, 100);
}

}  // namespace
}  // namespace lectoran
