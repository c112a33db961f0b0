// Whether the text of a verse entry is text at all: valid UTF-8 without
// control characters. A module read with the wrong compression or through a
// garbled index yields bytes that fail this. Pure: no libsword, no I/O.
#pragma once

#include <cstddef>
#include <string_view>

namespace lectoran::import {

// Null when `text` is valid UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF) holding no control character other than tab, line feed and
// carriage return (C0 controls, DEL and the C1 controls U+0080 to U+009F all
// count); else what is wrong, "not valid UTF-8" or "a control character",
// with `at` set to the offset of the first bad byte.
const char* text_fault(std::string_view text, size_t& at);

}  // namespace lectoran::import
