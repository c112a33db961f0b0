#include "front/book_errors.h"

#include <cstring>

#include "scripture/diagnostics.h"
#include "scripture/texts_hint.h"

namespace lectoran {

void report_book_file(const FileStatus& status) {
    if (status.ok()) return;
    const bool open = std::strcmp(status.failed, "open") == 0;
    report_error("cannot %s %s: %s%s", status.failed, status.path.c_str(),
                 std::strerror(status.error), open ? texts_hint() : "");
}

}  // namespace lectoran
