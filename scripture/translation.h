// The editions the reader serves: the edition table (one row, a profile, per
// edition, with its book list) and book lookup in an edition's list. The
// current edition is the reading state's. Nothing here prints.
#pragma once

namespace lectoran {

// The editions, in the order of the edition table's rows.
enum class Translation { Web, Kjv, Drv, Lat };

// Every edition, in table order; edition_count sizes every per-edition array
// (the table itself is checked to have as many rows, each at its place).
inline constexpr Translation all_editions[] = {Translation::Web, Translation::Kjv, Translation::Drv,
                                               Translation::Lat};
inline constexpr int edition_count = static_cast<int>(sizeof all_editions / sizeof all_editions[0]);

// Whether book files are named by book number (Web, Kjv) or book name (Drv, Lat).
enum class BookFileKey { Number, Name };

// The ordered book names of one translation. Position 0 and every position
// above `count` read as an empty name.
struct BookList {
    const char* const* names;  // names[0] is "", names[1..count] the books
    int count;
};

// One row of the edition table: everything that differs from one edition to
// the next.
struct TranslationProfile {
    Translation edition;         // the row's own edition (the row's place)
    const char* command_word;    // "web", "kjv", "drv", "lat"
    const char* short_name;      // shown at the prompt and before parallel verses
    const char* title;           // headings and the "[Running %s ]" line
    const char* help_subtitle;   // format taking the program name
    const char* book_folder;     // "web.dir": the folder of the book files
    const char* book_extension;  // "web": the book files' extension
    BookFileKey book_file_key;
    const char* banner_format;  // format taking major, minor and release date
    BookList books;
    const char* name;       // in messages: "World English Bible"
    const char* adjective;  // before a noun: "World English"
    // The single-file source SPLIT reads with this edition current, and the
    // edition whose book files it makes from it.
    const char* single_source;  // "WEB.GBF"
    Translation split_into;
    // Where the importer writes the edition's versification map, relative to
    // the texts folder ("WEB.map" beside a single-file source, else in the
    // book folder).
    const char* map_path;
    // The prompt's switch to the edition by its command word: whether the
    // word need only begin the line ("lat" switches on "latin" too), the help
    // screen's "Switch to %s translation" and the command list's line.
    bool switch_by_prefix;
    const char* switch_screen_name;  // "WEB", "Vulgate (Lating)"
    const char* switch_help;         // "switch to the World English Bible"
};

extern const char* const version_major;
extern const char* const version_minor;
extern const char* const release_date;

// The constant profile of a translation.
const TranslationProfile& profile_of(Translation t);

// The translation whose command word is `word` ("web", "kjv", "drv", "lat"),
// compared exactly; false when none is.
bool translation_of_word(const char* word, Translation& t);

// Every edition's command word, in table order, joined by ", ": "web, kjv,
// drv, lat", for messages that list them.
const char* edition_words();

// The edition's name in messages ("no book of the %s begins with"): "World
// English Bible", "King James Bible", "Douay-Rheims Bible", "Latin Vulgate".
const char* edition_name(Translation t);

// The same before a noun ("the %s list"): "World English", "King James",
// "Douay-Rheims", "Latin Vulgate".
const char* edition_adjective(Translation t);

// True when `book` is a position of edition `t`'s list (1 to its count).
bool is_book(Translation t, int book);

// The name at `position` of `t`'s list; "" outside 1..count.
const char* book_name(Translation t, int position);

// The first book of `t`'s list, in list order, whose name begins with
// `query` ignoring ASCII case; 0 when none does or the query is empty.
int find_book(Translation t, const char* query);

// find_book(t, word); when that is not a book of `t`'s list, the leading
// decimal integer of `word` if it has one. Not range-checked.
int resolve_book(Translation t, const char* word);

}  // namespace lectoran
