// The catalogue: the four book lists letter for letter, the profiles, and book
// lookup by name prefix with the numeric fallback.
#include "scripture/translation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The lists as the catalogue must hold them, positions 1 onwards.
// clang-format off
const std::vector<std::string> web_list = {
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
    "1Samuel", "2Samuel", "1Kings", "2Kings", "1Chronicles", "2Chronicles", "Ezra", "Nehemiah",
    "Esther", "Job", "Psalm", "Proverbs", "Ecclesiastes", "Song of Songs", "Isaiah", "Jeremiah",
    "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos", "Obadiah", "Jonah", "Micah",
    "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi", "Matthew", "Mark",
    "Luke", "John", "Acts", "Romans", "1Corinthians", "2Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1Thessalonians", "2Thessalonians", "1Timothy", "2Timothy",
    "Titus", "Philemon", "Hebrews", "James", "1Peter", "2Peter", "1John", "2John", "3John",
    "Jude", "Revelation",
};
// The same names as web_list with fifteen more, Tobit to 2Esdras, at positions 40 to 54.
// Everything from Matthew on therefore sits 15 places later: John is 43 there and 58 here,
// Revelation 66 and 81.
const std::vector<std::string> kjv_list = {
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
    "1Samuel", "2Samuel", "1Kings", "2Kings", "1Chronicles", "2Chronicles", "Ezra", "Nehemiah",
    "Esther", "Job", "Psalm", "Proverbs", "Ecclesiastes", "Song of Songs", "Isaiah", "Jeremiah",
    "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos", "Obadiah", "Jonah", "Micah",
    "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi", "Tobit", "Judith",
    "GrkEs", "Wisdom", "Sirach", "Baruch", "EpiJeremiah", "Azariah", "Susanna", "Bel",
    "1Maccabees", "2Maccabees", "1Esdras", "Manasseh", "2Esdras", "Matthew", "Mark", "Luke",
    "John", "Acts", "Romans", "1Corinthians", "2Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1Thessalonians", "2Thessalonians", "1Timothy", "2Timothy",
    "Titus", "Philemon", "Hebrews", "James", "1Peter", "2Peter", "1John", "2John", "3John",
    "Jude", "Revelation",
};
// Two runs, each in near-alphabetical order: positions 1 to 46, then 47 to 73 from "1corin" on.
// Many names are cut short, and since a query longer than a name never matches it, "deuteronomy"
// would not find "deut".
const std::vector<std::string> drv_list = {
    "1esdras", "1kings", "1machabe", "1para", "2esdras", "2kings", "2machabe", "2para",
    "3kings", "4kings", "abdias", "agg", "amos", "baruch", "canticle", "daniel", "deut",
    "ecclcus", "ecclstes", "esther", "exodus", "ezech", "genesis", "habacuc", "isaias",
    "jeremias", "job", "joel", "jonas", "josue", "judges", "judith", "lament", "levit",
    "malachias", "micheas", "nah", "numbers", "osee", "proverbs", "psalms", "ruth", "soph",
    "tobias", "wisdom", "zacharias", "1corin", "1john", "1peter", "1thes", "1timothy", "2corin",
    "2john", "2peter", "2thes", "2timothy", "3john", "acts", "apoca", "coloss", "ephesian",
    "galat", "hebrews", "james", "john", "jude", "luke", "mark", "mat", "philemon", "philip",
    "romans", "titus",
};
// The order and spelling matter as they stand: "1Macabees" has one c, "SongofSongs" has no spaces,
// and Ezra is second. A prefix shared by several names goes to the earliest, so "ps" gives PsalmsH
// at 66, ahead of PsalmsG and Psalm151.
const std::vector<std::string> lat_list = {
    "1Corinthians", "Ezra", "1John", "1Samuel", "1Macabees", "1Chronicles", "1Peter",
    "1Thessalonians", "1Timothy", "2Corinthians", "Nehemiah", "2John", "2Samuel", "2Macabees",
    "2Chronicles", "2Peter", "2Thessalonians", "2Timothy", "3John", "1Kings", "2Kings",
    "Obadiah", "Acts", "Haggai", "Amos", "Revelation", "Baruch", "SongofSongs", "Colossians",
    "Daniel", "Deuteronomy", "Ecclesiasticus", "Ecclesiastes", "Ephesians", "Esther", "Exodus",
    "Ezekiel", "Galatians", "Genesis", "Habakkuk", "Hebrews", "Isaiah", "James", "Jeremiah",
    "Job", "Joel", "John", "Jonah", "Joshua", "Jude", "Judges", "Judith", "Lamentations",
    "Leviticus", "Luke", "Malachi", "Mark", "Matthew", "Micah", "Nahum", "Numbers", "Hosea",
    "Philemon", "Philippians", "Proverbs", "PsalmsH", "PsalmsG", "Psalm151", "Romans", "Ruth",
    "Zephaniah", "Titus", "Tobit", "Wisdom", "Zechariah", "3Esdras", "4Esdras", "Laodicians",
};
// clang-format on

