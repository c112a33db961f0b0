// The one-shot request given as arguments.
#pragma once

namespace lectoran {

struct ReadingState;

// Removes the -w/-W options (setting the state's wrap_column), then runs
// SPLIT, prints the requested passage, or shows the book-list screen. Returns
// the exit status: 0 after a passage, 2 after the book-list screen, 1 when
// output was lost. `args` are the arguments after the program name; options
// are removed in place.
int run_command_line(ReadingState& state, int argc, char** args);

}  // namespace lectoran
