// The reader's "%d" scan: optional leading white space, an optional sign and
// decimal digits. Values beyond the int range saturate to INT_MIN or INT_MAX.
#pragma once

namespace lectoran {

// Reads a decimal integer at the start of `text` into `value` and returns
// true; returns false and leaves `value` unchanged when no number is there.
// When `end` is given it receives the position after the number (or `text`).
bool scan_int(const char* text, int& value, const char** end = nullptr);

// True for the characters a "%d" scan skips: blank, \t, \n, \v, \f, \r.
inline bool is_scan_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace lectoran
