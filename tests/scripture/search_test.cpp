// Search over book files: the compiled pattern, its literal path, and
// search_books on a small World English fixture.
#include "scripture/search.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The reading state the code under test reads with; each test starts it afresh.
ReadingState reading;

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::SettingsGuard;
using testing::TempDir;
using testing::write_file;

// The fixture holds Genesis, John and 1John; every other book of the World
// English list is a file with nothing but the book-start tag.
void make_edition(const std::string& dir) {
    copy_fixture("search", dir);
    for (int book = 1; book <= 66; ++book) {
        std::string path = dir + "/web.dir/" + std::to_string(book) + ".web";
        if (!fs::exists(path)) write_file(path, "<SB>\n");
    }
}

const std::string first_john_1_1 =
    "1John 1:1     | God is light, and in him is no darkness at all.\n";

// A pattern without metacharacters is found by a direct search; on random
// pieces (tags, notes, folded apostrophes and letters, case) it must find
// exactly what the matcher finds for the same pattern in a group.
TEST(SearchPatternLiteral, AgreesWithTheMatcher) {
    std::mt19937 random(8);
    const std::vector<std::string> units = {
        "a",    "A",    "b",    "s",  "S", "k", " ", ",", "'", "’", "ſ", "\xe2\x84\xaa",
        "<SV>", "<RF>", "<Rf>", "\t", "{", "|", "\n"};
    const std::string needles = "aAbBsSkK ,'";
    for (int round = 0; round < 3000; ++round) {
        std::string needle, piece;
        for (size_t i = 0, n = 1 + random() % 4; i < n; ++i)
            needle.push_back(needles[random() % needles.size()]);
        for (size_t i = 0, n = random() % 24; i < n; ++i)
            piece += units[random() % units.size()];
        SearchPattern literal, grouped;
        std::string error;
        ASSERT_TRUE(compile_search_pattern(literal, needle.c_str(), error)) << error;
        ASSERT_TRUE(literal.literal);
        ASSERT_TRUE(compile_search_pattern(grouped, ("(" + needle + ")").c_str(), error)) << error;
        ASSERT_FALSE(grouped.literal);
        EXPECT_EQ(piece_matches(literal, piece), piece_matches(grouped, piece))
            << '"' << needle << "\" in \"" << piece << '"';
    }
}

// The counters and the column end as a reading of the same book leaves them.
TEST(SearchBooks, LeavesCursorAndColumnAsAReading) {
    SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    TempDir dir;
    make_edition(dir.path);
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    reading.edition = Translation::Web;
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(compile_search_pattern(pattern, "zebra", error));
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);

    reading.cursor = {7, 7};
    reading.wrap_column = 0;
    SearchResult result = search_books(reading, pattern, 43, 43, {sink, false, nullptr});
    EXPECT_EQ(result.found, 0);
    EXPECT_FALSE(result.read_failed);
    EXPECT_EQ(reading.cursor.chapter, 2);
    EXPECT_EQ(reading.cursor.verse, 1);
    EXPECT_EQ(reading.wrap_column, 999999);

    // A hit printed with breaks does not count its tags twice.
    ASSERT_TRUE(compile_search_pattern(pattern, "light", error));
    reading.wrap_column = 10;
    result = search_books(reading, pattern, 43, 62, {sink, false, nullptr});
    EXPECT_EQ(result.found, 3);
    EXPECT_EQ(reading.cursor.chapter, 1);
    EXPECT_EQ(reading.cursor.verse, 2);
    EXPECT_EQ(reading.wrap_column, 10);

    std::fclose(sink);
}

