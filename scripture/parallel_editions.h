// Parallel editions: after each verse of the current edition, the verses of
// other editions that correspond to it, books matched by their canonical
// identity and verses through each edition's versification map.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scripture/output_block.h"
#include "scripture/translation.h"

namespace lectoran {

struct ReadingState;

// The parallel editions, in the order named; empty when off.
const std::vector<Translation>& parallel_editions(const ReadingState& state);
void set_parallel_editions(ReadingState& state, const std::vector<Translation>& editions);

// True when any parallel edition is on: the printer's test per piece.
bool parallels_on(const ReadingState& state);

// Reads edition words ("kjv", "drv", "web", "lat", ignoring ASCII case)
// separated by blanks or commas into `out`. False, with `why`, for an
// unknown word or one named twice.
bool parse_edition_words(const char* text, std::vector<Translation>& out, std::string& why);

// "Parallel editions: Pikrel Mildon" or "Parallel editions: none", no newline:
// the editions shown after each verse, which the current one never is; when
// it is named, "(Snowler, the edition shown, is left out)" follows; the
// edition shown is the state's.
std::string parallel_editions_answer(const ReadingState& state);

// Starts a new request: the parallel books and maps are looked at afresh
// when next needed, and each edition may report one unreadable book again.
void begin_parallel_request(ReadingState& state);

// Starts one printing of a passage (a request's second printing, into the
// ">" file, starts again): no parallel verse is printed yet. `last` when no
// request follows in this process, so that nothing need be remembered;
// `one_verse` when the passage is one verse.
void begin_parallel_passage(ReadingState& state, bool last, bool one_verse);

// Puts into `block`, for each parallel edition but the current one, every
// piece of that edition corresponding to verse `chapter`:`verse` of book
// `book` of the current edition, each as "%s %s %d:%-6d%s" (short name, book
// name, its chapter and verse, display text at the state's wrap column). A
// verse already printed in this passage (several verses may correspond to
// it) and a verse the edition leaves empty print nothing. With `copy`, the
// same lines are also appended to it.
void print_parallels(ReadingState& state, OutputBlock& block, int book, int chapter, int verse,
                     std::string* copy = nullptr);

// A verse of an edition: its position in the edition's list, chapter, verse.
struct EditionVerse {
    int book = 0;
    int chapter = 0;
    int verse = 0;
};

// The book of `to`'s list that book `book` of `from` is (by canonical
// identity; the Hebrew psalter is the psalms); 0 when `to` has none.
int book_in_edition(Translation from, int book, Translation to);

// The verses of `to` that verse `chapter`:`verse` of book `book` of `from`
// corresponds to, in the order the maps give them, as parallel editions pair
// them (books by identity, verses through both editions' versification
// maps, as found for the state's request); empty when `to` has no such book
// or the verse is none of its.
std::vector<EditionVerse> verses_in_edition(ReadingState& state, Translation from, int book,
                                            int chapter, int verse, Translation to);

}  // namespace lectoran
