// The --help, --version and --book-names answers, given where a first argument that names
// no book would show the book-list screen.
#pragma once

#include "scripture/translation.h"

namespace lectoran {

// True when the arguments (after the -w options are removed) ask for help
// ("--help" first, or "-h" alone), the version ("--version" first) or the
// book names of `edition`, one a line ("--book-names" first, for shell
// completion); the answer is then printed to stdout.
bool answer_info_option(Translation edition, int argc, char* const* args);

}  // namespace lectoran
