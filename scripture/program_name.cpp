/*
 * The short name is a pointer into program_name's own text, found afresh each call.
 */
#include "scripture/program_name.h"

#include <cstring>

namespace lectoran {

const char* program_name = "snowler";

const char* program_short_name() {
    const char* slash = std::strrchr(program_name, '/');
    return slash ? slash + 1 : program_name;
}

}  // namespace lectoran
