// Reporting what scripture/ returns or tells of a book file, a map, a split
// or a search index that went wrong, once, in the reader's words.
#pragma once

#include <string>

#include "scripture/file_status.h"
#include "scripture/parallel_state.h"

namespace lectoran {

struct ReadingState;
struct SearchResult;
struct SplitResult;

// Reports a failed `status` on stderr: "cannot open PATH: REASON" (with the
// hint about LECTORAN_TEXTS the first time its folder is missing) or
// "cannot read PATH: REASON". Nothing for a status that went well.
void report_book_file(ReadingState& state, const FileStatus& status);

// Reports, in one stderr line, the book files a search could not read: as
// report_book_file for one, "cannot open PATH and N more book files: REASON"
// for more.
void report_unreadable(ReadingState& state, const SearchResult& result);

// Reports what a split could not do, when it is met: "cannot
// make|create|write|open|read PATH: REASON".
void report_split_failure(const FileStatus& failure);

// Reports what the parallel printer could not read, when it is met: "no
// EDITION text: cannot open|read PATH: REASON" for a book file, "cannot read
// PATH: REASON" for a versification map. The reading state's sink.
void report_parallel_failure(const ParallelFailure& failure);

// Reports why the edition's search index is not used, when a search first
// meets it: "cannot use the search index PATH: WHY; searching without it",
// then " (rebuild it with: NAME --make-index)" where making it again would
// mend that. The reading state's sink.
void report_index_trouble(const std::string& index_path, const std::string& why,
                          bool remaking_mends);

// Reports, when the split is over, "no book in SOURCE: WHY" when the source
// made none.
void report_split(const SplitResult& result);

}  // namespace lectoran