// What search_books must print for one book file read from the counters
// `cursor`: every piece (a line, or max_piece bytes of a longer one) whose
// words or notes match, formatted at `column` behind the counters after it;
// `cursor` ends where a reading of the file leaves it.
std::string model_search(const SearchPattern& pattern, const char* name, const std::string& file,
                         int column, VerseCursor& cursor) {
    std::string out;
    size_t at = 0;
    while (at < file.size()) {
        size_t length = std::min(file.size() - at, max_piece);
        const size_t newline = file.find('\n', at);
        if (newline != std::string::npos && newline < at + length) length = newline + 1 - at;
        const std::string_view piece = std::string_view(file).substr(at, length);
        at += length;
        const std::string text(format_line(reading.display, piece, column, cursor));
        if (!piece_matches(pattern, piece)) continue;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s %d:%-6d", name, cursor.chapter, cursor.verse);
        out += prefix + text;
        if (text.empty() || text.back() != '\n') out += '\n';
    }
    return out;
}

// On random book files, some longer than the reader's 64 KiB blocks and
// with lines longer than a piece, every kind of pattern prints the hits
// and leaves the counters that the piece-by-piece rules give: lines
// skipped together, words found in the raw text and hits formatted into
// the output block change nothing.
TEST(SearchBooks, PrintsWhatThePiecesMatch) {
    SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    TempDir dir;
    fs::create_directory(dir / "web.dir");
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    reading.edition = Translation::Web;
    std::mt19937 random(31);
    const std::vector<std::string> units = {"<SV>",
                                            "<SV7>",
                                            "<SC>",
                                            "<SB>",
                                            "<RF>",
                                            "<Rf>",
                                            "<FI>",
                                            "<SV",
                                            "\r",
                                            "\n",
                                            "\n",
                                            "\n",
                                            "\n",
                                            "ſ",
                                            "\xe2\x84\xaa",
                                            "’",
                                            "love ",
                                            "lo<FI>ve ",
                                            "LOVE",
                                            "the ",
                                            "son ",
                                            "only born ",
                                            "don't ",
                                            "don’t ",
                                            "sk",
                                            "kk ",
                                            " ",
                                            "a",
                                            std::string(300, 'x'),
                                            std::string(2100, 'y')};
    const std::vector<const char*> patterns = {"love",      "the",  "sk",  "don't", "only born son",
                                               "lov(e|ed)", "^the", "kk$", "x{3}y", "zebra"};
    const std::string path = dir.path + "/web.dir/1.web";
    for (int round = 0; round < 120; ++round) {
        std::string file;
        const size_t count = round % 10 == 0 ? 9000 : random() % 300;
        for (size_t i = 0; i < count; ++i) {
            size_t unit = random() % units.size();
            if (unit + 1 == units.size() && random() % 16 != 0) unit = random() % 4;
            file += units[unit];
        }
        write_file(path, file);
        const char* text = patterns[random() % patterns.size()];
        SearchPattern pattern;
        std::string error;
        ASSERT_TRUE(compile_search_pattern(pattern, text, error)) << error;
        const int columns[] = {9999, 40, 1, 0};
        reading.wrap_column = columns[random() % 4];
        const VerseCursor start{static_cast<int>(random() % 3), static_cast<int>(random() % 3)};
        VerseCursor model = start;
        const int saved_column = reading.wrap_column;
        const std::string expected = model_search(pattern, book_name(reading.edition, 1), file,
                                                  settle_wrap_column(reading), model);
        reading.wrap_column = saved_column;

        reading.cursor = start;
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        const SearchResult result = search_books(reading, pattern, 1, 1, {out, false, nullptr});
        const std::string got = testing::stream_contents(out);
        std::fclose(out);
        ASSERT_EQ(got, expected) << text << " in a file of " << file.size() << " bytes";
        EXPECT_EQ(reading.cursor.chapter, model.chapter) << text;
        EXPECT_EQ(reading.cursor.verse, model.verse) << text;
        EXPECT_FALSE(result.read_failed);
    }
}

// At a terminal prompt the screen is highlighted and the ">" file is not.
TEST(SearchBooks, CopyIsNeverHighlighted) {
    SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    TempDir dir;
    make_edition(dir.path);
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    reading.edition = Translation::Web;
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(compile_search_pattern(pattern, "god is", error));
    FILE* screen = std::tmpfile();
    FILE* copy = std::tmpfile();
    ASSERT_TRUE(screen != nullptr && copy != nullptr);
    reading.wrap_column = 9999;
    EXPECT_EQ(search_books(reading, pattern, 62, 62, {screen, true, copy}).found, 1);
    EXPECT_EQ(testing::stream_contents(screen),
              "1John 1:1     | \033[1mGod is\033[0m light, and in him is no "
              "darkness at all.\n");
    EXPECT_EQ(testing::stream_contents(copy), first_john_1_1);
    std::fclose(screen);
    std::fclose(copy);
}

