// The source splitter: breaks the single-file King James or World English
// source into the per-book files that the passage printer reads.
#pragma once

#include <string_view>

#include "scripture/translation.h"

namespace lectoran {

// Position of the first `marker` in `piece` ignoring ASCII case, or -1. Only
// the positions 0 up to, not including, length(piece) - length(marker) are
// tried, so a marker that ends exactly at the end of the piece is not seen,
// and nothing past the end of the piece is ever read.
int find_marker(std::string_view piece, std::string_view marker);

// Splits KJV.GBF (`current` the King James) or WEB.GBF (any other edition) of the
// current folder into kjv.dir/N.kjv or web.dir/N.web: the n-th piece holding
// "<SB" starts book n, pieces before the first one are dropped. Prints the
// heading and a "making" line per book, makes the folder (an existing one is
// fine). Each book file is written under a temporary name and put in place
// only when it was written whole; one that fails keeps its old contents. A
// book file that a reader has open stays whole for it: it is replaced by a
// new file, never emptied and rewritten (a program that calls
// remove_unfinished_on_signals first has the file being written removed by
// SIGINT, SIGTERM and SIGHUP before they end it). Returns 0 when every
// book file was written, 1 when the source could not be opened or read,
// holds no book, or a book file could not be created or written (each
// reported by one line on stderr; the split goes on with the later books).
int split_source(Translation current);

}  // namespace lectoran
