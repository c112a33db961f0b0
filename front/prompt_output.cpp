#include "front/prompt_output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "front/book_errors.h"
#include "front/diagnostics.h"
#include "front/write_file.h"
#include "scripture/interrupt.h"
#include "scripture/parallel_editions.h"
#include "scripture/reading_state.h"

namespace lectoran {

namespace {

// The file named by the last ">" line, open until the next "!" or ">" line, a
// failed write, or the end of the program.
struct OutputFile {
    WriteFile file;
    std::string name;
};

OutputFile output_file;

bool failed = false;

}  // namespace

void close_output_file() {
    if (output_file.file.stream == nullptr) return;
    if (!close_write_file(output_file.file)) {
        report_error("cannot write %s: %s", output_file.name.c_str(),
                     std::strerror(error_or_eio(output_file.file.first_error)));
        failed = true;
    }
}

FILE* output_copy() {
    return output_file.file.stream;
}

void flush_output_file() {
    std::fflush(output_file.file.stream);
    if (write_failed(output_file.file)) close_output_file();
}

void open_output_file(const char* name) {
    output_file.name = name;
    errno = 0;
    if (!open_write_file(output_file.file, name)) {
        report_error("cannot open %s: %s", name, std::strerror(error_or_eio(errno)));
        failed = true;
    }
}

bool output_file_failed() {
    return failed;
}

void forget_output_failure() {
    failed = false;
}

bool print_request(ReadingState& state, const PassageRequest& request) {
    begin_parallel_request(state);
    bool printed = false;
    const FileStatus screen = print_passage(state, stdout, request, &printed);
    report_book_file(state, screen);
    const bool read = screen.ok();
    if (interrupted()) return true;
    if (output_file.file.stream != nullptr) {
        const FileStatus copy = print_passage(state, output_file.file.stream, request);
        // A book file that the first reading could not read is reported once.
        if (read) report_book_file(state, copy);
        flush_output_file();
    }
    return printed || !read;
}

}  // namespace lectoran
