// The books a word that names none most likely means: by the usual English
// names and OSIS ids of the books, and by nearness of spelling.
#pragma once

#include <cstddef>
#include <vector>

#include "scripture/translation.h"

namespace lectoran {

// The books of `t`'s list, in list order, that `word` (which no name of the
// list begins with) most likely means: the one it names as a usual English
// name or OSIS id ("Psalms", "Rev"); else those whose list name, English
// names or OSIS id, or a beginning of one, are spelt nearest to it, when near
// enough for the word's length ("jhon", "genisis", "deutr"). Empty when none
// is near.
std::vector<int> likely_books(Translation t, const char* word);

// The number of single-letter edits (a letter added, dropped or changed, or
// two neighbours swapped) that turn `a` into `b`, ignoring ASCII case.
int spelling_distance(const char* a, size_t a_length, const char* b, size_t b_length);

}  // namespace lectoran
