// Where each book of an edition's list comes from in a SWORD module: one
// table per edition, indexed by list position, naming OSIS book ids.
#pragma once

#include "scripture/translation.h"

namespace lectoran::import {

// Chapters `first` to `last` (0: to the book's last chapter) of OSIS book `osis`.
struct ChapterSpan {
    const char* osis = nullptr;
    int first = 1;
    int last = 0;
    const char* title = nullptr;  // the book's title when the span is part of another book
};

struct BookSource {
    ChapterSpan primary;
    ChapterSpan fallback;         // used when the module lacks the primary book; osis null if none
    int variant = 1;              // which reading of a verse with variants (see ConvertOptions)
    bool needs_variants = false;  // missing unless the module marks variant readings
};

// The sources of the books of `t`'s list: element p is book p of
// profile_of(t).books; element 0 is unused. `count` receives the number of books.
const BookSource* book_sources(Translation t, int& count);

}  // namespace lectoran::import
