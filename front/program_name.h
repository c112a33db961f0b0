// The name the program was invoked by: its first argument, unchanged, as the
// C library keeps it from the start (no variable of ours to set).
#pragma once

namespace lectoran {

// The name the program was invoked by, as given ("snowler" when it was
// started without one); printed by the screens and picking the edition.
const char* program_name();

// The last path component of program_name(), for messages on stderr.
const char* program_short_name();

}  // namespace lectoran
