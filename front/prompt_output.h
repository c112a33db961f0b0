// Where the prompt's answers go: the screen and, after a ">" line, a copy in
// the file it named.
#pragma once

#include <cstdio>

#include "scripture/passage_printer.h"

namespace lectoran {

struct ReadingState;

// Opens `name` exactly as typed, leading blanks included, as the copy's
// file. On failure there is none, and one line on stderr says why.
void open_output_file(const char* name);

// Closes the copy's file, if one is open; a write on it that failed is
// reported then, once for the file.
void close_output_file();

// The copy's stream, or null when no file is open.
FILE* output_copy();

// Flushes the copy after an answer, so that a full disk or a pipe whose
// reader has gone is reported when it happens; the file is then closed.
void flush_output_file();

// True once a copy's file could not be opened or written: the session's exit
// status then says that output was lost. forget_output_failure clears it
// for a new session.
bool output_file_failed();
void forget_output_failure();

// Prints the passage to the screen and, when a ">" file is open, into it by a
// second reading of the book (not when Ctrl-C stopped the first); a book
// file that the first could not read is reported once. False when the book
// was read whole and nothing in it was selected.
bool print_request(ReadingState& state, const PassageRequest& request);

}  // namespace lectoran
