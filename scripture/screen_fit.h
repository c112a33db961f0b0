// Lines that fit the terminal: at a terminal whose width is known, while no
// column was set (by -w or "*wrap"), every line the printers show is broken
// at blanks so that none is wider than the window, the continuation rows
// indented under the line's text (past its chapter:verse prefix and verse
// mark). Widths are display columns (utf8proc's character widths: a wide
// character takes two, a combining one none). Pipes and files, and the ">"
// copy, get the designed lines untouched.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "scripture/edition_columns.h"
#include "scripture/translation.h"

namespace lectoran {

struct ScreenFit {
    // The terminal standard output shows on, or -1 when it is none.
    int terminal_fd = -1;
    // The pager's process while standard output goes into it (to be shown
    // on the terminal), else -1.
    int pager = -1;
    // Set once -w or "*wrap" has set a column: then the designed lines only.
    bool column_set = false;
    // The window's width when the printing in progress began; 0: not fitted.
    int width = 0;
    // What was written after the last newline, kept until the line ends.
    std::string line;
    // "*columns on" or --columns: parallel editions side by side.
    bool columns = false;
    // The columns of the printing in progress; without names, none.
    EditionColumns layout;
    // Room reused by each write: the text with its controls shown, and the
    // lines fitted from it.
    std::string shown;
    std::string rows;
};

// Notes in `fit` whether standard output is a terminal; called once at start.
void find_terminal(ScreenFit& fit);

// For a printer starting on `out`: when `out` is standard output at a
// terminal whose width is known (read again now, so that a resized window
// is followed) and no column was set, `fit` to write through; else null.

// For the passage printer, after fit_for: with columns on and parallel
// editions, at the terminal, plans them for this printing, or prints a line
// on `out` saying why the editions come one under another; `current` is the
// edition printed, `parallels` the parallel editions.
void plan_edition_columns(ScreenFit& fit, FILE* out, Translation current,
                          const std::vector<Translation>& parallels);
ScreenFit* fit_for(ScreenFit& fit, FILE* out);

// Writes `text` to `out`, every line that ends in it fitted to fit.width
// (a verse and its parallel lines in columns, when planned); what follows
// the last newline is kept in fit.line for the next call.
void write_fitted(ScreenFit& fit, FILE* out, std::string_view text);

// Writes out, fitted, the columns and the line write_fitted holds.
void finish_fitted(ScreenFit& fit, FILE* out);

// Appends `line` (no newline in it) to `out` broken into rows of at most
// `width` columns: at the start of a run of blanks (the run dropped), or in
// a word only when it is wider than a row by itself; each continuation row
// begins with blanks up to the line's text (hang_indent). Tabs go to the
// next multiple of 8 and escape sequences ("\033[...m") take no room.
void fit_line(std::string_view line, int width, std::string& out);

// The column where the text of `line` begins: past a chapter:verse prefix
// ("3:16    ", after a book or edition name of letters, digits and blanks)
// and a verse mark "| " after it; 0 when the line has no such prefix, or
// when fewer than 10 columns of `width` would be left for the text.
int hang_indent(std::string_view line, int width);

// The display columns of `text` when it begins at column 0.
int display_width(std::string_view text);

}  // namespace lectoran
