// The standard descriptors at start: each one closed is opened on /dev/null
// (0 for reading, 1 and 2 for writing), one left open stays as it was, and a
// file opened afterwards never takes one of their numbers.
#include "scripture/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/run_program.h"

namespace lectoran {
namespace {

// What became of descriptors 0 to 2, and the number a file opened after got:
// per descriptor 'n' (/dev/null, opened for reading) 'w' (/dev/null, for
// writing), 'k' (the file it was before, kept), '?' (anything else), then
// "past" when the new file's number is past 2, else the number.
std::string after_start(const std::string& closed, const std::string& file) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    // The report goes past the standard numbers, so closing them leaves it.
    int out = fcntl(report[1], F_DUPFD, 10);
    close(report[1]);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        struct stat before[3];
        for (int fd = 0; fd <= 2; ++fd)
            fstat(fd, &before[fd]);
        for (char c : closed)
            close(c - '0');
        std::string text;
        text += open_closed_standard_streams() ? "" : "failed ";
        struct stat null;
        stat("/dev/null", &null);
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat st;
            int flags = fcntl(fd, F_GETFL);
            if (fstat(fd, &st) != 0 || flags == -1) {
                text += '?';
            } else if (closed.find(static_cast<char>('0' + fd)) == std::string::npos) {
                text +=
                    st.st_ino == before[fd].st_ino && st.st_dev == before[fd].st_dev ? 'k' : '?';
            } else if (st.st_rdev != null.st_rdev || !S_ISCHR(st.st_mode)) {
                text += '?';
            } else {
                int mode = flags & O_ACCMODE;
                text += mode == O_RDONLY ? 'n' : mode == O_WRONLY ? 'w' : '?';
            }
        }
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        text += fd > 2 ? " past" : " " + std::to_string(fd);
        ssize_t written = write(out, text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(out);
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
    testing::TempDir dir;
    struct Case {
        const char* closed;
        const char* expected;
    } cases[] = {
        {"", "kkk past"},   {"0", "nkk past"},  {"1", "kwk past"},   {"2", "kkw past"},
        {"02", "nkw past"}, {"12", "kww past"}, {"012", "nww past"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(after_start(c.closed, dir / "file"), c.expected) << "closed: " << c.closed;
}

}  // namespace
}  // namespace lectoran
