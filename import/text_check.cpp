/*
 * Decodes the bytes one UTF-8 sequence at a time and stops at the first that is malformed or a
 * forbidden control character.
 */
#include "import/text_check.h"

namespace lectoran::import {

namespace {

constexpr const char* not_utf8 = "not valid UTF-8";
constexpr const char* control = "a control character";

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

const char* text_fault(std::string_view text, size_t& at) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Set before the checks, so a fault found in a later byte is still reported at the start
        // of its sequence.
        at = i;
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return control;
            ++i;
            continue;
        }
        size_t length;
        unsigned long cp;
        // C0 and C1 could only begin overlong forms, so two-byte sequences need no range check
        // later.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return not_utf8;  // a stray continuation byte, an overlong lead, or past U+10FFFF
        }
        // Keeps the loop below from reading past the end of a cut-off sequence.
        if (n - i < length) return not_utf8;
        for (size_t k = 1; k < length; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if (!is_continuation(d)) return not_utf8;
            cp = (cp << 6) | (d & 0x3F);
        }
        // E0 80 AF gives 0x2F, overlong; ED A0 80 gives 0xD800, a surrogate.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return not_utf8;
        // C2 85 is well-formed but gives U+0085, a C1 control.
        if (cp >= 0x80 && cp <= 0x9F) return control;
        i += length;
    }
    return nullptr;
}

}  // namespace lectoran::import
