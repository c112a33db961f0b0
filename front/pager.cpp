#include "front/pager.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/diagnostics.h"

namespace lectoran {

namespace {

constexpr char default_pager[] = "less -FRX";

// True when an executable `name` is in one of the PATH's folders.
bool on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folder;
    for (const char* p = path;; ++p) {
        if (*p == ':' || *p == '\0') {
            const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + name;
            if (::access(file.c_str(), X_OK) == 0) return true;
            folder.clear();
            if (*p == '\0') return false;
        } else {
            folder.push_back(*p);
        }
    }
}

// True when `fd` is a terminal whose rows and columns are known.
bool sized_terminal(int fd) {
    winsize size{};
    return ::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
           size.ws_col > 0;
}

}  // namespace

const char* pager_command(const char* lectoran_pager, const char* pager, bool has_less) {
    const char* command = lectoran_pager != nullptr ? lectoran_pager
                          : pager != nullptr        ? pager
                          : has_less                ? default_pager
                                                    : "";
    if (std::strcmp(command, "cat") == 0) return "";
    return command;
}

bool start_pager(ScreenFit& screen) {
    if (screen.terminal_fd != STDOUT_FILENO || !sized_terminal(STDOUT_FILENO)) return false;
    const char* command =
        pager_command(std::getenv("LECTORAN_PAGER"), std::getenv("PAGER"), on_path("less"));
    if (*command == '\0') return false;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // The terminal, kept for the window's width.
    const int terminal = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (terminal < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    // What failed before is the terminal's, told without a pager.
    const pid_t pid = flush_stdout() != 0 ? -1 : ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(terminal);
        return false;
    }
    if (pid == 0) {
        ::dup2(ends[0], STDIN_FILENO);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    // A pager quit before the end shows as a write that fails (EPIPE), not
    // as a signal; Ctrl-C is the pager's to take (less stops a search), and
    // the answer goes on until the pager is quit.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    screen.terminal_fd = terminal;
    screen.pager = pid;
    return true;
}

int finish_paged(ScreenFit& screen, int status, int lost_status) {
    if (screen.pager < 0) return finish_stdout(status, lost_status);
    // Standard output was sound when the pager started, so a write that
    // failed since went into the pager's pipe: the pager was quit before the
    // end. Its EPIPE may be gone by now (a write of the C library's that
    // fails leaves the stream only its error flag, and this flush then
    // tells EIO), so no failure here is told.
    flush_stdout();
    // The end of the answer: the pager reads to it, and is waited for.
    ::close(STDOUT_FILENO);
    int ended;
    while (::waitpid(screen.pager, &ended, 0) < 0 && errno == EINTR) {
    }
    screen.pager = -1;
    return status;
}

}  // namespace lectoran
