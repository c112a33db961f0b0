// The one reading state: what a session carries from one request to the
// next. front/ owns the one instance and hands it to the printers, the search
// and the parallel printer.
#pragma once

#include "scripture/book_index.h"
#include "scripture/line_formatter.h"
#include "scripture/output_block.h"
#include "scripture/parallel_state.h"
#include "scripture/passage_printer.h"
#include "scripture/piece_reader.h"
#include "scripture/screen_fit.h"
#include "scripture/search_index.h"
#include "scripture/search_text.h"
#include "scripture/translation.h"

namespace lectoran {

// The last passage shown at the prompt, which "*next" and "*prev" read on
// from (book 0: none yet), the verses of its size and its edition.
struct ShownPassage {
    PassageRequest request;
    int size = 1;
    Translation edition = Translation::Web;
};

struct ReadingState {
    // The current edition: chosen by the invocation name, switched by the
    // prompt's edition words.
    Translation edition = Translation::Web;
    // The chapter and verse counters. They are not reset between requests:
    // a request counts on from where the last one left them (and the copy
    // for a ">" file, read a second time, from where the first reading left
    // them).
    VerseCursor cursor;
    // The column past which a blank becomes a line break; 9999 at start, set
    // by -w and "*wrap" (which shows it as it is, 999999 once a reading has
    // settled a column of 0 or below).
    int wrap_column = 9999;
    // The terminal standard output shows on, and how lines are fitted to it.
    ScreenFit screen;
    // What the session remembers of the book files it has read.
    BookMemory books;
    // The parallel editions, and the books and maps they are read from.
    ParallelState parallels;
    // What "*next" and "*prev" read on from.
    ShownPassage shown_passage;
    // The hint about LECTORAN_TEXTS was added to a "cannot open" message.
    bool texts_hint_given = false;

    // Room that readings reuse, so that a request allocates nothing anew:
    // the reader of book files (the passage printer, the search and the
    // outline of a book take turns with it), the index being built of a book
    // read whole, and the words and notes of a piece being searched.
    PieceReader reader;
    IndexBuilder index_builder;
    // The storage of the output block a printing fills, and the display text
    // of a piece formatted on its own.
    OutputRoom output_room;
    DisplayRoom display;
    SearchText search_text;
    // What the search knows of how the characters it met fold.
    FoldCache fold_cache;

    // Where a search tells why the edition's search index could not be
    // used (none: it is not told), and whether it has: it is told once.
    IndexTroubleSink tell_index = nullptr;
    bool search_index_told = false;
};

// The column a piece read now is formatted with: the state's wrap_column,
// after a value of 0 or below has been replaced by no_wrap for good (as
// "*wrap" then reports). Every printer calls it for each piece it reads.
inline int settle_wrap_column(ReadingState& state) {
    if (state.wrap_column <= 0) state.wrap_column = no_wrap;
    return state.wrap_column;
}

}  // namespace lectoran
