// The chapters of a book file and the last verse of each, counted as the
// passage printer counts them, for reading on from one passage to the next.
#pragma once

#include <map>

namespace lectoran {

struct BookOutline {
    bool readable = false;          // the book file could be opened and read
    std::map<int, int> last_verse;  // chapter (1 and above) -> its last verse
};

struct ReadingState;

// Reads book `book` of the current translation with the state's reader (or
// takes it from what the session remembers of the file),
// counting from the state's counters (which it leaves alone), as a print of
// the book would count. Nothing is printed; a file that cannot be read
// leaves `readable` false.
BookOutline read_book_outline(ReadingState& state, int book);

}  // namespace lectoran
