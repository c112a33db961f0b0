#include "front/program_name.h"

#include <errno.h>

namespace lectoran {

namespace {

// A process started with no arguments at all has an empty name.
const char* or_default(const char* name) {
    return name != nullptr && *name != '\0' ? name : "snowler";
}

}  // namespace

const char* program_name() {
    return or_default(program_invocation_name);
}

const char* program_short_name() {
    return or_default(program_invocation_short_name);
}

}  // namespace lectoran