struct ListCase {
    Translation translation;
    const std::vector<std::string>* names;
    // Written out apart from the list, so a name dropped from both the catalogue and the expected
    // list still fails.
    int count;
};

TEST(Catalogue, BookListsLetterForLetter) {
    const ListCase cases[] = {
        {Translation::Web, &web_list, 66},
        {Translation::Kjv, &kjv_list, 81},
        {Translation::Drv, &drv_list, 73},
        {Translation::Lat, &lat_list, 78},
    };
    for (const ListCase& c : cases) {
        const Translation t = c.translation;
        const BookList& books = profile_of(t).books;
        // A wrong count ends the test here, because the loop below and the checks past the end
        // take their positions from it.
        ASSERT_EQ(books.count, c.count);
        // Checks the expected list itself, so a slip in the tables above is told apart from one in
        // the catalogue.
        ASSERT_EQ(static_cast<int>(c.names->size()), c.count);
        std::vector<std::string> held;
        // Positions start at 1, so book_name(t, 1) lands in held[0] and lines up with the first
        // expected name.
        for (int i = 1; i <= books.count; ++i)
            held.push_back(book_name(t, i));
        // Comparing whole vectors shows both lists on failure; the command word tells which
        // edition the loop had reached.
        EXPECT_EQ(held, *c.names) << profile_of(t).command_word;
        // Position 0 and the positions past the count read as empty names.
        EXPECT_STREQ(book_name(t, 0), "");
        // Out-of-range positions must give an empty string and not a null pointer, which
        // EXPECT_STREQ treats as different from "". For the 66 names of Web, the two positions
        // past the end are 67 and 68.
        EXPECT_STREQ(book_name(t, -1), "");
        EXPECT_STREQ(book_name(t, c.count + 1), "");
        EXPECT_STREQ(book_name(t, c.count + 2), "");
        // Reads the array directly, without book_name: slot 0 is an empty placeholder that lets
        // positions serve as indexes without subtracting 1.
        EXPECT_STREQ(books.names[0], "");
    }
}

// The expected fields of one edition's profile, in the order the rows below fill them; a new field
// has to be added to every row.
struct ProfileCase {
    Translation translation;
    const char* command_word;
    const char* short_name;
    const char* title;
    // Holds a %s for the program name, and is compared as the raw format string, before anything
    // is filled in.
    const char* help_subtitle;
    const char* book_folder;
    const char* book_extension;
    // Number for Web and Kjv, Name for Drv and Lat. The last two also share the extension "gbf",
    // so only their folders tell their files apart.
    BookFileKey key;
};

TEST(Catalogue, ProfilesHoldTheirTexts) {
    const ProfileCase cases[] = {
        {Translation::Web, "web", "Snowler", "Snowler : World English Bible Lectoran",
         "\n\n%s - print portions of the WEB Bible\n", "web.dir", "web", BookFileKey::Number},
        {Translation::Kjv, "kjv", "Pikrel", "Pikrel : King James Bible Lectoran",
         "\n\n%s - print portions of the KJV Bible\n", "kjv.dir", "kjv", BookFileKey::Number},
        {Translation::Drv, "drv", "Mildon", "Mildon : Douay Rheims Bible Lectoran",
         "\n\n%s - print portions of the Douay Rheims Bible\n", "drv.dir", "gbf",
         BookFileKey::Name},
        {Translation::Lat, "lat", "Corvane", "Corvane : Latin Vulgate Bible Lectoran",
         "\n\n%s - print portions of the Latin Vulgate Bible\n", "vul.dir", "gbf",
         BookFileKey::Name},
    };
    for (const ProfileCase& c : cases) {
        const TranslationProfile& p = profile_of(c.translation);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ(p.command_word, c.command_word);
        EXPECT_STREQ(p.short_name, c.short_name);
        EXPECT_STREQ(p.title, c.title);
        EXPECT_STREQ(p.help_subtitle, c.help_subtitle);
        EXPECT_STREQ(p.book_folder, c.book_folder);
        EXPECT_STREQ(p.book_extension, c.book_extension);
        EXPECT_EQ(p.book_file_key, c.key);
    }
    // These belong to no single edition, so they are checked once, after the loop.
    EXPECT_STREQ(version_major, "4");
    EXPECT_STREQ(version_minor, "0");
    EXPECT_STREQ(release_date, "January 1st, 2002");
}

