// The chapters of a book file and the last verse of each, counted as the
// passage printer counts them, for reading on from one passage to the next.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace lectoran {

// Chapters and the last verse of each, in rising chapter order: a sorted
// list in one block (a book's chapters mostly come in order, so a chapter is
// mostly added at the end), looked up as an ordered map is.
struct ChapterEnds {
    using Row = std::pair<int, int>;  // chapter, its last verse
    using const_iterator = std::vector<Row>::const_iterator;
    std::vector<Row> rows;

    // The last verse of `chapter`, added as 0 when it is not there.
    int& operator[](int chapter) {
        if (rows.empty() || rows.back().first < chapter)
            return rows.emplace_back(chapter, 0).second;
        if (rows.back().first == chapter) return rows.back().second;
        auto at = std::lower_bound(rows.begin(), rows.end(), chapter, before);
        if (at->first != chapter) at = rows.insert(at, Row{chapter, 0});
        return at->second;
    }
    const_iterator begin() const { return rows.begin(); }
    const_iterator end() const { return rows.end(); }
    bool empty() const { return rows.empty(); }
    const Row& back() const { return rows.back(); }
    // The first chapter at or past `chapter`, the first past it, and it.
    const_iterator lower_bound(int chapter) const {
        return std::lower_bound(rows.begin(), rows.end(), chapter, before);
    }
    const_iterator upper_bound(int chapter) const {
        return std::upper_bound(rows.begin(), rows.end(), chapter,
                                [](int c, const Row& row) { return c < row.first; });
    }
    const_iterator find(int chapter) const {
        auto at = lower_bound(chapter);
        return at != rows.end() && at->first == chapter ? at : rows.end();
    }
    bool operator==(const ChapterEnds&) const = default;

    static bool before(const Row& row, int chapter) { return row.first < chapter; }
};

struct BookOutline {
    bool readable = false;   // the book file could be opened and read
    ChapterEnds last_verse;  // chapter (1 and above) -> its last verse
};

struct ReadingState;

// Reads book `book` of the current translation with the state's reader (or
// takes it from what the session remembers of the file),
// counting from the state's counters (which it leaves alone), as a print of
// the book would count. Nothing is printed; a file that cannot be read
// leaves `readable` false.
BookOutline read_book_outline(ReadingState& state, int book);

}  // namespace lectoran
