// Test support: run the built reader with a pseudo-terminal as its standard
// input, output and error, and capture what reaches the terminal.
#pragma once

#include "support/run_program.h"

namespace lectoran::testing {

// Runs the reader as `options` say (name, arguments, folder, environment;
// `input` and `stdout_path` are not used) on a terminal in raw mode, so that
// the bytes it writes arrive unchanged. Standard input is `stdin_path` when
// set, else the terminal, on which nothing is typed: the child is killed
// after `timeout_seconds` if it waits for input. `out` holds what the
// terminal received, standard error included.
RunResult run_on_terminal(const RunOptions& options);

}  // namespace lectoran::testing
