// Generated book files for tests of the readers: every kind of line that
// the reader cuts and counts, from a seeded generator.
#pragma once

#include <random>
#include <string>

namespace lectoran::testing {

// A book of `chapters` chapters in lines of every kind the reader cuts and
// counts: short verse lines, lines longer than a piece with chapter and verse
// tags at random places (across the cut too), carriage returns before tags,
// unclosed tags, notes, and now and then a further book-start tag, also one
// that counts back to the chapter it interrupts.
std::string generated_book(std::mt19937& rng, bool book_start, int chapters);

}  // namespace lectoran::testing
