// The passage printer: reads a book file of the current translation piece by
// piece and prints the pieces that fall inside a request.
#pragma once

#include <cstdio>

namespace lectoran {

struct ReadingState;

// Book, chapter, verse and end verse; 0 when not given.
struct PassageRequest {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    int end_verse = 0;
};

// When set, a book file that cannot be opened or read is not reported (the
// printers still return false): a second reading of a book that the first
// could not read says nothing more.
extern bool book_errors_quiet;

// True when a piece counted at `chapter`:`verse` is selected by `request`.
inline bool is_selected(const PassageRequest& r, int chapter, int verse) {
    if (r.chapter == 0 && r.verse == 0) return true;
    if (r.chapter != chapter) return false;
    if (r.verse == 0) return true;
    if (r.verse == verse && r.end_verse == 0) return true;
    return r.verse <= verse && verse <= r.end_verse;
}

// Prints "Looking for" and every selected piece of the requested book to
// `out`, counting on from the state's counters and formatting at its column;
// nothing for a book outside the current list. A book file that cannot be
// read is reported on stderr; returns false then, true otherwise. When
// `printed` is given, it says whether any piece was printed.
bool print_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                   bool* printed = nullptr);

// Prints as print_passage does, for the last request of the process, after
// which nothing reads the counters: once no later piece can be selected, the
// rest of the book file is only read through for a book-start tag (which
// would start the counting afresh), and the state's counters are left where the
// printing stopped.
bool print_last_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                        bool* printed = nullptr);

}  // namespace lectoran
