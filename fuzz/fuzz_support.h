// Shared by the fuzz targets: a private temporary folder, quiet standard
// streams, and a stand-in for the system command interpreter, so that no
// input can run a shell command or write outside the temporary folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lectoran::fuzzing {

// A folder of this process under TMPDIR (or /tmp), made on first use and
// removed with everything in it when the process ends.
const std::string& temp_folder();

// A texts folder in temp_folder() with the four editions' book folders,
// named in LECTORAN_TEXTS, the reader's messages sent nowhere; made on
// first use.
const std::string& edition_texts();

// Removes everything inside `folder`, keeping the folder itself.
void empty_folder(const std::string& folder);

// Makes `folder` and any missing parents.
void make_folders(const std::string& folder);

// Writes `content` to `path`, replacing it; aborts when that fails.
void write_whole_file(const std::string& path, std::string_view content);

// Reads the whole of `path`; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

// Points file descriptor 1 at /dev/null, so what the reader prints costs
// nothing and no terminal is ever seen on standard output.
void discard_stdout();

// Sends the reader's one-line messages on stderr to /dev/null. Sanitizer
// and libFuzzer reports still reach the real standard error.
void discard_error_messages();

// While true, std::system in the reader runs nothing: "mkdir NAME" makes the
// folder NAME directly and every other command is only counted.
extern bool neutralise_commands;
extern size_t commands_seen;

// Aborts with `what` on standard error; a failed check in a harness.
[[noreturn]] void fail(const char* what);

// The expected value of a check, printed with the two texts when it fails.
void check_equal(std::string_view got, std::string_view want, const char* what);

}  // namespace lectoran::fuzzing
