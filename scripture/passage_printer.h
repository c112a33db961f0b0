// The passage printer: reads a book file of the current translation piece by
// piece and prints the pieces that fall inside a request.
#pragma once

#include <cstdio>

#include "scripture/file_status.h"

namespace lectoran {

struct ReadingState;

// Book, chapter, verse and end verse; 0 when not given.
struct PassageRequest {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    int end_verse = 0;
};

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
// nothing for a book outside the current list. Returns what went wrong with
// the book file (it cannot be opened, or a read failed); nothing is reported
// here. When `printed` is given, it says whether any piece was printed.
FileStatus print_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                         bool* printed = nullptr);

// Prints as print_passage does, for the last request of the process, after
// which nothing reads the counters: where the edition's search index tells
// where the requested chapter lies, only that is read, and the counters are
// left at the end of the book as the index records it; else, once no later
// piece can be selected, the rest of the book file is only read through for
// a book-start tag (which would start the counting afresh), and the state's
// counters are left where the printing stopped.
FileStatus print_last_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                              bool* printed = nullptr);

}  // namespace lectoran
