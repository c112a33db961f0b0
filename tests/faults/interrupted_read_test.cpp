// Ctrl-C at a terminal ends a request whose book file is a FIFO whose writer
// has stalled: the reader waits for more text in a wait that the signal
// ends, and the prompt follows, ready for the next request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_program.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::TempDir;

// The reader on a terminal, and all it has written there.
struct Session {
    pid_t pid = -1;
    int master = -1;
    std::string screen;
    bool ended = false;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // A reader still running when the test gives up is killed.
    ~Session() {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }

    // Takes what the reader has written, waiting up to `ms` for some.
    void take(int ms) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, ms) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) screen.append(buffer, static_cast<size_t>(n));
    }

    // Waits until the screen holds `text` after `from`; false when it does
    // not come in a minute (the reader is stuck).
    bool wait_for(const std::string& text, size_t from) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (screen.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            take(50);
        }
        return true;
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
};

// True when the reader has `path` open and waits in a system call for it
// (reads it, or waits for input), or has it open when /proc does not tell
// what it waits in.
bool waits_on(pid_t pid, const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(pid);
    long open_as = -1;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", error)) {
        std::error_code unread;
        if (fs::read_symlink(fd.path(), unread) == path) open_as = std::stol(fd.path().filename());
    }
    if (open_as < 0) return false;
    std::ifstream syscall(proc + "/syscall");
    long number = -1;
    std::string first;
    if (!(syscall >> number)) return true;
    if (number == SYS_ppoll) return true;
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_read && syscall >> first && std::stol(first, nullptr, 16) == open_as;
}

TEST(InterruptedRead, CtrlCEndsAWaitOnAStalledFifo) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    // Exodus is a FIFO whose writer gives the first lines and then stalls.
    const std::string fifo = fs::canonical(dir.path).string() + "/kjv.dir/2.kjv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } close_writer{writer};
    const std::string first = "<SB>Exodus\n<SC1>\n<SV1>The first part.\n";
    ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

    Session s;
    s.pid = ::forkpty(&s.master, nullptr, nullptr, nullptr);
    ASSERT_GE(s.pid, 0);
    if (s.pid == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(125);
        ::unsetenv("LECTORAN_TEXTS");
        ::unsetenv("LECTORAN_HISTORY");
        ::setenv("TERM", "dumb", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        const std::string reader = testing::reader_binary();
        ::execl(reader.c_str(), "pikrel", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(s.wait_for("Pikrel> ", 0)) << s.screen;
    size_t from = s.screen.size();
    s.type("exo\r");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waits_on(s.pid, fifo)) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up)
            << "the reader never waited on the FIFO";
        s.take(10);
    }
    ::kill(s.pid, SIGINT);
    ASSERT_TRUE(s.wait_for("Pikrel> ", from + 1)) << "no prompt after Ctrl-C:\n" << s.screen;
    const size_t interrupted = s.screen.size();

    // The next request is answered as ever, and the session ends as usual.
    from = s.screen.size();
    s.type("gen 1 1\r");
    EXPECT_TRUE(s.wait_for("Looking for Genesis \r\n1:1     | In the beginning.\r\n", from))
        << s.screen;
    s.type("*quit\r");
    ASSERT_TRUE(s.wait_for("Goodbye", from)) << s.screen;
    int status = -1;
    ::waitpid(s.pid, &status, 0);
    s.ended = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nothing of Exodus past where it stalled was waited for: the writer
    // still holds what it never wrote, and the reader took the first part.
    int unread = -1;
    ASSERT_EQ(::ioctl(writer, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);
    EXPECT_NE(s.screen.find("Looking for Exodus", 0), std::string::npos);
    EXPECT_LT(s.screen.find("Looking for Exodus", 0), interrupted);
}

}  // namespace
}  // namespace lectoran
