#include "scripture/visible_controls.h"

#include <unistd.h>

namespace lectoran {

namespace {

inline bool is_shown_control(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

// Hands `text` to `put` in runs: the bytes between control bytes as they
// are, each control byte as its two-character caret form.
template <typename Put>
void show_controls(std::string_view text, Put put) {
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!is_shown_control(c)) continue;
        put(run, static_cast<size_t>(p - run));
        const char caret[2] = {'^', c == 0x7f ? '?' : static_cast<char>(c + 0x40)};
        put(caret, sizeof caret);
        run = p + 1;
    }
    put(run, static_cast<size_t>(end - run));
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
