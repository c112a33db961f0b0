// The commands that turn parallel editions on and off: "*with kjv drv" at the
// prompt and a leading "--with=kjv,drv" (or "--with kjv,drv") on the command line.
#pragma once

#include "scripture/reading_state.h"
#include "scripture/screen_fit.h"
#include "scripture/translation.h"

namespace lectoran {

// The "*with" command, `words` being the rest of its line: sets the parallel
// editions from them (an unknown or repeated word changes nothing and is
// reported on stderr) and prints the "Parallel editions: ..." line, the
// edition shown being the state's.
void answer_with_words(ReadingState& state, const char* words);

// When args[0] is "--with=WORDS" or "--with" followed by WORDS: sets the
// state's parallel editions and removes the option from the front of
// `argc`/`args`. Returns false after reporting bad words or a missing list
// (the program then ends with status 2), else true.
bool take_with_option(ReadingState& state, int& argc, char**& args);

// When args[0] is "--columns": turns columns on in `screen` and removes it
// from the front of `argc`/`args`.
void take_columns_option(int& argc, char**& args, ScreenFit& screen);

}  // namespace lectoran
