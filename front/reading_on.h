// Reading on at the prompt: "*next" and "*prev" show the passage after or
// before the last one shown, of the same size.
#pragma once

#include "scripture/passage_printer.h"
#include "scripture/translation.h"

namespace lectoran {

struct ReadingState;

// Records a passage of the state's edition as the last one shown (the
// state's shown_passage), its size (a book, a chapter, or N verses)
// becoming the size that "*next" and "*prev" keep.
void remember_passage(ReadingState& state, const PassageRequest& request);

// The passage to show for "*next" (`direction` 1) or "*prev" (-1),
// remembered as the last one with its size kept; book 0 when there is none:
// no passage yet, or none left in that direction. The books are read with
// the state's reader and counted from its counters, as the passage's print
// will count them.
PassageRequest read_on(ReadingState& state, int direction);

// Forgets the last passage (a new session).
void forget_passages(ReadingState& state);

}  // namespace lectoran
