/*
 * Turns failure records from the scripture code into single report_error lines. A FileStatus
 * supplies the verb, the path and the error number, which strerror puts into words. Book files and
 * unreadable search results share hint_for, and so share the hint state kept in ReadingState;
 * split and parallel failures are reported without a hint.
 */
#include "front/book_errors.h"

#include <cstring>
#include <string>

#include "front/diagnostics.h"
#include "front/program_name.h"
#include "scripture/reading_state.h"
#include "scripture/search.h"
#include "scripture/splitter.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The hint about LECTORAN_TEXTS for a file that could not be opened.
std::string hint_for(ReadingState& state, const FileStatus& status) {
    // Compares the verb's text, not its pointer. A failed "read" yields an empty string, which
    // adds nothing to the message.
    if (std::strcmp(status.failed, "open") != 0) return "";
    return texts_hint(state.edition, state.texts_hint_given);
}

}  // namespace

void report_book_file(ReadingState& state, const FileStatus& status) {
    if (status.ok()) return;
    report_error("cannot %s %s: %s%s", status.failed, status.path.c_str(),
                 std::strerror(status.error), hint_for(state, status).c_str());
}

void report_split_failure(const FileStatus& failure) {
    report_error("cannot %s %s: %s", failure.failed, failure.path.c_str(),
                 std::strerror(failure.error));
}

void report_parallel_failure(const ParallelFailure& failure) {
    const FileStatus& file = failure.file;
    // An explanation given by the caller wins over the error number, which is consulted only when
    // `why` is null.
    const char* why = failure.why != nullptr ? failure.why : std::strerror(file.error);
    if (failure.map) {
        report_error("cannot %s %s: %s", file.failed, file.path.c_str(), why);
    } else {
        report_error("no %s text: cannot %s %s: %s", edition_adjective(failure.edition),
                     file.failed, file.path.c_str(), why);
    }
}

void report_index_trouble(const std::string& index_path, const std::string& why,
                          bool remaking_mends) {
    // Suggesting --make-index is left out where a new index would meet the same trouble.
    if (!remaking_mends) {
        report_error("cannot use the search index %s: %s; searching without it", index_path.c_str(),
                     why.c_str());
        return;
    }
    report_error(
        "cannot use the search index %s: %s; searching without it (rebuild it with: %s "
        "--make-index)",
        index_path.c_str(), why.c_str(), program_name());
}

void report_split(const SplitResult& result) {
    // A null `no_book` means there is nothing to report.
    if (result.no_book != nullptr)
        report_error("no book in %s: %s", result.source.c_str(), result.no_book);
}

void report_unreadable(ReadingState& state, const SearchResult& result) {
    if (result.unreadable_count == 1) {
        report_book_file(state, result.unreadable);
    } else if (result.unreadable_count > 1) {
        // Only the first file is named, and the reason and hint are for it alone; the count
        // excludes it, so three unreadable files read as "PATH and 2 more book files". A count of
        // zero prints nothing.
        const FileStatus& first = result.unreadable;
        report_error("cannot %s %s and %d more book files: %s%s", first.failed, first.path.c_str(),
                     result.unreadable_count - 1, std::strerror(first.error),
                     hint_for(state, first).c_str());
    }
}

}  // namespace lectoran
