// Reading interactive lines: with line editing and history at a terminal
// (when built with libedit), plainly otherwise.
#pragma once

#include <string>

namespace lectoran {

// Prints `prompt` to stdout, flushes it, and reads one line without its line
// end (a newline, or a carriage return and a newline). Returns false at the
// end of input, on a read error, and when stdout has failed (a write on it,
// the prompt's or an earlier one, did not succeed): nothing more is read then.
bool read_line(const char* prompt, std::string& line);

// At the end of a session with line editing: when LECTORAN_HISTORY names a
// file, writes the history (the file's and this session's lines) there; a
// file that cannot be written is said on stderr. Without it nothing is written.
void save_history();

}  // namespace lectoran
