#include "front/prompt_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/help_screen.h"
#include "front/line_input.h"
#include "front/start_up.h"
#include "scripture/ascii.h"
#include "scripture/diagnostics.h"
#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/scan_int.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The file named by the last ">" line; a write error on it is reported once.
struct OutputFile {
    FILE* file = nullptr;
    std::string name;
    bool reported = false;
};

OutputFile output_file;

void check_output_file(int error) {
    if (output_file.file == nullptr || output_file.reported) return;
    if (std::ferror(output_file.file) || error != 0) {
        report_error("cannot write %s: %s", output_file.name.c_str(),
                     std::strerror(error ? error : EIO));
        output_file.reported = true;
    }
}

void close_output_file() {
    if (output_file.file == nullptr) return;
    errno = 0;
    int error = std::fclose(output_file.file) != 0 ? (errno ? errno : EIO) : 0;
    // fclose has released the stream; only the error is left to report.
    if (error != 0 && !output_file.reported) {
        report_error("cannot write %s: %s", output_file.name.c_str(), std::strerror(error));
    }
    output_file.file = nullptr;
}

void open_output_file(const char* name) {
    output_file.name = name;
    output_file.reported = false;
    output_file.file = std::fopen(name, "w");
    if (output_file.file == nullptr) {
        report_error("cannot open %s: %s", name, std::strerror(errno));
    }
}

bool line_is(const char* line, const char* word) { return equal_nocase(line, word); }

// The first word and up to three numbers, scanned as "%s %d %d %d" would:
// the scan stops at the first field that is not a number.
void scan_request(const char* line, std::string& word, PassageRequest& request) {
    const char* p = line;
    while (is_scan_space(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    while (*p && !is_scan_space(static_cast<unsigned char>(*p))) ++p;
    word.assign(start, static_cast<size_t>(p - start));
    if (word.empty()) return;
    int* fields[] = {&request.chapter, &request.verse, &request.end_verse};
    for (int* field : fields) {
        if (!scan_int(p, *field, &p)) return;
    }
}

// The command stage: the first matching command acts; other lines pass.
void run_command(char* line) {
    if (line[0] == '!') {
        close_output_file();
        line[0] = ' ';
        std::fflush(stdout);
        int ignored = std::system(line);
        (void)ignored;
    } else if (line[0] == '>') {
        close_output_file();
        line[0] = ' ';
        open_output_file(line + 1);
    } else if (equal_nocase_n(line, "lat", 3) && std::strlen(line) >= 3) {
        select_translation(Translation::Lat, true);
    } else if (line_is(line, "kjv")) {
        select_translation(Translation::Kjv, true);
    } else if (line_is(line, "drv")) {
        select_translation(Translation::Drv, true);
    } else if (line_is(line, "web")) {
        select_translation(Translation::Web, true);
    } else if (line[0] == '?') {
        show_help();
    } else if (line_is(line, "*books")) {
        show_book_list();
    }
}

void say_farewell() { std::printf("\nGoodbye from Lectoran.\n"); }

}  // namespace

int run_prompt_loop() {
    show_help();
    std::string input;
    std::string word;
    char prompt[64];
    for (;;) {
        PassageRequest request;
        word.clear();
        std::snprintf(prompt, sizeof prompt, "\n%s> ", current_profile().short_name);
        if (!read_line(prompt, input)) {
            say_farewell();
            break;
        }
        char* line = input.data();
        run_command(line);

        if (equal_nocase_n(line, "*wrap", 5) && std::strlen(line) >= 5) {
            scan_int(line + 5, wrap_column);
            std::printf("\n\tWrap set to %d\n", wrap_column);
            continue;
        }
        if (line_is(line, "*quit")) {
            say_farewell();
            break;
        }
        scan_request(line, word, request);
        request.book = resolve_book(word.c_str());
        print_passage(stdout, request);
        if (output_file.file != nullptr) {
            print_passage(output_file.file, request);
            errno = 0;
            int error = std::fflush(output_file.file) != 0 ? errno : 0;
            check_output_file(error);
        }
    }
    close_output_file();
    return finish_stdout(0);
}

}  // namespace lectoran
