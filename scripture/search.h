// Search: every piece of the current translation's books whose display text
// (formatted with wrapping off, notes included) matches a POSIX extended
// regular expression, ignoring case.
#pragma once

#include <regex.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace lectoran {

// A compiled pattern. A pattern without regular-expression metacharacters is
// also kept lower-cased and found by a direct search that ignores ASCII case,
// which finds exactly what the regular expression finds.
struct SearchPattern {
    regex_t filter;  // REG_EXTENDED | REG_ICASE | REG_NOSUB: does the text match?
    regex_t locate;  // REG_EXTENDED | REG_ICASE: where, for highlighting
    bool compiled = false;
    bool literal = false;
    std::string folded;  // the literal, ASCII lower case
};

// Compiles `text`; on failure returns false and puts regerror's message in
// `error`. A compiled pattern must be released with free_search_pattern.
bool compile_search_pattern(SearchPattern& pattern, const char* text, std::string& error);
void free_search_pattern(SearchPattern& pattern);

// True when `text` (a piece's display text; a final newline is not part of
// what is matched) contains a match of `pattern`.
bool search_matches(const SearchPattern& pattern, std::string_view text);

// Where the results go: `screen` (highlighted when `highlight` is set) and,
// when not null, `copy` (never highlighted).
struct SearchOutput {
    FILE* screen = stdout;
    bool highlight = false;
    FILE* copy = nullptr;
};

struct SearchResult {
    int found = 0;             // pieces printed
    bool read_failed = false;  // a book file could not be opened or read
};

// Searches books `first` to `last` of the current list in list order and
// prints each matching piece as "%s %d:%-6d%s": the book's name, the counters
// after the piece and its display text formatted with the current
// wrap_column. Every piece goes through format_line, so verse_cursor and
// wrap_column end as a reading of the same books would leave them. Book files
// that cannot be read are skipped and reported in one stderr line.
SearchResult search_books(const SearchPattern& pattern, int first, int last,
                          const SearchOutput& output);

// True when matches should be highlighted on `stream`: it is a terminal,
// NO_COLOR is unset or empty, and TERM is set, not empty and not "dumb".
bool highlight_wanted(FILE* stream);

}  // namespace lectoran