// Folded text is matched and highlighted by the characters it was folded
// from: a ligature, a decomposed accent and a sharp s are marked whole; an
// exact search folds nothing and counts case.
TEST(SearchBooks, FoldedMatchesAreHighlightedWhole) {
    SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    TempDir dir;
    fs::create_directory(dir / "web.dir");
    write_file(dir / "web.dir/1.web",
               "<SB>\n<SC>\n<SV>\xc2\xb6 C\xc3\xa6sar, Noe\xcc\x81 and Stra\xc3\x9f"
               "e.\n");
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    reading.edition = Translation::Web;
    reading.wrap_column = 9999;
    struct Case {
        const char* pattern;
        bool exact;
        const char* screen;
    };
    const std::string verse = "Genesis 1:1     | \xc2\xb6 ";
    const Case cases[] = {
        {"caesar", false,
         "\033[1mC\xc3\xa6sar\033[0m, Noe\xcc\x81 and Stra\xc3\x9f"
         "e.\n"},
        {"no\xc3\xa9 and", false,
         "C\xc3\xa6sar, \033[1mNoe\xcc\x81 and\033[0m Stra\xc3\x9f"
         "e.\n"},
        {"strasse", false,
         "C\xc3\xa6sar, Noe\xcc\x81 and \033[1mStra\xc3\x9f"
         "e\033[0m.\n"},
        {"^caesar", false,
         "\033[1mC\xc3\xa6sar\033[0m, Noe\xcc\x81 and Stra\xc3\x9f"
         "e.\n"},
        {"C\xc3\xa6sar", true,
         "\033[1mC\xc3\xa6sar\033[0m, Noe\xcc\x81 and Stra\xc3\x9f"
         "e.\n"},
        {"caesar", true, nullptr},
        {"c\xc3\xa6sar", true, nullptr},
    };
    for (const Case& c : cases) {
        SearchPattern pattern;
        std::string error;
        ASSERT_TRUE(compile_search_pattern(pattern, c.pattern, error, c.exact)) << error;
        FILE* screen = std::tmpfile();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(search_books(reading, pattern, 1, 1, {screen, true, nullptr}).found,
                  c.screen ? 1 : 0)
            << c.pattern;
        EXPECT_EQ(testing::stream_contents(screen), c.screen ? verse + c.screen : "") << c.pattern;
        std::fclose(screen);
    }
}

// Line editing at a terminal sets the user's locale; a pattern still means
// the same UTF-8 characters there, as on the command line.
TEST(SearchBooks, PatternsMeanTheSameInAnyLocale) {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    SettingsGuard guard;
    reading.cursor = {};
    reading.wrap_column = 9999;
    struct CLocaleAgain {
        ~CLocaleAgain() { std::setlocale(LC_ALL, "C"); }
    } c_locale_again;
    TempDir dir;
    fs::create_directory(dir / "web.dir");
    write_file(dir / "web.dir/1.web", "<SB>\n<SC>\n<SV>\xc3\xa9\n");
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    reading.edition = Translation::Web;
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    struct Case {
        const char* pattern;
        int found;
    };
    const Case cases[] = {{"^.$", 1}, {"^..$", 0}, {"\xc3\x89", 1}, {"^\\| ", 0}};
    for (const Case& c : cases) {
        SearchPattern pattern;
        std::string error;
        ASSERT_TRUE(compile_search_pattern(pattern, c.pattern, error)) << error;
        EXPECT_EQ(search_books(reading, pattern, 1, 1, {sink, false, nullptr}).found, c.found)
            << c.pattern;
    }
    std::fclose(sink);
}

}  // namespace
}  // namespace lectoran
