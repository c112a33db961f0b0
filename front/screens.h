// The screens the reader prints: the help screen, the book-list screen, the
// closing banner and the "[Running …]" line of a translation switch.
#pragma once

namespace lectoran {

// Prints the title, the help subtitle, the usage lines and the banner.
void show_help();

// Prints the title, the book list in rows of three, the usage and the banner.
void show_book_list();

// Prints the current profile's closing banner.
void print_banner();

// Prints "[Running %s ]\n" with the current translation's title.
void announce_translation();

}  // namespace lectoran
