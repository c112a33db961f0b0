// Search: every piece of the current translation's books whose words or one
// of whose notes (see search_text.h) match a POSIX extended regular
// expression, both folded as search_fold.h says (case, accents and marks,
// ligatures, the kind of apostrophe and quote), or, for an exact search,
// neither folded and case counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripture/file_status.h"
#include "scripture/pattern_syntax.h"
#include "scripture/search_text.h"

namespace re2 {
class RE2;
}

namespace lectoran {

struct ReadingState;

// A compiled pattern; it is not copied and frees itself. A pattern without
// regular-expression metacharacters is also found by a direct search that
// ignores ASCII case, which finds exactly what the matcher finds.
struct SearchPattern {
    std::unique_ptr<re2::RE2> regex;  // null until a pattern is compiled
    bool literal = false;
    std::string folded;           // the literal pattern, lower case
    std::string required;         // letters and digits every match holds, lower case; may be empty
    NeedleProbe folded_probe;     // where find_nocase looks first in `folded`
    NeedleProbe required_probe;   // and in `required`
    bool required_folds = false;  // `required` holds a letter that another folds into
    bool one_word = false;        // the pattern is `required`: one word of letters and digits
    std::vector<WordEdge> edges;  // word marks checked at each match of `regex`
    int groups = 0;               // capturing groups of `regex`
    bool exact = false;           // nothing is folded and case counts

    SearchPattern();
    SearchPattern(const SearchPattern&) = delete;
    SearchPattern& operator=(const SearchPattern&) = delete;
    ~SearchPattern();
};

// Compiles `text`, for an exact search when `exact`; on failure returns
// false and puts the reason in `error`.
bool compile_search_pattern(SearchPattern& pattern, const char* text, std::string& error,
                            bool exact = false);

// True when `folded` (a segment of a SearchText: words or one note) holds a
// match of `pattern`.
bool segment_matches(const SearchPattern& pattern, std::string_view folded);

// True when the words or a note of `piece` (a piece of a book file) hold a
// match of `pattern`.
bool piece_matches(const SearchPattern& pattern, std::string_view piece);

// Where the results go: `screen` (highlighted when `highlight` is set) and,
// when not null, `copy` (never highlighted).
struct SearchOutput {
    FILE* screen = stdout;
    bool highlight = false;
    FILE* copy = nullptr;
    const char* label = nullptr;  // when set, put with a blank before each hit's book name
};

struct SearchResult {
    int64_t found = 0;         // pieces printed
    bool read_failed = false;  // a book file could not be opened or read
    // The first book file that could not be, and how many could not.
    FileStatus unreadable;
    int unreadable_count = 0;
};

// Searches books `first` to `last` of the current list in list order and
// prints each matching piece as "%s %d:%-6d%s": the book's name, the counters
// after the piece and its display text formatted with the state's column,
// ending in a newline. The state's counters and column end as a reading of
// the same books would leave them. Book files that cannot be read are
// skipped, counted in the result and not reported here. With `use_index`, a
// pattern with a required fragment reads only the pieces that the edition's
// search index (search_index.h) names, when it is in step with the books,
// and prints what the scan would; an index that is stale or damaged is told
// once on stderr and the books are scanned.
SearchResult search_books(ReadingState& state, const SearchPattern& pattern, int first, int last,
                          const SearchOutput& output, bool use_index = true);

// True when matches should be highlighted on `stream`: it is a terminal,
// NO_COLOR is unset or empty, and TERM is set, not empty and not "dumb".
bool highlight_wanted(FILE* stream);

// True when the environment lets matches be highlighted: NO_COLOR is unset
// or empty, and TERM is set, not empty and not "dumb".
bool colour_allowed();

}  // namespace lectoran
