// The name the program was invoked by, unchanged; printed by the screens.
#pragma once

namespace lectoran {

extern const char* program_name;

// The last path component of program_name, for messages on stderr.
const char* program_short_name();

}  // namespace lectoran
