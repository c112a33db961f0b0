// Tab completion at the prompt: the first word from the current edition's
// book names and the commands, file names after ">".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scripture/translation.h"

namespace lectoran {

// The words the first word of a line can be completed to from `prefix`,
// compared ignoring ASCII case: `edition`'s book names (up to a
// blank within a name: the first word is what is looked up) in list order,
// then the commands of the prompt's table that complete, in its order; each
// once.
std::vector<std::string> first_word_choices(Translation edition, const char* prefix);

// Makes Tab complete the book names of `edition` (the prompt loop says so
// before each line it reads).
void complete_edition(Translation edition);

// The book names (up to a blank) the word at `start` of `line` can be
// completed to from `prefix` when it is the book of a leading "*in"; empty
// otherwise.
std::vector<std::string> scope_choices(Translation edition, const char* line, size_t start,
                                       const char* prefix);

// libedit's completion hook: the matches for `text`, which begins at `start`
// of the line being typed, or null when nothing completes there.
char** complete_line(const char* text, int start, int end);

}  // namespace lectoran
