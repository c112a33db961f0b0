// Where one chapter of a book file lies, read from its edition's search
// index instead of from the book: a request that is the last of its process
// reads only the chapter it prints, and none of the book after it.
#pragma once

#include "scripture/book_index.h"
#include "scripture/index_file.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"

namespace lectoran {

// Fills `outline` with what a full reading of book `book` of edition `t`
// from counters `start` would find of chapter `chapter` (above 0): the run
// of its pieces, if the book has the chapter, then a run that begins where
// the next chapter does (or none when the chapter runs to the file's end),
// and the counters at the file's end. `stamp` describes the open book file.
//
// False, leaving `outline` unusable, when the index cannot vouch for that
// file: there is none, it is of another version or edition, the file's
// size or time differs from what it records, the file's status changed
// less than one step of the file system's clock before the index was
// written, the book holds a book-start tag after its first piece (so that
// its counting could begin again), or the pieces it reads from the index
// do not agree with their checksums or with one another. The index is
// `open` when given (else it is opened for the lookup and closed after).
bool chapter_from_index(Translation t, int book, const FileStamp& stamp, const VerseCursor& start,
                        int chapter, BookIndex& outline, const IndexFile* open = nullptr);

}  // namespace lectoran
