// Text on a terminal: control bytes in a book file are shown, not obeyed, so
// a line cannot retitle the terminal or colour what follows it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lectoran {

// True when `stream` is a terminal, where control bytes are to be shown.
bool shows_controls(FILE* stream);

// Writes `text` to `out`. With `visible`, every control goes out in the
// form less shows it: a C0 control other than a tab or a newline, and DEL,
// in caret notation (ESC as "^[", BEL as "^G", DEL as "^?"); a C1 control as
// its code: a byte of 0x80 to 0x9F that is part of no UTF-8 character as
// "<9B>" (an 8-bit terminal takes it for CSI), the character U+009B encoded
// in UTF-8 as "<U+009B>" (a UTF-8 terminal does). The bytes of any other
// UTF-8 character stay as they are, even those of 0x80 to 0x9F inside it:
// they are the text. Without `visible`, every byte goes out as it is.
void write_text(FILE* out, std::string_view text, bool visible);

// Appends `text` to `out`, shown as write_text shows it.
void append_text(std::string& out, std::string_view text, bool visible);

}  // namespace lectoran
