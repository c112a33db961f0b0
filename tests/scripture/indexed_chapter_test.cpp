// The last request of a process reads only its chapter where the edition's
// search index tells where that lies, and prints what a full reading prints;
// an index that cannot vouch for the book file as it stands is not used.
#include "scripture/indexed_chapter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"
#include "scripture/search_index.h"
#include "scripture/search_index_format.h"
#include "scripture/translation.h"
#include "support/generated_book.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

using testing::TempDir;
using testing::write_file;

// What `print` prints for `request` from counters `from`.
std::string printed(FileStatus (*print)(ReadingState&, FILE*, const PassageRequest&, bool*),
                    const PassageRequest& request, VerseCursor from = {}) {
    ReadingState state;
    state.edition = Translation::Web;
    state.wrap_column = 9999;
    state.cursor = from;
    state.books.remember = false;
    FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    print(state, out, request, nullptr);
    std::string text = testing::stream_contents(out);
    std::fclose(out);
    return text;
}

long long ns_of(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Sets the modification time of `path` to `ns`.
void set_modified(const std::string& path, long long ns) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ns / 1000000000LL;
    times[1].tv_nsec = ns % 1000000000LL;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// The stamp the piece reader takes of the book file at `path`.
FileStamp stamp_of(const std::string& path) {
    const struct stat st = stat_of(path);
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified_ns = ns_of(st.st_mtim);
    s.changed_ns = ns_of(st.st_ctim);
    return s;
}

struct Texts {
    TempDir dir;
    Texts() {
        ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
        ::mkdir((dir / "web.dir").c_str(), 0755);
    }
    std::string book(int n) const { return dir / ("web.dir/" + std::to_string(n) + ".web"); }
    std::string index() const { return dir / "web.dir/search.index"; }
    // Writes the index once the clock has passed the latest change of a book
    // by a step of the file system's clock, as an index made after its
    // books have settled: a wait for the clock, of 20 ms (2 s where the
    // file system keeps whole seconds).
    void write_index() const {
        long long latest = 0;
        for (int n = 1; n <= 66; ++n) {
            struct stat st {};
            if (::stat(book(n).c_str(), &st) == 0) latest = std::max(latest, ns_of(st.st_ctim));
        }
        const long long step = latest % 1000000000LL == 0 ? 2000000000LL : 20000000LL;
        for (;;) {
            struct timespec now;
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (ns_of(now) > latest + step + 5000000LL) break;
            ::usleep(1000);
        }
        std::string why;
        ASSERT_TRUE(write_search_index(Translation::Web, why)) << why;
    }
    bool vouches(int n, int chapter) const {
        BookIndex outline;
        return chapter_from_index(Translation::Web, n, stamp_of(book(n)), {}, chapter, outline);
    }
};

// Over generated books (long lines cut into pieces, tags across the cut,
// chapters that jump, carriage returns, notes), requests of every shape
// from any counters print with the index what a full reading prints; and
// the index is used for every book whose one book start comes first (and
// for none whose further book starts take effect).
TEST(IndexedChapter, PrintsWhatAFullReadingPrints) {
    testing::SettingsGuard guard;
    Texts texts;
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> percent(0, 99), chapter(1, 12), verse(-1, 14);
    bool single_start[41] = {};
    for (int book = 1; book <= 40; ++book) {
        std::string text = testing::generated_book(rng, book % 4 != 0, 1 + book % 9);
        if (book % 3 != 0) {
            // No further book start: the index can tell where each chapter lies.
            for (size_t at = text.find("<SB", 1); at != std::string::npos;
                 at = text.find("<SB", at))
                text[at + 2] = 'b';
            single_start[book] = book % 4 != 0;
        }
        write_file(texts.book(book), text);
    }
    texts.write_index();
    for (int book = 1; book <= 40; ++book) {
        if (single_start[book]) {
            EXPECT_TRUE(texts.vouches(book, 1)) << "book " << book;
        }
    }
    for (int i = 0; i < 3000; ++i) {
        PassageRequest r{1 + i % 40, chapter(rng), 0, 0};
        const int shape = percent(rng);
        if (shape >= 20) r.verse = verse(rng);
        if (shape >= 60) r.end_verse = verse(rng);
        const VerseCursor from{percent(rng) < 10 ? 3 : 0, percent(rng) < 10 ? 5 : 0,
                               percent(rng) < 10 ? 2ul : 0ul};
        ASSERT_EQ(printed(print_last_passage, r, from), printed(print_passage, r, from))
            << "request " << r.book << ' ' << r.chapter << ' ' << r.verse << ' ' << r.end_verse
            << " from " << from.chapter << ':' << from.verse;
    }
}

const char* const genesis =
    "<SB>The First Book\n"
    "<SC1>\n"
    "<SV1>In the beginning\n"
    "<SV2>Second\n"
    "<SC2>\n"
    "<SV1>Two one\n"
    "<SV2>Two two<RF>a note<Rf>\n"
    "<SC3>\n"
    "<SV1>Three one\n";

// Bytes of the index at `at` changed to `bytes`.
void patch(const std::string& path, size_t at, const std::string& bytes) {
    std::string content = testing::read_file(path);
    ASSERT_LE(at + bytes.size(), content.size());
    content.replace(at, bytes.size(), bytes);
    write_file(path, content);
}

IndexLayout layout_of_file(const std::string& path) {
    IndexHeader header;
    std::memcpy(&header, testing::read_file(path).data(), sizeof header);
    return layout_of(header);
}

struct RefusedCase {
    const char* what;
    std::function<void(const Texts&)> change;  // after the index is written
    const char* book = genesis;                // the book the index is made of
};

// Where the index cannot vouch for the book file it is not used, and the
// request prints what a full reading prints.
TEST(IndexedChapter, RefusedWhereItCannotVouchForTheBook) {
    const RefusedCase cases[] = {
        {"no index", [](const Texts& t) { ::unlink(t.index().c_str()); }},
        {"the book grown",
         [](const Texts& t) { write_file(t.book(1), std::string(genesis) + "<SV2>More\n"); }},
        {"the book rewritten at its size, its time put back",
         [](const Texts& t) {
             const struct stat st = stat_of(t.book(1));
             std::string text = genesis;
             text.replace(text.find("<SC2>\n<SV1>"), 11, "<SV3>\n<SC2>");
             write_file(t.book(1), text);
             set_modified(t.book(1), ns_of(st.st_mtim));
             const struct stat now = stat_of(t.book(1));
             ASSERT_EQ(now.st_size, st.st_size);
         }},
        {"the index written within a clock step of the book's change",
         [](const Texts& t) { set_modified(t.index(), stamp_of(t.book(1)).changed_ns); }},
        {"a further book start", [](const Texts&) {},
         "<SB>\n<SC1>\n<SV1>a\n<SV2>b\n<SB>\n<SC>\n<SV1>again\n<SC>\n<SV1>c\n"},
        {"no book start first", [](const Texts&) {}, "<SC1>\n<SV1>a\n<SC2>\n<SV1>b\n<SB>x\n"},
        {"its pieces damaged",
         [](const Texts& t) {
             const IndexLayout l = layout_of_file(t.index());
             // The chapter count before the first book's fifth piece.
             patch(t.index(), l.pieces + 4 * sizeof(IndexedPiece) + 8, "\x07");
         }},
        {"its checksums damaged",
         [](const Texts& t) {
             const IndexLayout l = layout_of_file(t.index());
             patch(t.index(), l.piece_sums, "\x55\x55");
         }},
        {"another version", [](const Texts& t) { patch(t.index(), 8, "\x09"); }},
        {"cut short", [](const Texts& t) { ASSERT_EQ(::truncate(t.index().c_str(), 4000), 0); }},
        {"a directory in its place",
         [](const Texts& t) {
             ::unlink(t.index().c_str());
             ::mkdir(t.index().c_str(), 0755);
         }},
    };
    for (const RefusedCase& c : cases) {
        testing::SettingsGuard guard;
        Texts texts;
        write_file(texts.book(1), c.book);
        texts.write_index();
        c.change(texts);
        EXPECT_FALSE(texts.vouches(1, 2)) << c.what;
        for (const PassageRequest r : {PassageRequest{1, 2, 0, 0}, PassageRequest{1, 2, 2, 0},
                                       PassageRequest{1, 1, 1, 2}, PassageRequest{1, 3, 1, 0}})
            EXPECT_EQ(printed(print_last_passage, r), printed(print_passage, r))
                << c.what << ": " << r.chapter << ':' << r.verse;
    }
}

// What the index tells of a chapter: its run, where the next begins, and
// the counters at the end; none for a chapter the book lacks.
TEST(IndexedChapter, TellsWhereTheChapterLies) {
    testing::SettingsGuard guard;
    Texts texts;
    write_file(texts.book(1), genesis);
    texts.write_index();
    const std::string text = genesis;
    const long long second = static_cast<long long>(text.find("<SC2>"));
    const long long third = static_cast<long long>(text.find("<SC3>"));
    BookIndex outline;
    ASSERT_TRUE(
        chapter_from_index(Translation::Web, 1, stamp_of(texts.book(1)), {0, 0, 4}, 2, outline));
    ASSERT_EQ(outline.runs.size(), 2u);
    EXPECT_EQ(outline.runs[0].offset, second);
    EXPECT_EQ(outline.runs[0].chapter, 2);
    EXPECT_EQ(outline.runs[0].before.chapter, 1);
    EXPECT_EQ(outline.runs[0].before.verse, 2);
    EXPECT_EQ(outline.runs[0].before.book_starts, 5u);
    EXPECT_EQ(outline.runs[1].offset, third);
    EXPECT_EQ(outline.runs[1].chapter, 3);
    EXPECT_EQ(outline.end.chapter, 3);
    EXPECT_EQ(outline.end.verse, 1);
    // The last chapter runs to the end of the file: no run follows it.
    ASSERT_TRUE(chapter_from_index(Translation::Web, 1, stamp_of(texts.book(1)), {}, 3, outline));
    ASSERT_EQ(outline.runs.size(), 1u);
    EXPECT_EQ(outline.runs[0].offset, third);
    // A chapter past the end: only the last piece, which prints nothing of it.
    ASSERT_TRUE(chapter_from_index(Translation::Web, 1, stamp_of(texts.book(1)), {}, 9, outline));
    ASSERT_EQ(outline.runs.size(), 1u);
    EXPECT_EQ(outline.runs[0].offset, static_cast<long long>(text.find("<SV1>Three")));
    EXPECT_EQ(printed(print_last_passage, {1, 9, 0, 0}), "Looking for Genesis \n");
}

}  // namespace
}  // namespace lectoran
