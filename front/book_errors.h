// Reporting what went wrong with a book file, once, in the reader's words.
#pragma once

#include "scripture/file_status.h"

namespace lectoran {

// Reports a failed `status` on stderr: "cannot open PATH: REASON" (with the
// hint about LECTORAN_TEXTS the first time its folder is missing) or
// "cannot read PATH: REASON". Nothing for a status that went well.
void report_book_file(const FileStatus& status);

}  // namespace lectoran
