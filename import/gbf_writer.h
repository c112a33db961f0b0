// Writing books as GBF lines in the reader's layout: a book-start line with
// the title, a line per chapter (with its psalm title), a line per verse.
#pragma once

#include <cstdio>
#include <string>

#include "import/sword_books.h"
#include "scripture/atomic_file.h"
#include "scripture/piece_reader.h"

namespace lectoran::import {

// The reader reads lines in pieces of at most max_piece characters, newline
// included; longer verse lines are continued on further lines at a blank.
constexpr size_t max_line = max_piece - 1;

// An output file, replaced whole or not at all (an old file of the name
// stays until close succeeds); every failure is kept as the text of `why`.
struct GbfFile {
    AtomicFile out;
    bool open(const std::string& name, std::string& why);
    // Flushes and closes, then puts the file in place; false on any error.
    bool close(std::string& why);
    // Drops what was written; an old file of the name stays as it was.
    void discard() { atomic_discard(out); }
};

struct Totals {
    int books = 0;
    int chapters = 0;
    int verses = 0;
    int notes = 0;
};

// Writes "<SB%d>title", then "<SC%d>title" and "<SV%d>text" lines for every
// chapter and verse of `book`. Adds to `totals` when it is not null.
bool write_book(GbfFile& out, int position, const BookText& book, Totals* totals, std::string& why);

// Appends `line` (without newline) to `out` as one or more lines of at most
// `max_line` characters each, breaking at blanks (or, when a stretch holds
// none, between characters outside tags and UTF-8 sequences).
void append_line(std::string& out, std::string_view line);

}  // namespace lectoran::import
