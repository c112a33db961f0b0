// The source splitter: breaks the single-file King James or World English
// source into the per-book files that the passage printer reads.
#pragma once

#include <string>
#include <string_view>

#include "scripture/file_status.h"
#include "scripture/translation.h"

namespace lectoran {

// Position of the first `marker` in `piece` ignoring ASCII case, or -1. Only
// the positions 0 up to, not including, length(piece) - length(marker) are
// tried, so a marker that ends exactly at the end of the piece is not seen,
// and nothing past the end of the piece is ever read.
int find_marker(std::string_view piece, std::string_view marker);

// Is told each thing a split could not make, create, open, write or read,
// when it is met, and reports it: between the "making" lines, as it happens
// (the split goes on past a book that failed).
using SplitFailureSink = void (*)(const FileStatus& failure);

// What a split did: its exit status, and why the source made no book when it
// made none.
struct SplitResult {
    int status = 0;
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
// handed to `tell` when met; the split goes on with the later books). Prints
// nothing on stderr.
SplitResult split_source(Translation current, SplitFailureSink tell);

}  // namespace lectoran
