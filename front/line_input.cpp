#include "front/line_input.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef LECTORAN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "front/completion.h"
#include "front/diagnostics.h"
#include "scripture/interrupt.h"

namespace lectoran {

namespace {

// Lines are kept up to this length; the rest of a longer line, up to its
// newline, is read and dropped, so that input without line ends (standard
// input from /dev/zero, say) cannot exhaust memory.
constexpr size_t max_line_length = 16 << 20;

// Appends `c` to `line`; false when memory for the longer line cannot be
// had.
bool append_held(std::string& line, char c) {
    try {
        line.push_back(c);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads up to and including the next newline and drops the line end: the
// newline and a carriage return right before it. A line too long for the
// memory there is is read to its end, said, and given as an empty line.
bool read_plain(std::string& line) {
    line.clear();
    errno = 0;
    bool read_any = false;
    bool cut = false;
    bool unheld = false;
    int c;
    while ((c = getc_unlocked(stdin)) != EOF) {
        read_any = true;
        if (c == '\n') break;
        if (line.size() < max_line_length && !unheld) {
            if (!append_held(line, static_cast<char>(c))) {
                unheld = true;
                std::string().swap(line);
            }
        } else {
            cut = true;
        }
    }
    if (unheld) {
        report_error("cannot hold an input line: %s", std::strerror(ENOMEM));
        return true;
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
// Reads one byte of standard input; false at its end or on an error. Waits
// in poll, which a signal always interrupts, so Ctrl-C is seen at once.
bool read_byte(unsigned char& byte) {
    for (;;) {
        if (interrupted()) return false;
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;
    }
}

// libedit's key reader: one character, decoded from UTF-8, or -1 (which ends
// the line) at the end of input and on Ctrl-C. Ctrl-C arrives as SIGINT, or
// as the byte 3 when the terminal passes it on. Bytes that begin no valid
// sequence are dropped.
int read_key(FILE*) {
    for (;;) {
        unsigned char byte;
        if (!read_byte(byte)) return -1;
        if (byte == 3) {
            request_interrupt();
            return -1;
        }
        if (byte < 0x80) return byte;
        int more = byte >= 0xF0 && byte < 0xF5 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 ? 1 : -1;
        if (more < 0 || byte >= 0xF5) continue;
        int code = byte & (0x3F >> more);
        bool valid = true;
        for (int i = 0; i < more && valid; ++i) {
            if (!read_byte(byte)) return -1;
            valid = (byte & 0xC0) == 0x80;
            code = code << 6 | (byte & 0x3F);
        }
        if (valid) return code;
    }
}

// The most lines a history file keeps: the last ones of the sessions.
constexpr int history_lines = 1000;

// The history file LECTORAN_HISTORY names, or null when it is unset or empty.
const char* history_file() {
    const char* name = std::getenv("LECTORAN_HISTORY");
    return name != nullptr && *name != '\0' ? name : nullptr;
}

// Reads the history file into the in-memory history, if one is named. A file
// that is not there yet is the first session's; one that cannot be read is
// said, and the session goes on without it.
void load_history() {
    stifle_history(history_lines);
    const char* name = history_file();
    if (name == nullptr) return;
    const int error = read_history(name);
    if (error == EINVAL) {
        // libedit's answer for a file without its heading line.
        report_error("cannot read %s: not a history file", name);
    } else if (error != 0 && error != ENOENT) {
        report_error("cannot read %s: %s", name, std::strerror(error_or_eio(error)));
    }
}

// True when both ends are a terminal: then lines are read with libedit.
bool use_line_editing() {
    static const bool edited = [] {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
        // libedit turns keys into a line in the locale's character set, and
        // in a locale that is not UTF-8 (such as the default "C") it would
        // drop every byte outside ASCII: keys are read as UTF-8 then, so
        // that what is typed reaches the reader byte for byte.
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
        rl_catch_signals = 0;
        rl_getc_function = read_key;
        rl_attempted_completion_function = complete_line;
        catch_interrupts();
        load_history();
        return true;
    }();
    return edited;
}

// Prints the prompt's leading newlines; libedit draws the rest.
const char* start_prompt(const char* prompt) {
    while (*prompt == '\n') {
        std::fputc('\n', stdout);
        ++prompt;
    }
    flush_stdout();
    return prompt;
}

// Reads one line with editing and history (kept in memory, and saved by
// save_history when a history file is named).
// Ctrl-C drops the line typed so far and prompts again.
bool read_edited(const char* prompt, std::string& line) {
    for (;;) {
        take_interrupt();
        const char* drawn = start_prompt(prompt);
        if (flush_stdout() != 0) return false;
        char* text = readline(drawn);
        if (take_interrupt()) {
            std::free(text);
            std::fputc('\n', stdout);
            continue;
        }
        if (text == nullptr) return false;
        line = text;
        if (*text) add_history(text);
        std::free(text);
        return true;
    }
}
#endif

}  // namespace

void save_history() {
#ifdef LECTORAN_HAVE_LIBEDIT
    const char* name = history_file();
    if (name == nullptr || !use_line_editing()) return;
    // The whole history is written back: what was read, the lines of this
    // session after it, the last history_lines of them. (libedit's own
    // truncation of a file drops the file's heading, after which it cannot
    // read the file again.)
    errno = 0;
    const int error = write_history(name);
    if (error != 0) report_error("cannot write %s: %s", name, std::strerror(error_or_eio(error)));
#endif
}

bool read_line(const char* prompt, std::string& line) {
#ifdef LECTORAN_HAVE_LIBEDIT
    if (use_line_editing()) return read_edited(prompt, line);
#endif
    std::fputs(prompt, stdout);
    if (flush_stdout() != 0) return false;
    return read_plain(line);
}

}  // namespace lectoran
