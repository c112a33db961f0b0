// Reading on at the prompt: "*next" and "*prev" show the passage after or
// before the last one shown, of the same size.
#pragma once

#include "scripture/passage_printer.h"

namespace lectoran {

// Records a passage as the last one shown, its size (a book, a chapter, or N
// verses) becoming the size that "*next" and "*prev" keep.
void remember_passage(const PassageRequest& request);

// True when `line` is "*next" or "*prev" (the whole line, ignoring case).
// `request` is then the passage to show (remembered as the last one, size
// kept), or has book 0 when there is none: no passage yet, or none left in
// that direction.
bool reading_on(const char* line, PassageRequest& request);

// Forgets the last passage (a new session).
void forget_passages();

}  // namespace lectoran