// The edition table has a row for every edition, each at its edition's
// place, and every row names its edition the same in every message.
TEST(Catalogue, EditionTableRowsAreInPlace) {
    // Must hold before the loop, which uses edition_count as its bound on all_editions.
    ASSERT_EQ(edition_count, 4);
    for (int i = 0; i < edition_count; ++i) {
        const Translation t = all_editions[i];
        // An edition's enum value is its index in all_editions, so reordering one without the
        // other fails here.
        EXPECT_EQ(static_cast<int>(t), i);
        // Two swapped rows would still be complete profiles; the edition stored in the row is what
        // shows that profile_of returned the wrong one.
        EXPECT_EQ(profile_of(t).edition, t);
        EXPECT_STREQ(edition_name(t), profile_of(t).name);
        Translation found;
        // The way back: the command word of each row must lead to the same edition, so two rows
        // sharing a word would fail for at least one of them. `found` starts uninitialised, and
        // the ASSERT keeps it from being read when the word is not recognised.
        ASSERT_TRUE(translation_of_word(profile_of(t).command_word, found));
        EXPECT_EQ(found, t);
    }
}

// One typed word and what both lookups make of it in one edition's list.
struct LookupCase {
    Translation translation;
    const char* word;
    // Position from 1, or 0 when no name begins with the word.
    int found;     // find_book
    // Equal to `found` when that is not 0, otherwise the number the word starts with, or 0 if it
    // starts with none. "12abc" in Web gives 0 and then 12.
    int resolved;  // resolve_book
};

// The command word stands for the edition in failure messages, where the enum value would say
// little.
std::string name_of(Translation t) {
    return profile_of(t).command_word;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookupCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << name_of(c.translation) << " \"" << c.word << '"';
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindAndResolve) {
    const LookupCase& c = GetParam();
    // Both checks are EXPECT, so a wrong find_book still lets resolve_book be checked for the same
    // word.
    EXPECT_EQ(find_book(c.translation, c.word), c.found)
        << name_of(c.translation) << " \"" << c.word << '"';
    EXPECT_EQ(resolve_book(c.translation, c.word), c.resolved)
        << name_of(c.translation) << " \"" << c.word << '"';
}

// Short names that keep the table below readable; they are used only to fill its rows.
constexpr Translation W = Translation::Web, K = Translation::Kjv, D = Translation::Drv,
                      L = Translation::Lat;

