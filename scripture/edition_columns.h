// Editions in columns at a terminal ("*columns on", --columns): each verse
// of the current edition and the parallel editions' verses printed after it
// (the same pairing as their lines) side by side, a column for each edition,
// each wrapped to its column's width, under a row of the editions' names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lectoran {

// The least width of a column: a narrower window gets the editions one
// under another.
inline constexpr int min_column_width = 24;

// The blanks between two columns.
inline constexpr int column_gap = 2;

struct EditionColumns {
    // The editions' short names, the current one first; empty: no columns.
    std::vector<std::string> names;
    int width = 0;            // of each column
    bool header_due = false;  // the names' row is yet to be printed
    std::string group;        // a verse line and its parallel lines so far
};

// Plans columns for `names` (the current edition first) in a window
// `window` wide; false, leaving `columns` without names, when they would be
// narrower than min_column_width.
bool plan_columns(EditionColumns& columns, const std::vector<std::string>& names, int window);

// The column of `line` when it is a parallel edition's line ("Mildon
// psalms 3:1 ..."): 1 for the first parallel edition and so on; 0 when not.
size_t parallel_column(const EditionColumns& columns, std::string_view line);

// True when `line` is a verse line of the current edition ("3:1     | ...",
// not a title's "0:0" or a chapter's "3:0").
bool is_verse_line(std::string_view line);

// Appends to `out` the held group laid out in columns (the names' row first
// when it is due), each row ending in a newline, and empties the group.
void lay_out_group(EditionColumns& columns, std::string& out);

}  // namespace lectoran
