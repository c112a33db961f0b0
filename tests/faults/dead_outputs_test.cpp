// Outputs that die while the reader writes to them: standard output on a full
// device or a pipe whose reader has gone, and a ">" file that is a pipe whose
// reader exits. A dead standard output ends the session at once (or, with
// SIGPIPE at its usual effect, the signal does, silently, as for any program
// in a pipeline); a dead ">" file is said once and closed, and the session
// goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// ---- Standard output, with input that never ends ----

struct Pipeline {
    const char* name;
    std::string script;  // run by bash in a folder with the fixture and ./pikrel
    std::string out;
    std::string err;
};

class EndlessInput : public ::testing::TestWithParam<Pipeline> {};

// Each pipeline feeds the reader lines for ever; it must end by itself (the
// timeout only keeps a failing reader from running on).
TEST_P(EndlessInput, EndsWhenStandardOutputDies) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    std::filesystem::create_symlink(testing::reader_binary(), dir / "pikrel");
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", GetParam().script};
    o.cwd = dir.path;
    o.env.emplace_back("LC_ALL", "C");
    RunResult r = run_program(o);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(r.status, 0);
}

const std::string run_reader = "timeout -s KILL 20 ./pikrel";

INSTANTIATE_TEST_SUITE_P(
    Faults, EndlessInput,
    ::testing::Values(
        Pipeline{"full_device", "yes 'gen 1 1' | " + run_reader + " > /dev/full; echo $?", "1\n",
                 "pikrel: cannot write standard output: No space left on device\n"},
        Pipeline{"pipe_with_sigpipe_ignored",
                 "trap '' PIPE; yes gen 2>/dev/null | " + run_reader +
                     " | head -1 >/dev/null; echo ${PIPESTATUS[1]}",
                 "1\n", "pikrel: cannot write standard output: Broken pipe\n"},
        // The usual case: the signal ends the reader, and nothing is said.
        Pipeline{"pipe", "yes gen | " + run_reader + " | head -1 >/dev/null; echo ${PIPESTATUS[1]}",
                 "141\n", ""}),
    [](const ::testing::TestParamInfo<Pipeline>& info) { return std::string(info.param.name); });

// ---- Standard output a pipe whose reader has already gone ----

struct Ended {
    int status = -1;  // exit status, or 128 + signal number
    std::string err;
};

// Runs the reader, standard input /dev/null, with standard output a pipe
// whose reading end is closed before it starts.
Ended run_into_closed_pipe(const TempDir& dir, const std::vector<std::string>& args,
                           bool ignore_sigpipe) {
    std::vector<std::string> argv_text = {"pikrel"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string program = testing::reader_binary();
    const std::string err_path = dir / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(125);
        ::close(ends[0]);
        ::dup2(ends[1], 1);
        int in = ::open("/dev/null", O_RDONLY);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || ::chdir(dir.path.c_str()) != 0) ::_exit(125);
        ::dup2(in, 0);
        ::dup2(err, 2);
        ::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        ::unsetenv("LECTORAN_TEXTS");
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    Ended ended;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ended.err = read_file(err_path);
    return ended;
}

TEST(ClosedPipe, SigpipeEndsTheReaderSilently) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    for (const auto& args :
         {std::vector<std::string>{"gen", "1", "1"}, std::vector<std::string>{}}) {
        Ended e = run_into_closed_pipe(dir, args, false);
        EXPECT_EQ(e.status, 128 + SIGPIPE) << args.size();
        EXPECT_EQ(e.err, "") << args.size();
    }
}

TEST(ClosedPipe, IgnoredSigpipeIsAWriteErrorLikeAnyOther) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    for (const auto& args :
         {std::vector<std::string>{"gen", "1", "1"}, std::vector<std::string>{}}) {
        Ended e = run_into_closed_pipe(dir, args, true);
        EXPECT_EQ(e.status, 1) << args.size();
        EXPECT_EQ(e.err, "pikrel: cannot write standard output: Broken pipe\n") << args.size();
    }
}

// ---- A ">" file that is a pipe whose reader exits ----

struct Copied {
    const char* name;
    std::string line;    // typed again and again after ">f"
    std::string answer;  // what it prints
};

class FifoOutputFile : public ::testing::TestWithParam<Copied> {};

// The reader of the FIFO takes 10 bytes and goes. The copies are far more
// than a pipe holds, so a write waits until it has gone and then fails:
// said once, the file closed, the session goes on, every screen line shown.
TEST_P(FifoOutputFile, WhoseReaderExitsIsSaidOnceAndTheSessionGoesOn) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    const std::string fifo = dir / "f";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        if (fd < 0) return;
        char first[10];
        size_t got = 0;
        while (got < sizeof first) {
            ssize_t n = ::read(fd, first + got, sizeof first - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ::close(fd);
    });
    constexpr int times = 5000;
    std::string input = ">f\n";
    std::string want = help_screen() + prompt;
    for (int i = 0; i < times; ++i) {
        input += GetParam().line + "\n";
        want += prompt + GetParam().answer;
    }
    input += "*quit\n";
    want += prompt + farewell;

    RunOptions o;
    o.argv0 = "pikrel";
    o.cwd = dir.path;
    o.input = input;
    RunResult r = run_program(o);
    // Should the reader never have opened the FIFO, this lets the thread go.
    int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    reader.join();

    EXPECT_TRUE(r.out == want) << "the screen differs: " << r.out.size() << " bytes, not "
                               << want.size();
    EXPECT_EQ(r.err, "pikrel: cannot write f: Broken pipe\n");
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, FifoOutputFile,
                         ::testing::Values(Copied{"passages", "gen", genesis},
                                           Copied{"search_results", "gen/earth",
                                                  "Genesis 1:2     | And the earth.\n\t1 found\n"}),
                         [](const ::testing::TestParamInfo<Copied>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lectoran::faults
