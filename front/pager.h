// A pager for a long one-shot answer at a terminal, as git and man have:
// standard output goes into $LECTORAN_PAGER, else $PAGER, else "less -FRX"
// (which quits at once when the answer fits the screen) where less is found.
// An empty setting or "cat" means none; a pipe or a file never gets one.
#pragma once

#include "scripture/screen_fit.h"

namespace lectoran {

// The pager command for these settings (`lectoran_pager` and `pager` are
// the variables' values, null when unset; `has_less`: less is on the PATH),
// or "" for none.
const char* pager_command(const char* lectoran_pager, const char* pager, bool has_less);

// When standard output is a terminal whose size is known and a pager is
// wanted, starts it and sends standard output into it: `screen` keeps the
// terminal (for its width and for showing control characters) and the
// pager's process. Returns false, changing nothing, otherwise, when the
// pager cannot be started, or when standard output has failed already.
bool start_pager(ScreenFit& screen);

// After the answer: flushes standard output and ends it as finish_stdout
// does, except that into a pager no write fails but for the pager having
// been quit before the end (standard output's reader gone), which is no
// error; then closes the pipe and waits for the pager to end. Returns the
// exit status.
int finish_paged(ScreenFit& screen, int status, int lost_status = 1);

}  // namespace lectoran
