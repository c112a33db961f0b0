/*
 * Prints one printf-style message to stderr as a line of its own.
 */
#include "scripture/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "scripture/program_name.h"

namespace lectoran {

void report_error(const char* format, ...) {
    // Output printed earlier must come before the message.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", program_short_name());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace lectoran
