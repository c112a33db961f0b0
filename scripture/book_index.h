// What one session remembers of the book files it has read in full: where
// each run of pieces with the same chapter count begins, with the counters
// before it, and the counters at the end. Offsets and counters only, no text.
#pragma once

#include <string>
#include <vector>

#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"

namespace lectoran {

// Consecutive pieces whose counters after them share one chapter; a piece
// whose chapter differs from the one before it begins a run.
struct ChapterRun {
    long long offset = 0;  // where its first piece begins
    VerseCursor before;    // the counters before its first piece
    int chapter = 0;       // the chapter after each of its pieces
    // No piece after the first took a book-start tag, so the verse count
    // never falls within the run.
    bool verses_rise = true;
};

// One book file as a full reading from `start` saw it.
struct BookIndex {
    std::string path;
    size_t path_hash = 0;  // std::hash of path, compared first
    FileStamp stamp;
    // The first piece took no book-start tag, so what follows depends on the
    // counters the reading began with, `start`.
    bool depends_on_start = false;
    VerseCursor start;
    std::vector<ChapterRun> runs;
    VerseCursor end;  // the counters after the last piece
};

// What a session remembers of the book files it has read.
struct BookMemory {
    // Whether book files are remembered at all (true at start); when false
    // every request reads its book file whole.
    bool remember = true;
    std::vector<BookIndex> books;
};

// The index of the book file at `path`, with `stamp`, that holds for a
// reading that begins at `start`; none when the file is not remembered, has
// changed, or was remembered from other counters that it depends on.
const BookIndex* find_book_index(const BookMemory& memory, const std::string& path,
                                 const FileStamp& stamp, const VerseCursor& start);

// Builds an index piece by piece during a full reading.
struct IndexBuilder {
    BookIndex index;
    bool usable = false;
    long long bytes = 0;  // the bytes of the pieces so far
    long long stamped_at_ns = 0;
};

// Starts building for a reading of the regular file `reader` just opened,
// from the counters `start`; the builder stays unusable when `memory`
// remembers nothing, and for a file changed too recently to tell a later
// change from it.
void begin_index(const BookMemory& memory, IndexBuilder& builder, const std::string& path,
                 const PieceReader& reader, const VerseCursor& start);

// Records one piece: where it begins, its length, the counters before and
// after it and whether it took a book-start tag.
void index_piece(IndexBuilder& builder, long long offset, size_t length, const VerseCursor& before,
                 const VerseCursor& after, bool took_book_start);

// Ends the reading, which reached `end` without a read error, and remembers
// the index in `memory` if the whole file, as stamped, was read.
void finish_index(BookMemory& memory, IndexBuilder& builder, const VerseCursor& end);

// Forgets every book file (the index of each is rebuilt on its next read).
void forget_book_indexes(BookMemory& memory);

}  // namespace lectoran
