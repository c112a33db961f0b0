// The source splitter: breaks the single-file King James or World English
// source into the per-book files that the passage printer reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scripture/file_status.h"
#include "scripture/translation.h"

namespace lectoran {

// Position of the first `marker` in `piece` ignoring ASCII case, or -1. Only
// the positions 0 up to, not including, length(piece) - length(marker) are
// tried, so a marker that ends exactly at the end of the piece is not seen,
// and nothing past the end of the piece is ever read.
int find_marker(std::string_view piece, std::string_view marker);

// What a split did: its exit status, what could not be made, created,
// opened, written or read, in the order met (the split goes on past a book
// that failed), and why the source made no book when it made none.
struct SplitResult {
    int status = 0;
    std::vector<FileStatus> failures;
    std::string source;             // the source file's name
    const char* no_book = nullptr;  // why the source holds no book; null when it did
};

// Splits KJV.GBF (`current` the King James) or WEB.GBF (any other edition) of the
// current folder into kjv.dir/N.kjv or web.dir/N.web: the n-th piece holding
// "<SB" starts book n, pieces before the first one are dropped. Prints the
// heading and a "making" line per book, makes the folder (an existing one is
// fine). Each book file is written under a temporary name and put in place
// only when it was written whole; one that fails keeps its old contents. A
// book file that a reader has open stays whole for it: it is replaced by a
// new file, never emptied and rewritten (a program that calls
// remove_unfinished_on_signals first has the file being written removed by
// SIGINT, SIGTERM and SIGHUP before they end it). Its status is 0 when
// every book file was written, 1 when the source could not be opened or
// read, holds no book, or a book file could not be created or written (each
// returned, for the caller to report; the split goes on with the later
// books). Prints nothing on stderr.
SplitResult split_source(Translation current);

}  // namespace lectoran
