/*
 * Holds the constant table of editions, one row each, and answers questions about an edition from
 * its row. profile_of indexes the table by the enum's numeric value, so rows and enumerators must
 * keep the same order; static assertions stop the build when they do not. Book lookups by name or
 * position go through the row's book list, which starts at position 1 so that 0 can mean no book.
 * The joined list of command words is built from the same table on first use.
 */
#include "scripture/translation.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "scripture/ascii.h"
#include "scripture/scan_int.h"

namespace lectoran {

// Kept as strings because the banner formats take them through %s: "%s.%s" with these values
// prints 4.0.
const char* const version_major = "4";
const char* const version_minor = "0";
const char* const release_date = "January 1st, 2002";

namespace {

// clang-format off
const char* const web_names[] = {
    "",
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
    "1Samuel", "2Samuel", "1Kings", "2Kings", "1Chronicles", "2Chronicles", "Ezra", "Nehemiah",
    "Esther", "Job", "Psalm", "Proverbs", "Ecclesiastes", "Song of Songs", "Isaiah", "Jeremiah",
    "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos", "Obadiah", "Jonah", "Micah",
    "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi",
    "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1Corinthians", "2Corinthians",
    "Galatians", "Ephesians", "Philippians", "Colossians", "1Thessalonians", "2Thessalonians",
    "1Timothy", "2Timothy", "Titus", "Philemon", "Hebrews", "James", "1Peter", "2Peter", "1John",
    "2John", "3John", "Jude", "Revelation",
};

// Fifteen more names stand between Malachi and Matthew here, so numbers agree with the World
// English list only up to 39: Matthew is 55 here and 40 there. A book number therefore means
// nothing without its edition.
const char* const kjv_names[] = {
    "",
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
    "1Samuel", "2Samuel", "1Kings", "2Kings", "1Chronicles", "2Chronicles", "Ezra", "Nehemiah",
    "Esther", "Job", "Psalm", "Proverbs", "Ecclesiastes", "Song of Songs", "Isaiah", "Jeremiah",
    "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos", "Obadiah", "Jonah", "Micah",
    "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah", "Malachi",
    "Tobit", "Judith", "GrkEs", "Wisdom", "Sirach", "Baruch", "EpiJeremiah", "Azariah", "Susanna",
    "Bel", "1Maccabees", "2Maccabees", "1Esdras", "Manasseh", "2Esdras",
    "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1Corinthians", "2Corinthians",
    "Galatians", "Ephesians", "Philippians", "Colossians", "1Thessalonians", "2Thessalonians",
    "1Timothy", "2Timothy", "Titus", "Philemon", "Hebrews", "James", "1Peter", "2Peter", "1John",
    "2John", "3John", "Jude", "Revelation",
};

// Two alphabetical groups, Old Testament then New, not the biblical order: position 1 is 1esdras
// and genesis is 23. The spellings matter beyond display, since this edition's book files are
// named by book name.
const char* const drv_names[] = {
    "",
    "1esdras", "1kings", "1machabe", "1para", "2esdras", "2kings", "2machabe", "2para", "3kings",
    "4kings", "abdias", "agg", "amos", "baruch", "canticle", "daniel", "deut", "ecclcus",
    "ecclstes", "esther", "exodus", "ezech", "genesis", "habacuc", "isaias", "jeremias", "job",
    "joel", "jonas", "josue", "judges", "judith", "lament", "levit", "malachias", "micheas", "nah",
    "numbers", "osee", "proverbs", "psalms", "ruth", "soph", "tobias", "wisdom", "zacharias",
    "1corin", "1john", "1peter", "1thes", "1timothy", "2corin", "2john", "2peter", "2thes",
    "2timothy", "3john", "acts", "apoca", "coloss", "ephesian", "galat", "hebrews", "james",
    "john", "jude", "luke", "mark", "mat", "philemon", "philip", "romans", "titus",
};

// Order decides which book a short query finds: "psalm" gives PsalmsH, as it stands before PsalmsG
// and Psalm151.
const char* const lat_names[] = {
    "",
    "1Corinthians", "Ezra", "1John", "1Samuel", "1Macabees", "1Chronicles", "1Peter",
    "1Thessalonians", "1Timothy", "2Corinthians", "Nehemiah", "2John", "2Samuel", "2Macabees",
    "2Chronicles", "2Peter", "2Thessalonians", "2Timothy", "3John", "1Kings", "2Kings", "Obadiah",
    "Acts", "Haggai", "Amos", "Revelation", "Baruch", "SongofSongs", "Colossians", "Daniel",
    "Deuteronomy", "Ecclesiasticus", "Ecclesiastes", "Ephesians", "Esther", "Exodus", "Ezekiel",
    "Galatians", "Genesis", "Habakkuk", "Hebrews", "Isaiah", "James", "Jeremiah", "Job", "Joel",
    "John", "Jonah", "Joshua", "Jude", "Judges", "Judith", "Lamentations", "Leviticus", "Luke",
    "Malachi", "Mark", "Matthew", "Micah", "Nahum", "Numbers", "Hosea", "Philemon", "Philippians",
    "Proverbs", "PsalmsH", "PsalmsG", "Psalm151", "Romans", "Ruth", "Zephaniah", "Titus", "Tobit",
    "Wisdom", "Zechariah", "3Esdras", "4Esdras", "Laodicians",
};
// clang-format on

template <int N>
constexpr BookList list_of(const char* const (&names)[N]) {
    // N counts the empty entry at 0, so 67 array entries make a list of 66 books.
    return BookList{names, N - 1};
}

// The sizes include the empty entry, giving 66, 81, 73 and 78 books. A comma lost between two
// names would join them into one string and move every later book down a number; the changed size
// stops the build instead.
static_assert(sizeof(web_names) / sizeof(web_names[0]) == 67);
static_assert(sizeof(kjv_names) / sizeof(kjv_names[0]) == 82);
static_assert(sizeof(drv_names) / sizeof(drv_names[0]) == 74);
static_assert(sizeof(lat_names) / sizeof(lat_names[0]) == 79);

// The edition table: one row per edition, in the order of Translation.
constexpr TranslationProfile profiles[] = {
    {Translation::Web, "web", "Snowler", "Snowler : World English Bible Lectoran",
     "\n\n%s - print portions of the WEB Bible\n", "web.dir", "web", BookFileKey::Number,
     "Snowler %s.%s, a console reader of the World English Bible\n"
     "Type *help at the prompt for every command\n"
     "Written by the Lectoran developers, free software\n"
     "%s\n",
     list_of(web_names), "World English Bible", "World English", "WEB.GBF", Translation::Web,
     "WEB.map", false, "WEB", "switch to the World English Bible"},
    {Translation::Kjv, "kjv", "Pikrel", "Pikrel : King James Bible Lectoran",
     "\n\n%s - print portions of the KJV Bible\n", "kjv.dir", "kjv", BookFileKey::Number,
     "Pikrel %s.%s, a console reader of the King James Bible\n"
     "Type *help at the prompt for every command\n"
     "Written by the Lectoran developers, free software\n"
     "%s\n",
     list_of(kjv_names), "King James Bible", "King James", "KJV.GBF", Translation::Kjv, "KJV.map",
     false, "KJV", "switch to the King James Bible"},
    {Translation::Drv, "drv", "Mildon", "Mildon : Douay Rheims Bible Lectoran",
     "\n\n%s - print portions of the Douay Rheims Bible\n", "drv.dir", "gbf", BookFileKey::Name,
     "Mildon %s.%s, a console reader of the Douay Rheims Bible\n"
     "Type *help at the prompt for every command\n"
     "Written by the Lectoran developers, free software\n"
     "%s\n",
     list_of(drv_names), "Douay-Rheims Bible", "Douay-Rheims", "WEB.GBF", Translation::Web,
     "drv.dir/versification.map", false, "DRV", "switch to the Douay Rheims Bible"},
    {Translation::Lat, "lat", "Corvane", "Corvane : Latin Vulgate Bible Lectoran",
     "\n\n%s - print portions of the Latin Vulgate Bible\n", "vul.dir", "gbf", BookFileKey::Name,
     "Corvane %s.%s, a console reader of the Latin Vulgate\n"
     "Type *help at the prompt for every command\n"
     "Written by the Lectoran developers, free software\n"
     "%s\n",
     list_of(lat_names), "Latin Vulgate", "Latin Vulgate", "WEB.GBF", Translation::Web,
     "vul.dir/versification.map", true, "Vulgate (Lating)",
     "switch to the Latin Vulgate (so does latin)"},
};

// The row count alone would not notice two swapped rows, and profile_of would then hand out the
// wrong edition's profile.
constexpr bool rows_in_place() {
    for (int i = 0; i < edition_count; ++i)
        if (static_cast<int>(profiles[i].edition) != i) return false;
    return true;
}
static_assert(sizeof profiles / sizeof profiles[0] == edition_count,
              "one row of the edition table per edition");
static_assert(rows_in_place(), "each row of the edition table at its edition's place");

}  // namespace

const TranslationProfile& profile_of(Translation t) {
    // The index is not checked, so a number cast to Translation must first be known to lie from 0
    // to edition_count - 1.
    return profiles[static_cast<int>(t)];
}

// `t` is written only on a match, so the caller's edition survives an unknown word. The whole word
// must match: "latin" is not found here, though "lat" is.
bool translation_of_word(const char* word, Translation& t) {
    for (Translation candidate : all_editions) {
        if (std::strcmp(word, profile_of(candidate).command_word) == 0) {
            t = candidate;
            return true;
        }
    }
    return false;
}

// The upper limit depends on the edition: 70 is a book of the King James list, which has 81, but
// not of the World English list, which has 66.
bool is_book(Translation t, int book) {
    return book >= 1 && book <= profile_of(t).books.count;
}

const char* book_name(Translation t, int position) {
    const BookList& list = profile_of(t).books;
    if (position < 1 || position > list.count) return "";
    return list.names[position];
}

int find_book(Translation t, const char* query) {
    // An empty query is a prefix of every name and would otherwise pick the first book.
    if (query == nullptr || *query == '\0') return 0;
    const BookList& list = profile_of(t).books;
    for (int i = 1; i <= list.count; ++i) {
        // The first match wins, however many names share the prefix: in the World English list
        // "jo" gives Joshua, 6, while "john" gives John, 43.
        if (starts_with_nocase(list.names[i], query)) return i;
    }
    return 0;
}

// Names are tried before numbers, so a lone digit can select a name: in the World English list "1"
// gives 1Samuel, 9, while "40" begins no name and is read as the number 40. Since "99" comes back
// as 99, callers need is_book before using the result as a position.
int resolve_book(Translation t, const char* word) {
    int book = find_book(t, word);
    if (!is_book(t, book)) scan_int(word, book);
    return book;
}

const char* edition_words() {
    // Built once, on the first call, and never changed afterwards, so the pointer returned stays
    // valid for later callers.
    static const std::string words = [] {
        std::string joined;
        for (Translation t : all_editions) {
            // The separator goes before each word but the first, which leaves none at the end.
            if (!joined.empty()) joined += ", ";
            joined += profile_of(t).command_word;
        }
        return joined;
    }();
    return words.c_str();
}

const char* edition_name(Translation t) {
    return profile_of(t).name;
}

const char* edition_adjective(Translation t) {
    return profile_of(t).adjective;
}

}  // namespace lectoran
