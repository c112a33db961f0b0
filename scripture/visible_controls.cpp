#include "scripture/visible_controls.h"

#include <unistd.h>

namespace lectoran {

namespace {

inline bool is_shown_control(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f;
}

}  // namespace

bool shows_controls(FILE* stream) {
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

void write_text(FILE* out, std::string_view text, bool visible) {
    const char* run = text.data();
    const char* const end = run + text.size();
    if (visible) {
        for (const char* p = run; p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (!is_shown_control(c)) continue;
            std::fwrite(run, 1, static_cast<size_t>(p - run), out);
            const char caret[2] = {'^', c == 0x7f ? '?' : static_cast<char>(c + 0x40)};
            std::fwrite(caret, 1, sizeof caret, out);
            run = p + 1;
        }
    }
    std::fwrite(run, 1, static_cast<size_t>(end - run), out);
}

}  // namespace lectoran
