#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace lectoran::fuzzing {

// While false, __wrap_system runs the real command and leaves commands_seen unchanged.
bool neutralise_commands = false;
size_t commands_seen = 0;

namespace {

struct Folder {
    std::string path;
    Folder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lectoran-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a temporary folder");
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Standard error as it was at start, for the harnesses' own reports, even
// after the reader's messages were sent to /dev/null.
FILE* report_stream() {
    static FILE* stream = ::fdopen(::dup(STDERR_FILENO), "w");
    return stream != nullptr ? stream : stderr;
}

}  // namespace

const std::string& temp_folder() {
    // Removed by the static's destructor at a normal exit; the abort in fail skips that, leaving
    // the folder behind.
    static Folder folder;
    return folder.path;
}

// The folder itself stays. One that cannot be opened counts as empty, because the iterator then
// starts at its end.
void empty_folder(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

void make_folders(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) fail("cannot make a folder");
}

void write_whole_file(const std::string& path, std::string_view content) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot create a file in the temporary folder");
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    if (std::fwrite(content.data(), 1, content.size(), file) != content.size() ||
        std::fclose(file) != 0)
        fail("cannot write a file in the temporary folder");
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string read_whole_file(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

void discard_stdout() {
    // Text already buffered must go to the old destination before the descriptor is switched.
    std::fflush(stdout);
    int fd = ::open("/dev/null", O_WRONLY);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) fail("cannot open /dev/null");
    ::close(fd);
}

void discard_error_messages() {
    // Creates the duplicate while stderr is still the original stream.
    report_stream();
    static FILE* null_stream = std::fopen("/dev/null", "w");
    if (null_stream == nullptr) fail("cannot open /dev/null");
    stderr = null_stream;
}

const std::string& edition_texts() {
    // The lambda runs once, so later calls neither rebuild the folders nor set the variable again.
    static const std::string folder = [] {
        std::string f = temp_folder() + "/texts";
        for (const char* d : {"/web.dir", "/kjv.dir", "/drv.dir", "/vul.dir"})
            make_folders(f + d);
        setenv("LECTORAN_TEXTS", f.c_str(), 1);
        discard_error_messages();
        return f;
    }();
    return folder;
}

// Never returns; callers rely on this and use their results unchecked afterwards.
void fail(const char* what) {
    FILE* err = report_stream();
    std::fprintf(err, "fuzz check failed: %s\n", what);
    std::fflush(err);
    std::abort();
}

void check_equal(std::string_view got, std::string_view want, const char* what) {
    if (got == want) return;
    FILE* err = report_stream();
    // Ends at the first differing byte, or at the shorter length when one text begins the other:
    // "abc" against "abcd" gives 3.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    std::fprintf(err, "fuzz check failed: %s\n  got %zu bytes, want %zu, first difference at %zu\n",
                 what, got.size(), want.size(), at);
    auto show = [err](const char* label, std::string_view text, size_t from) {
        std::fprintf(err, "  %s: \"", label);
        for (size_t i = from; i < text.size() && i < from + 80; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 32 && c < 127 && c != '"' && c != '\\') {
                std::fputc(c, err);
            } else {
                std::fprintf(err, "\\x%02x", c);
            }
        }
        std::fprintf(err, "\"\n");
    };
    // Starts up to 20 bytes early for context: 50 gives 30, while 5 gives 0 instead of wrapping
    // round.
    size_t from = at > 20 ? at - 20 : 0;
    show("got ", got, from);
    show("want", want, from);
    std::fflush(err);
    std::abort();
}

}  // namespace lectoran::fuzzing

// The reader's calls of std::system land here (the fuzzers link with
// --wrap=system). Outside a fuzz run, as in libFuzzer's own use, the real
// function runs.
extern "C" int __real_system(const char* command);

extern "C" int __wrap_system(const char* command) {
    using namespace lectoran::fuzzing;
    if (!neutralise_commands) return __real_system(command);
    ++commands_seen;
    // Everything after the six characters is taken as one path, without a shell's splitting or
    // quoting.
    if (command != nullptr && std::strncmp(command, "mkdir ", 6) == 0) {
        // The splitter's directory command; its outcome is ignored.
        ::mkdir(command + 6, 0777);
    }
    // Zero is what a successful command returns, so the caller carries on as if it had run.
    return 0;
}
