#include "scripture/visible_controls.h"

#include <unistd.h>
#include <utf8proc.h>

namespace lectoran {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence at `p` (a byte of 0x80 or
// above), or 0 when none begins there.
inline size_t utf8_length(const unsigned char* p, const unsigned char* end) {
    utf8proc_int32_t code;
    const utf8proc_ssize_t n = utf8proc_iterate(p, end - p < 4 ? end - p : 4, &code);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Hands `text` to `put` in runs: the bytes between controls as they are, and
// each control in the form less shows it: a C0 control or DEL in caret
// notation ("^[", "^?"), a C1 control as its code in angle brackets: "<9B>"
// for a byte of 0x80 to 0x9F that is part of no UTF-8 character (what an
// 8-bit terminal obeys), "<U+009B>" for the character U+0080 to U+009F
// encoded in UTF-8 (what a UTF-8 terminal obeys). Every other UTF-8
// character, and every other byte, passes as it is.
template <typename Put>
void show_controls(std::string_view text, Put put) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    const unsigned char* run = p;
    auto show = [&](const char* form, size_t n, size_t length) {
        put(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        put(form, n);
        p += length;
        run = p;
    };
    while (p < end) {
        const unsigned char c = *p;
        if ((c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n') {
            ++p;
        } else if (c < 0x80) {
            const char caret[2] = {'^', c == 0x7f ? '?' : static_cast<char>(c + 0x40)};
            show(caret, sizeof caret, 1);
        } else if (const size_t length = utf8_length(p, end)) {
            if (c == 0xC2 && p[1] < 0xA0) {
                const char code[8] = {
                    '<', 'U', '+', '0', '0', hex_digits[p[1] >> 4], hex_digits[p[1] & 15], '>'};
                show(code, sizeof code, 2);
            } else {
                p += length;
            }
        } else if (c < 0xA0) {
            const char code[4] = {'<', hex_digits[c >> 4], hex_digits[c & 15], '>'};
            show(code, sizeof code, 1);
        } else {
            ++p;
        }
    }
    put(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
}

}  // namespace

bool shows_controls(FILE* stream) {
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

void write_text(FILE* out, std::string_view text, bool visible) {
    if (!visible) {
        std::fwrite(text.data(), 1, text.size(), out);
        return;
    }
    show_controls(text, [out](const char* data, size_t n) { std::fwrite(data, 1, n, out); });
}

void append_text(std::string& out, std::string_view text, bool visible) {
    if (!visible) {
        out.append(text);
        return;
    }
    show_controls(text, [&out](const char* data, size_t n) { out.append(data, n); });
}

}  // namespace lectoran
