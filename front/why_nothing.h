// Why a request printed nothing, said in one line on stderr: a word that
// names no book (with the likeliest books it may mean), or a chapter, verse or
// range that the book does not have. What stdout shows stays as it is.
#pragma once

#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"

namespace lectoran {

// Where a request came from: the arguments or a prompt line.
enum class Asked { CommandLine, Prompt };

// Says why `word`, the first argument or a prompt line's first word, names
// no book of the current edition. Nothing for an empty word or one that holds
// a "/" (a search's).
void say_no_book(Translation t, const char* word, Asked asked);

// Says which part of the request the book lacks, after a reading of its file
// that printed no piece, counting from the state's counters with its reader;
// true when it did. Nothing for a whole book (its file is empty) or a file
// that cannot be read again.
bool say_why_empty(ReadingState& state, const PassageRequest& request);

}  // namespace lectoran
