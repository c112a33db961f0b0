// The three standard descriptors at start: one the caller was started with
// closed is opened on /dev/null, so that no file the program opens later
// takes its number and gets the messages or the output meant for it.
#pragma once

namespace lectoran {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing). Call it first thing in main, before any
// file is opened. False when one was closed and could not be opened.
bool open_closed_standard_streams();

}  // namespace lectoran
