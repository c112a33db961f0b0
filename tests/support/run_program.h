// Test support: run the built reader as a child process with a chosen
// invocation name, folder, environment and standard input, and capture
// everything it prints; plus temporary folders and file helpers.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lectoran::testing {

// The installed texts folder every run reads (LECTORAN_INSTALLED_TEXTS)
// unless its options set another: none, so that what a test reads never
// depends on what is installed on the machine.
inline constexpr const char* pinned_installed_texts = "/nonexistent/lectoran-installed-texts";

struct RunOptions {
    std::string argv0 = "snowler";  // the invocation name the program sees
    std::vector<std::string> args;  // arguments after the name
    std::string input;              // written to standard input, then closed
    std::string stdin_path;         // when set, standard input is this file instead
    std::string stdout_path;        // when set, standard output goes to this file
    std::string cwd;                // working folder; the test's own when empty
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::vector<std::string> unset_env = {"LECTORAN_TEXTS", "NO_COLOR"};
    std::string program;       // the executable; the built reader when empty
    int timeout_seconds = 60;  // the child is killed after this long
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal number
    bool timed_out = false;
};

// Runs the program and waits for it.
RunResult run_program(const RunOptions& options);

// The path of the built reader executable.
std::string reader_binary();

// The folder of hand-made fixtures (tests/fixtures in the source tree).
std::string fixtures_dir();

// A fresh folder under TMPDIR, removed with everything in it on destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Copies the fixture folder `name` (under fixtures_dir()) into `dest`.
void copy_fixture(const std::string& name, const std::string& dest);

std::string read_file(const std::string& path);
// What `stream` holds from its start, after flushing it (a temporary file
// that something printed into).
std::string stream_contents(FILE* stream);
void write_file(const std::string& path, const std::string& content);

// Once a process other than this one has opened the file `path` (a FIFO),
// waits until it sleeps, which with nothing else to wait for means it waits
// in a read or write on it. False as soon as no other process has the file
// open (the one that had it ended or closed it without waiting), or after a
// minute: the bound only keeps a broken program from hanging the test.
bool wait_until_asleep_on(const std::string& path);

// The lines of `text` (each with its newline) that begin with `prefix`, such
// as the ones our program prints ("lectoran-import: ") among the messages of
// a library or another program, which come and go as a limit or signal falls.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);

}  // namespace lectoran::testing
