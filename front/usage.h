// The --help and --version answers, given where a first argument that names
// no book would show the book-list screen.
#pragma once

namespace lectoran {

// True when the arguments (after the -w options are removed) ask for help
// ("--help" first, or "-h" alone) or the version ("--version" first); the
// answer is then printed to stdout.
bool answer_info_option(int argc, char* const* args);

}  // namespace lectoran
