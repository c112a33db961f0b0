// One-line messages on stderr, in the form "name: what failed: why", and the
// state of standard output, which decides the exit status.
#pragma once

#include "scripture/file_status.h"

namespace lectoran {

// Flushes stdout (so the message lands after what was already printed), then
// prints the program's short name, ": " and the formatted text, and a newline.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes stdout; returns 0, or the errno of the first write error on it
// seen by any flush made here (that error stays on record).
int flush_stdout();

// Flushes stdout and reports a write error on it; returns `status`, or
// `lost_status` when stdout could not be written. Every path that ends the
// program goes here.
int finish_stdout(int status, int lost_status = 1);

}  // namespace lectoran
