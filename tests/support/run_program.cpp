#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lectoran::testing {

namespace fs = std::filesystem;

std::string reader_binary() {
    return LECTORAN_READER_BINARY;
}

std::string fixtures_dir() {
    return LECTORAN_FIXTURES_DIR;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lectoran-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void copy_fixture(const std::string& name, const std::string& dest) {
    fs::copy(fs::path(fixtures_dir()) / name, dest,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string stream_contents(FILE* stream) {
    std::fflush(stream);
    const long size = std::ftell(stream);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
    return text;
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(start, prefix.size(), prefix) == 0)
            lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

namespace {

// The process that has `path` open, other than this one; 0 when there is none.
pid_t holder_of(const fs::path& path) {
    std::error_code error;
    const std::string self = std::to_string(::getpid());
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ignored;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", ignored)) {
            if (fs::read_symlink(fd.path(), ignored) == path) return std::stoi(pid);
        }
    }
    return 0;
}

// The state letter in /proc/PID/stat ('R', 'S', ...); 0 when it cannot be read.
char state_of(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

}  // namespace

bool wait_until_asleep_on(const std::string& path) {
    const fs::path wanted = fs::absolute(path);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < give_up) {
        pid_t pid = holder_of(wanted);
        if (pid == 0) return false;
        if (state_of(pid) == 'S') return true;
        ::usleep(10000);
    }
    return false;
}

namespace {

void set_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// When LECTORAN_TEST_WRAPPER is set (say "valgrind -q --error-exitcode=99"),
// the reader runs under that command. The invocation name must still reach
// the reader unchanged, so the command is handed the bare name and finds it
// through PATH, in a folder of links to the reader; a name with a '/' in it,
// and any program other than the reader, runs unwrapped.
struct Wrapper {
    std::vector<std::string> words;
    std::string links;
    Wrapper() {
        const char* text = std::getenv("LECTORAN_TEST_WRAPPER");
        std::istringstream in(text ? text : "");
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty()) return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lectoran-links-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        links = pattern;
    }
    ~Wrapper() {
        std::error_code ignored;
        if (!links.empty()) fs::remove_all(links, ignored);
    }
    // True, with a link named `argv0` in place, when the run is to be wrapped.
    bool wraps(const std::string& program, const std::string& argv0) const {
        if (words.empty() || program != reader_binary() || argv0.empty() || argv0 == "." ||
            argv0 == ".." || argv0.find('/') != std::string::npos)
            return false;
        std::error_code ignored;
        fs::create_symlink(reader_binary(), fs::path(links) / argv0, ignored);
        return true;
    }
};

const Wrapper& wrapper() {
    static const Wrapper w;
    return w;
}

}  // namespace

namespace {

// The three pipes of a run: the child's standard input, output and error.
struct RunPipes {
    int in[2], out[2], err[2];
};

// In the child: sets up its descriptors, folder and environment and runs
// the program (through the wrapper when `wrapped`); never returns.
[[noreturn]] void exec_child(const RunOptions& o, const std::string& program, bool wrapped,
                             const RunPipes& p, std::vector<char*>& argv) {
    if (!o.stdin_path.empty()) {
        int fd = ::open(o.stdin_path.c_str(), O_RDONLY);
        if (fd < 0) ::_exit(125);
        ::dup2(fd, 0);
        ::close(fd);
    } else {
        ::dup2(p.in[0], 0);
    }
    if (!o.stdout_path.empty()) {
        int fd = ::open(o.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(125);
        ::dup2(fd, 1);
        ::close(fd);
    } else {
        ::dup2(p.out[1], 1);
    }
    ::dup2(p.err[1], 2);
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]})
        ::close(fd);
    if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) ::_exit(126);
    // This process ignores SIGPIPE, which the program would inherit; it
    // starts with the signal's usual effect, as from a shell.
    ::signal(SIGPIPE, SIG_DFL);
    ::setenv("LECTORAN_INSTALLED_TEXTS", pinned_installed_texts, 1);
    for (const auto& name : o.unset_env)
        ::unsetenv(name.c_str());
    for (const auto& [name, value] : o.env)
        ::setenv(name.c_str(), value.c_str(), 1);
    if (wrapped) {
        // The links go first on PATH, as the test set it.
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (wrapper().links + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        ::execvp(argv[0], argv.data());
    } else {
        ::execv(program.c_str(), argv.data());
    }
    ::_exit(127);
}

// Writes `input` to in_fd (when it is open) and reads out_fd and err_fd
// into `result` until both end, or kills `pid` at `deadline`. Closes them.
void exchange(pid_t pid, const std::string& input, int in_fd, int out_fd, int err_fd,
              std::chrono::steady_clock::time_point deadline, RunResult& result) {
    size_t written = 0;
    char chunk[65536];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (::poll(fds, n, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            int fd = fds[i].fd;
            if (fd == in_fd) {
                ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && errno != EAGAIN) written = input.size();
                if (written >= input.size()) {
                    ::close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            std::string& sink = fd == out_fd ? result.out : result.err;
            ssize_t r = ::read(fd, chunk, sizeof chunk);
            if (r > 0) {
                sink.append(chunk, static_cast<size_t>(r));
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(fd);
                (fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0) ::close(fd);
}

}  // namespace

RunResult run_program(const RunOptions& o) {
    RunPipes p;
    if (::pipe(p.in) || ::pipe(p.out) || ::pipe(p.err)) throw std::runtime_error("pipe");
    std::string program = o.program.empty() ? reader_binary() : o.program;

    std::vector<std::string> argv_text;
    argv_text.push_back(o.argv0);
    argv_text.insert(argv_text.end(), o.args.begin(), o.args.end());
    const bool wrapped = wrapper().wraps(program, o.argv0);
    if (wrapped)
        argv_text.insert(argv_text.begin(), wrapper().words.begin(), wrapper().words.end());
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) exec_child(o, program, wrapped, p, argv);
    ::close(p.in[0]);
    ::close(p.out[1]);
    ::close(p.err[1]);
    set_nonblocking(p.in[1]);
    set_nonblocking(p.out[0]);
    set_nonblocking(p.err[0]);

    RunResult result;
    int in_fd = p.in[1];
    if (!o.stdin_path.empty() || o.input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    // A wrapper such as valgrind slows the reader down many times.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::seconds(o.timeout_seconds) * (wrapped ? 10 : 1);
    signal(SIGPIPE, SIG_IGN);
    exchange(pid, o.input, in_fd, p.out[0], p.err[0], deadline, result);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace lectoran::testing
