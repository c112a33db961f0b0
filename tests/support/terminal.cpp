/*
 * Forks a child on a new pseudo-terminal, prepares its terminal mode, input, folder and
 * environment, then executes the program. The parent meanwhile collects what arrives at the master
 * end until the terminal closes or the deadline passes, and then reaps the child to get its
 * status.
 */
#include "support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace lectoran::testing {

RunResult run_on_terminal(const RunOptions& o) {
    std::vector<std::string> argv_text = {o.argv0};
    argv_text.insert(argv_text.end(), o.args.begin(), o.args.end());
    // These pointers lead into the strings of argv_text, which must not grow or change from here
    // until execv.
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string program = o.program.empty() ? reader_binary() : o.program;

    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        // Without raw mode the terminal would turn each "\n" written into "\r\n". It is set before
        // execv, so it already holds for the first byte.
        termios mode;
        if (::tcgetattr(STDOUT_FILENO, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
        }
        // Opened before the chdir, so a relative path counts from the test's own folder.
        if (!o.stdin_path.empty()) {
            int fd = ::open(o.stdin_path.c_str(), O_RDONLY);
            if (fd < 0) ::_exit(125);
            ::dup2(fd, STDIN_FILENO);
            ::close(fd);
        }
        if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) ::_exit(126);
        ::signal(SIGPIPE, SIG_DFL);
        // Removal comes first, so a variable named in both lists ends up set.
        for (const auto& name : o.unset_env)
            ::unsetenv(name.c_str());
        for (const auto& [name, value] : o.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    // One deadline covers the whole run; output does not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
    char chunk[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd p{master, POLLIN, 0};
        // `left` is tested first because a negative timeout would make poll wait without limit.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
            ::kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) break;  // EIO once the child has closed the terminal
        result.out.append(chunk, static_cast<size_t>(got));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed at the deadline by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace lectoran::testing
