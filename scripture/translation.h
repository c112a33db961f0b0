// The four translations the reader serves: their constant profiles and book
// lists, the current translation, book lookup and the book-list screen.
#pragma once

namespace lectoran {

enum class Translation { Web, Kjv, Drv, Lat };

// Whether book files are named by book number (Web, Kjv) or book name (Drv, Lat).
enum class BookFileKey { Number, Name };

// The ordered book names of one translation. Position 0 and every position
// above `count` read as an empty name.
struct BookList {
    const char* const* names;  // names[0] is "", names[1..count] the books
    int count;
};

struct TranslationProfile {
    const char* command_word;      // "web", "kjv", "drv", "lat"
    const char* short_name;        // shown at the prompt
    const char* title;             // headings and the "[Running %s ]" line
    const char* help_subtitle;     // format taking the program name
    const char* book_file_format;  // format taking the base folder and the key
    BookFileKey book_file_key;
    const char* banner_format;  // format taking major, minor and release date
    BookList books;
};

extern const char* const version_major;
extern const char* const version_minor;
extern const char* const release_date;

// The constant profile of a translation.
const TranslationProfile& profile_of(Translation t);

// The current translation (Web until start-up chooses) and its profile.
Translation current_translation();
const TranslationProfile& current_profile();

// Makes `t` current; with `announce`, prints "[Running %s ]\n" with its title.
void select_translation(Translation t, bool announce);

// The name at `position` of the current list; "" outside 1..count.
const char* book_name(int position);

// The first book of the current list, in list order, whose name begins with
// `query` ignoring ASCII case; 0 when none does or the query is empty.
int find_book(const char* query);

// find_book(word); when that is not a book of the current list, the leading
// decimal integer of `word` if it has one. Not range-checked.
int resolve_book(const char* word);

// Prints the title, the book list in rows of three, the usage and the banner.
void show_book_list();

// Prints the current profile's closing banner.
void print_banner();

}  // namespace lectoran
