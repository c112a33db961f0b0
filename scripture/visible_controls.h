// Text on a terminal: control bytes in a book file are shown, not obeyed, so
// a line cannot retitle the terminal or colour what follows it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lectoran {

// True when `stream` is a terminal, where control bytes are to be shown.
bool shows_controls(FILE* stream);

// Writes `text` to `out`. With `visible`, every C0 control byte other than a
// tab or a newline, and DEL, goes out in caret notation as less shows it
// (ESC as "^[", BEL as "^G", DEL as "^?"); without, the bytes go out as they
// are.
void write_text(FILE* out, std::string_view text, bool visible);

// Appends `text` to `out`, shown as write_text shows it.
void append_text(std::string& out, std::string_view text, bool visible);

}  // namespace lectoran
