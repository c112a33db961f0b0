// Helpers of the cross-check against diatheke: parsing the reader's and
// diatheke's output into verses, and folding verse text for comparison.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace lectoran::testing {

using VerseKey = std::pair<int, int>;  // chapter, verse
using VerseTexts = std::map<VerseKey, std::string>;

// Runs of blanks, tabs, newlines and carriage returns become one blank; none
// is left at either end.
std::string fold_blanks(const std::string& text);

// The verses (verse above 0) of a whole-book printout of the reader, keyed by
// the chapter:verse prefix, with the "| " mark and every " { Note: ... } "
// removed. Continuation lines of one verse are joined with a blank.
VerseTexts parse_reader_book(const std::string& out);

// The verses of `diatheke -f plain` output for one book; chapter numbers are
// moved down by `chapter_offset`. A canonical heading diatheke prints before a
// verse ("heading\n  Name C:V: ") is not part of the previous verse.
VerseTexts parse_diatheke_book(const std::string& out, int chapter_offset);

}  // namespace lectoran::testing
