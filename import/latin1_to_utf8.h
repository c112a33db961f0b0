// Re-encoding of Latin-1 module text as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lectoran::import {

// Replaces `out` with `latin1` re-encoded as UTF-8 (every byte is one character).
void latin1_to_utf8(std::string_view latin1, std::string& out);

}  // namespace lectoran::import
