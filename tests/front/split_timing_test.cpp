// SPLIT with other processes about: splits run at once in one folder, a
// split ended by a signal, and one that meets the file size limit. Each test
// waits for a state of the folder or for the processes to end, never for a
// time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::reader_binary;
using testing::run_program;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

const std::string web_heading = "breaking up World English Bible into Directory\n";

std::string making(int from, int to) {
    std::string lines;
    for (int n = from; n <= to; ++n)
        lines += "making >web.dir/" + std::to_string(n) + ".web\n";
    return lines;
}

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts `snowler SPLIT` in `cwd` with stdout and stderr on /dev/null and
// the ending signals at their defaults; returns its process id.
pid_t start_split(const std::string& cwd) {
    std::string program = reader_binary();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, SIG_DFL);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execl(program.c_str(), "snowler", "SPLIT", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// A source of `count` books of a few hundred bytes each, and the books.
std::string source_of(int count, std::vector<std::string>& books) {
    std::string source = "preface\n";
    for (int n = 1; n <= count; ++n) {
        books.push_back("<SB>book " + std::to_string(n) + "\n" +
                        std::string(static_cast<size_t>(50 + n * 7 % 400), 'a' + n % 26) + "\n");
        source += books.back();
    }
    return source;
}

// Splits run at once in one folder: each book file ends whole, and none of
// the splits leaves a file behind.
TEST(SplitsAtOnce, LeaveTheBooksAndNothingElse) {
    std::vector<std::string> books;
    const std::string source = source_of(80, books);
    TempDir dir;
    write_file(dir / "WEB.GBF", source);
    std::vector<std::string> expected = {"WEB.GBF", "web.dir"};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<pid_t> splits;
        for (int i = 0; i < 4; ++i)
            splits.push_back(start_split(dir.path));
        for (pid_t p : splits) {
            int status = 0;
            ASSERT_EQ(waitpid(p, &status, 0), p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(names_in(dir.path), expected);
        std::vector<std::string> names = names_in(dir / "web.dir");
        EXPECT_EQ(names.size(), books.size()) << "stray files";
        for (size_t n = 1; n <= books.size(); ++n)
            EXPECT_EQ(read_file(dir / ("web.dir/" + std::to_string(n) + ".web")), books[n - 1])
                << n;
    }
}

// Waits until `folder` holds a name beginning with `prefix`; false when the
// process `pid` ended first.
bool wait_for_name(const std::string& folder, const std::string& prefix, pid_t pid) {
    for (;;) {
        if (fs::exists(folder))
            for (const std::string& name : names_in(folder))
                if (name.compare(0, prefix.size(), prefix) == 0) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A split stopped by SIGINT, SIGTERM or SIGHUP while it writes a book (its
// source a FIFO that has given the book's first lines and no more) removes
// the book's temporary file and ends by the signal; the old book stays.
TEST(SplitStopped, BySignalLeavesNoTemporaryFile) {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        TempDir dir;
        fs::create_directory(dir / "web.dir");
        write_file(dir / "web.dir/1.web", "<SB>old\n");
        ASSERT_EQ(mkfifo((dir / "WEB.GBF").c_str(), 0644), 0);
        // Open for reading and writing, the FIFO neither blocks nor ends.
        int fifo = open((dir / "WEB.GBF").c_str(), O_RDWR);
        ASSERT_GE(fifo, 0);
        // More than the reader waits for before it cuts pieces (1999 bytes),
        // less than a pipe holds.
        std::string first = "<SB>new\n";
        for (int line = 0; line < 40; ++line)
            first += std::string(99, 'x') + "\n";
        ASSERT_EQ(write(fifo, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        pid_t split = start_split(dir.path);
        ASSERT_TRUE(wait_for_name(dir / "web.dir", ".1.web.tmp", split)) << "no book was begun";
        kill(split, s);
        int status = 0;
        ASSERT_EQ(waitpid(split, &status, 0), split);
        close(fifo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
        EXPECT_EQ(names_in(dir / "web.dir"), std::vector<std::string>{"1.web"});
        EXPECT_EQ(read_file(dir / "web.dir/1.web"), "<SB>old\n");
    }
}

// A book past the file size limit fails with "File too large" like a full
// disk, and the split goes on: every "making" line is printed, the status is
// 1, and the book keeps its old text.
TEST(SplitStopped, FileSizeLimitIsAnError) {
    TempDir dir;
    const std::string big = "<SB>two\n" + std::string(20000, 'x') + "\n";
    write_file(dir / "WEB.GBF", "<SB>one\n" + big + "<SB>three\n");
    fs::create_directory(dir / "web.dir");
    write_file(dir / "web.dir/2.web", "<SB>old two\n");
    RunOptions o;
    o.program = "/bin/sh";
    o.argv0 = "sh";
    o.args = {"-c", "ulimit -f 16 && exec \"$0\" SPLIT", reader_binary()};
    o.cwd = dir.path;
    RunResult r = run_program(o);
    EXPECT_EQ(r.out, web_heading + making(1, 3));
    EXPECT_EQ(r.err, "snowler: cannot write web.dir/2.web: File too large\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names_in(dir / "web.dir"), (std::vector<std::string>{"1.web", "2.web", "3.web"}));
    EXPECT_EQ(read_file(dir / "web.dir/2.web"), "<SB>old two\n");
    EXPECT_EQ(read_file(dir / "web.dir/3.web"), "<SB>three\n");
}

}  // namespace
}  // namespace lectoran
