// The screens the reader prints: the help screen, the book-list screen, the
// closing banner and the "[Running …]" line of a translation switch.
#pragma once

#include "scripture/translation.h"

namespace lectoran {

// Prints the title, the help subtitle, the usage lines and the banner.
void show_help(Translation t);

// Prints the title, the book list in rows of three, the usage and the banner.
void show_book_list(Translation t);

// Prints the edition's closing banner.
void print_banner(Translation t);

// Prints "[Running %s ]\n" with the edition's title.
void announce_translation(Translation t);

}  // namespace lectoran
