// Search requests: "/PATTERN" searches the whole edition, "BOOK/PATTERN" one
// book. Either is a search only where its first word names no book of the
// current edition, so every passage request keeps its meaning. Before the
// search, "*in BOOK" at the prompt (--in=BOOK on the command line) names the
// one book searched, numbered books among them ("*in 1john /love"), and
// "*exact" (--exact) asks for a search that folds nothing, and "*all"
// (--all) searches every edition whose book files are there, the current
// one first, each hit behind its edition's short name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "scripture/search.h"
#include "scripture/translation.h"

namespace lectoran {

struct ReadingState;

struct SearchRequest {
    int book = 0;  // the one book searched; 0 for the whole edition
    std::string pattern;
    bool exact = false;    // case, accents and marks count; nothing is folded
    bool all = false;      // every edition whose books are there, each hit labelled
    bool refused = false;  // "*in" or "--in" named no book, or no search followed: said on stderr
};

// The book a scope word names: as a passage request's book, or else by the
// book's usual English name or OSIS id; 0 when it names none.
int scope_book(Translation t, const char* word);

// Reads a search from an interactive line as the command stage left it: the
// line begins with "/" or with a word holding a "/", and that first word
// names no book. The pattern is the rest of the line after the first "/".
// False when the line is no search, the scope names no book, or the pattern
// is empty; true with `refused` set when its "*in" or "*exact" were wrong
// (which is said on stderr).
bool search_from_line(Translation t, const char* line, SearchRequest& request);

// The same for the arguments left after the -w options: the first argument
// gives the form and the scope; the pattern is its text after the "/" joined
// by single blanks with the further arguments.
bool search_from_args(Translation t, int argc, char* const* args, SearchRequest& request);

// Prints the count line of a search, "\t%d found\n", to `out`; the count is
// 64 bits wide.
void print_found(FILE* out, int64_t found);

// The one-shot search's exit status: 2 when a book file could not be read,
// else 0 when something matched and 1 when nothing did.
int search_status(const SearchResult& result);

// Interactive: when `line` is a search, prints its results and "\t%d found\n"
// to stdout and, when not null, to `copy`, and returns true (a bad pattern
// is reported on stderr and prints nothing). False when it is no search.
bool answer_search_line(ReadingState& state, const char* line, FILE* copy);

// Command line: when the arguments are a search, prints its results without a
// count line (stdout is not flushed here), sets `status` (0 something
// matched, 1 nothing did, 2 a bad pattern or an unreadable book file) and
// returns true.
bool answer_search_args(ReadingState& state, int argc, char* const* args, int& status);

}  // namespace lectoran
