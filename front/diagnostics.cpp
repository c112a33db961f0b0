/*
 * Remembers the first write error seen on stdout, so later flushes keep returning it and the exit
 * status can reflect it at the end.
 */
#include "front/diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "front/program_name.h"

namespace lectoran {

namespace {

int stdout_errno = 0;  // the first write error seen on stdout

}  // namespace

int flush_stdout() {
    // Cleared first, because ferror can report an earlier failed write while this fflush succeeds,
    // and a stale errno would then be recorded.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (stdout_errno == 0) stdout_errno = error_or_eio(errno);
    }
    return stdout_errno;
}

int finish_stdout(int status, int lost_status) {
    int error = flush_stdout();
    if (error != 0) {
        report_error("cannot write standard output: %s", std::strerror(error));
        return lost_status;
    }
    return status;
}

void report_error(const char* format, ...) {
    flush_stdout();
    std::fprintf(stderr, "%s: ", program_short_name());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace lectoran
