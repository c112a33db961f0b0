// Search over book files: the compiled pattern, its literal path, and
// search_books on a small World English fixture.
#include "scripture/search.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scripture/line_formatter.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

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
    const std::vector<std::string> units = {"a", "A", "b", "s", "S", "k", " ", ",", "'", "’",
                                            "ſ", "\xe2\x84\xaa", "<SV>", "<RF>", "<Rf>", "\t",
                                            "{", "|", "\n"};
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
    TempDir dir;
    make_edition(dir.path);
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    select_translation(Translation::Web);
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(compile_search_pattern(pattern, "zebra", error));
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);

    verse_cursor = {7, 7};
    wrap_column = 0;
    SearchResult result = search_books(pattern, 43, 43, {sink, false, nullptr});
    EXPECT_EQ(result.found, 0);
    EXPECT_FALSE(result.read_failed);
    EXPECT_EQ(verse_cursor.chapter, 2);
    EXPECT_EQ(verse_cursor.verse, 1);
    EXPECT_EQ(wrap_column, 999999);

    // A hit printed with breaks does not count its tags twice.
    ASSERT_TRUE(compile_search_pattern(pattern, "light", error));
    wrap_column = 10;
    result = search_books(pattern, 43, 62, {sink, false, nullptr});
    EXPECT_EQ(result.found, 3);
    EXPECT_EQ(verse_cursor.chapter, 1);
    EXPECT_EQ(verse_cursor.verse, 2);
    EXPECT_EQ(wrap_column, 10);

    std::fclose(sink);
}

// At a terminal prompt the screen is highlighted and the ">" file is not.
TEST(SearchBooks, CopyIsNeverHighlighted) {
    SettingsGuard guard;
    TempDir dir;
    make_edition(dir.path);
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    select_translation(Translation::Web);
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(compile_search_pattern(pattern, "god is", error));
    FILE* screen = std::tmpfile();
    FILE* copy = std::tmpfile();
    ASSERT_TRUE(screen != nullptr && copy != nullptr);
    wrap_column = 9999;
    EXPECT_EQ(search_books(pattern, 62, 62, {screen, true, copy}).found, 1);
    auto contents = [](FILE* f) {
        std::string text(static_cast<size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        size_t got = std::fread(text.data(), 1, text.size(), f);
        text.resize(got);
        return text;
    };
    EXPECT_EQ(contents(screen),
              "1John 1:1     | \033[1mGod is\033[0m light, and in him is no "
              "darkness at all.\n");
    EXPECT_EQ(contents(copy), first_john_1_1);
    std::fclose(screen);
    std::fclose(copy);
}

// Line editing at a terminal sets the user's locale; a pattern still means
// the same UTF-8 characters there, as on the command line.
TEST(SearchBooks, PatternsMeanTheSameInAnyLocale) {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    SettingsGuard guard;
    struct CLocaleAgain {
        ~CLocaleAgain() { std::setlocale(LC_ALL, "C"); }
    } c_locale_again;
    TempDir dir;
    fs::create_directory(dir / "web.dir");
    write_file(dir / "web.dir/1.web", "<SB>\n<SC>\n<SV>\xc3\xa9\n");
    ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    select_translation(Translation::Web);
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
        EXPECT_EQ(search_books(pattern, 1, 1, {sink, false, nullptr}).found, c.found) << c.pattern;
        }
    std::fclose(sink);
}

}  // namespace
}  // namespace lectoran
