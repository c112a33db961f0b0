#include "front/line_input.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef LECTORAN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "scripture/diagnostics.h"

namespace lectoran {

namespace {

// Lines are kept up to this length; the rest of a longer line, up to its
// newline, is read and dropped, so that input without line ends (standard
// input from /dev/zero, say) cannot exhaust memory.
constexpr size_t max_line_length = 16 << 20;

// Reads up to and including the next newline and drops the line end: the
// newline and a carriage return right before it.
bool read_plain(std::string& line) {
    line.clear();
    errno = 0;
    bool read_any = false;
    bool cut = false;
    int c;
    while ((c = getc_unlocked(stdin)) != EOF) {
        read_any = true;
        if (c == '\n') break;
        if (line.size() < max_line_length) {
            line.push_back(static_cast<char>(c));
        } else {
            cut = true;
        }
    }
    if (!read_any) {
        // The end of input ends the loop quietly; a failed read (standard
        // input is a directory, say) is said.
        if (std::ferror(stdin)) {
            report_error("cannot read standard input: %s", std::strerror(error_or_eio(errno)));
        }
        return false;
    }
    if (c == '\n' && !cut && !line.empty() && line.back() == '\r') line.pop_back();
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
    flush_stdout();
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
    flush_stdout();
    return read_plain(line);
}

}  // namespace lectoran