// The number is not held to the list: "82" in Kjv, which has 81 books, stays 82, "-3" stays -3,
// and a number too large for int becomes INT_MAX. A misspelt name can thus resolve to an unrelated
// book: "1Maccabees" in Lat matches nothing, as that list has "1Macabees", and falls back to 1,
// which is 1Corinthians. A result of 0 may mean a typed "0" or nothing found. \xc9 is E with the
// top bit set. With no name generator the cases are named by index, so inserting a row renames
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Lookup,
    ::testing::Values(
        // Names, any case, by prefix; ties go to the first in list order.
        LookupCase{W, "gen", 1, 1}, LookupCase{W, "GENESIS", 1, 1}, LookupCase{K, "gen", 1, 1},
        LookupCase{K, "GENESIS", 1, 1}, LookupCase{D, "gen", 23, 23},
        LookupCase{D, "GENESIS", 23, 23}, LookupCase{L, "gen", 39, 39},
        LookupCase{L, "GENESIS", 39, 39}, LookupCase{W, "gEnEsIs", 1, 1}, LookupCase{K, "j", 6, 6},
        LookupCase{W, "j", 6, 6}, LookupCase{D, "j", 26, 26}, LookupCase{W, "john", 43, 43},
        LookupCase{K, "john", 58, 58}, LookupCase{D, "john", 65, 65}, LookupCase{L, "john", 47, 47},
        LookupCase{W, "song", 22, 22}, LookupCase{W, "Song of Songs", 22, 22},
        LookupCase{W, "revelation", 66, 66}, LookupCase{K, "revelation", 81, 81},
        LookupCase{D, "titus", 73, 73}, LookupCase{L, "laodicians", 78, 78},
        // A number that begins a name is taken as that name.
        LookupCase{W, "1", 9, 9}, LookupCase{W, "2", 10, 10}, LookupCase{W, "3", 64, 64},
        LookupCase{K, "1", 9, 9}, LookupCase{K, "2", 10, 10}, LookupCase{K, "3", 79, 79},
        LookupCase{D, "1", 1, 1}, LookupCase{D, "4", 10, 10}, LookupCase{L, "1", 1, 1},
        LookupCase{L, "3", 19, 19}, LookupCase{L, "4", 77, 77},
        // Otherwise the leading number counts, in range or not.
        LookupCase{W, "4", 0, 4}, LookupCase{K, "4", 0, 4}, LookupCase{W, "5", 0, 5},
        LookupCase{W, "12abc", 0, 12}, LookupCase{K, "0", 0, 0}, LookupCase{K, "82", 0, 82},
        LookupCase{W, "67", 0, 67}, LookupCase{W, " 7", 0, 7}, LookupCase{W, "+7", 0, 7},
        LookupCase{W, "-3", 0, -3}, LookupCase{W, "99999999999999", 0, INT_MAX},
        LookupCase{L, "1Maccabees", 0, 1}, LookupCase{L, "1Macabees", 5, 5},
        LookupCase{K, "1Maccabees", 50, 50}, LookupCase{K, "1Macabees", 0, 1},
        // Other prefixes of the Latin and Douay lists.
        LookupCase{L, "wis", 74, 74}, LookupCase{L, "ps", 66, 66}, LookupCase{L, "song", 28, 28},
        LookupCase{L, "2", 10, 10}, LookupCase{D, "song", 0, 0}, LookupCase{D, "psalms", 41, 41},
        // A query longer than a name never matches it.
        LookupCase{W, "psalms", 0, 0}, LookupCase{K, "psalms", 0, 0},
        LookupCase{W, "psalm", 19, 19}, LookupCase{W, "Jobs", 0, 0}, LookupCase{W, "job", 18, 18},
        LookupCase{L, "Psalm1511", 0, 0}, LookupCase{W, "Genesis ", 0, 0},
        // Empty words and the words of the interactive commands find nothing.
        LookupCase{W, "", 0, 0}, LookupCase{K, "", 0, 0}, LookupCase{D, "", 0, 0},
        LookupCase{L, "", 0, 0}, LookupCase{W, "lat", 0, 0}, LookupCase{K, "lat", 0, 0},
        LookupCase{D, "lat", 0, 0}, LookupCase{L, "lat", 0, 0}, LookupCase{W, "kjv", 0, 0},
        LookupCase{K, "kjv", 0, 0}, LookupCase{D, "kjv", 0, 0}, LookupCase{L, "kjv", 0, 0},
        LookupCase{W, "drv", 0, 0}, LookupCase{K, "drv", 0, 0}, LookupCase{D, "drv", 0, 0},
        LookupCase{L, "drv", 0, 0}, LookupCase{W, "web", 0, 0}, LookupCase{K, "web", 0, 0},
        LookupCase{D, "web", 0, 0}, LookupCase{L, "web", 0, 0}, LookupCase{W, "?", 0, 0},
        LookupCase{K, "?", 0, 0}, LookupCase{D, "?", 0, 0}, LookupCase{L, "?", 0, 0},
        LookupCase{W, "*books", 0, 0}, LookupCase{K, "*books", 0, 0}, LookupCase{D, "*books", 0, 0},
        LookupCase{L, "*books", 0, 0},
        // Case is ignored for ASCII letters only.
        LookupCase{W, "\xc9xodus", 0, 0}));

}  // namespace
}  // namespace lectoran
