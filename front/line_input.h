// Reading interactive lines: with line editing and in-memory history at a
// terminal (when built with libedit), plainly otherwise.
#pragma once

#include <string>

namespace lectoran {

// Prints `prompt` to stdout, flushes it, and reads one line without its line
// end (a newline, or a carriage return and a newline). Returns false at the
// end of input, on a read error, and when stdout has failed (a write on it,
// the prompt's or an earlier one, did not succeed): nothing more is read then.
bool read_line(const char* prompt, std::string& line);

}  // namespace lectoran
