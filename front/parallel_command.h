// The commands that turn parallel editions on and off: "*with kjv drv" at the
// prompt and a leading "--with=kjv,drv" (or "--with kjv,drv") on the command line.
#pragma once

namespace lectoran {

// When `line` is a "*with" line ("*with" ignoring case, then the end, a
// blank or a comma): sets the parallel editions from its words (an unknown or
// repeated word changes nothing and is reported on stderr), prints the
// "Parallel editions: ..." line and returns true. False for any other line.
bool answer_with_line(const char* line);

// When args[0] is "--with=WORDS" or "--with" followed by WORDS: sets the
// parallel editions and removes the option from the front of `argc`/`args`.
// Returns -1 to go on, or 2 after reporting bad words or a missing list.
int take_with_option(int& argc, char**& args);

}  // namespace lectoran
