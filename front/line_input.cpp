#include "front/line_input.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#ifdef LECTORAN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace lectoran {

namespace {

// Reads up to and including the next newline, however long the line is, and
// drops the line end: the newline and a carriage return right before it.
bool read_plain(std::string& line) {
    static char* buffer = nullptr;
    static size_t capacity = 0;
    ssize_t length = ::getline(&buffer, &capacity, stdin);
    if (length < 0) return false;
    size_t n = static_cast<size_t>(length);
    if (n > 0 && buffer[n - 1] == '\n') {
        --n;
        if (n > 0 && buffer[n - 1] == '\r') --n;
    }
    line.assign(buffer, n);
    return true;
}

#ifdef LECTORAN_HAVE_LIBEDIT
// True when both ends are a terminal: then lines are read with libedit.
bool use_line_editing() {
    static const bool edited = [] {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
        // libedit decodes keys by the terminal's character set; in the
        // default "C" locale it would drop every byte outside ASCII.
        std::setlocale(LC_CTYPE, "");
        return true;
    }();
    return edited;
}

// Reads one line with editing and in-memory history (nothing is saved).
bool read_edited(const char* prompt, std::string& line) {
    // The prompt's leading newlines are printed here; libedit draws the rest.
    while (*prompt == '\n') {
        std::fputc('\n', stdout);
        ++prompt;
    }
    std::fflush(stdout);
    char* text = readline(prompt);
    if (text == nullptr) return false;
    line = text;
    if (*text) add_history(text);
    std::free(text);
    return true;
}
#endif

}  // namespace

bool read_line(const char* prompt, std::string& line) {
#ifdef LECTORAN_HAVE_LIBEDIT
    if (use_line_editing()) return read_edited(prompt, line);
#endif
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return read_plain(line);
}

}  // namespace lectoran
