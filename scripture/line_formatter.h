// The line formatter: turns one piece of GBF mark-up into display text while
// counting chapter and verse tags, and breaks long lines at wrap_column.
#pragma once

#include <cstddef>
#include <string_view>

namespace lectoran {

// The process-wide chapter and verse counters. Only a book-start tag resets
// them; they are not reset between requests.
struct VerseCursor {
    int chapter = 0;
    int verse = 0;
};

extern VerseCursor verse_cursor;

// The column past which a blank becomes a line break; 9999 at start. A value
// of 0 or below is replaced by 999999 the next time a piece is formatted.
extern int wrap_column;

// The longest piece a file is cut into: a line with its newline, or the first
// this-many characters of a longer line.
inline constexpr size_t max_piece = 1999;

// Which of the five recognised tags begins at text[0] (only the first three
// characters count, case-sensitive): 0 book, 1 chapter, 2 verse, 3 note start,
// 4 note end; -1 for none. `length` is how many characters remain.
int tag_index(const char* text, size_t length);

// Formats one piece and advances verse_cursor. The returned text, at most
// three times as long as the piece, lives in a process-wide buffer that the
// next call reuses.
std::string_view format_line(std::string_view piece);

}  // namespace lectoran
