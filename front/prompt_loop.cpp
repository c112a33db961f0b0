#include "front/prompt_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/screens.h"
#include "front/line_input.h"
#include "front/reading_on.h"
#include "front/parallel_command.h"
#include "front/search_request.h"
#include "scripture/ascii.h"
#include "scripture/diagnostics.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/parallel_editions.h"
#include "scripture/passage_printer.h"
#include "scripture/scan_int.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The file named by the last ">" line, open until the next "!" or ">" line or
// the end of the program. A write error on it is reported once per file.
struct OutputFile {
    FILE* file = nullptr;
    std::string name;
    bool reported = false;
};

OutputFile output_file;

// Set once a write error on any output file was reported: the exit status
// then says that output was lost.
bool output_file_failed = false;

void report_write_error(int error) {
    report_error("cannot write %s: %s", output_file.name.c_str(),
                 std::strerror(error_or_eio(error)));
    output_file.reported = true;
    output_file_failed = true;
}

// Flushes the output file after a passage, so that a full disk is reported
// when it happens rather than only at close.
void flush_output_file() {
    errno = 0;
    bool failed = std::fflush(output_file.file) != 0;
    int error = errno;
    if ((failed || std::ferror(output_file.file)) && !output_file.reported) {
        report_write_error(error);
    }
}

void close_output_file() {
    if (output_file.file == nullptr) return;
    bool had_error = std::ferror(output_file.file) != 0;
    errno = 0;
    bool failed = std::fclose(output_file.file) != 0;
    int error = errno;
    output_file.file = nullptr;
    if ((failed || had_error) && !output_file.reported) report_write_error(error);
}

// Opens `name` exactly as typed, leading blanks included. On failure there is
// no output file, and one line on stderr says why.
void open_output_file(const char* name) {
    output_file.name = name;
    output_file.reported = false;
    errno = 0;
    output_file.file = std::fopen(name, "w");
    if (output_file.file == nullptr) {
        report_error("cannot open %s: %s", name, std::strerror(error_or_eio(errno)));
    }
}

// Makes `t` current and announces it; says on stderr when its book folder
// is missing.
void switch_translation(Translation t) {
    select_translation(t);
    announce_translation();
    warn_if_texts_missing();
}

// The command stage: the first row that matches acts; a line that matches
// none passes untouched. A leading "!" or ">" is replaced by a blank, so the
// request stage sees the rest of the line as a request.
void run_command(char* line) {
    if (line[0] == '!') {
        close_output_file();
        line[0] = ' ';
        // Everything printed so far must come before what the command prints.
        flush_stdout();
        int ignored = std::system(line);
        (void)ignored;
    } else if (line[0] == '>') {
        close_output_file();
        line[0] = ' ';
        open_output_file(line + 1);
    } else if (equal_nocase_n(line, "lat", 3)) {
        switch_translation(Translation::Lat);
    } else if (equal_nocase(line, "kjv")) {
        switch_translation(Translation::Kjv);
    } else if (equal_nocase(line, "drv")) {
        switch_translation(Translation::Drv);
    } else if (equal_nocase(line, "web")) {
        switch_translation(Translation::Web);
    } else if (line[0] == '?') {
        show_help();
    } else if (equal_nocase(line, "*books")) {
        show_book_list();
    }
}

// Scans the whole line as "%s %d %d %d" would: the first word, then chapter,
// verse and end verse; the scan stops at the first field that is not a
// number, and the fields it does not reach stay 0.
void scan_request(const char* line, std::string& word, PassageRequest& request) {
    const char* p = line;
    while (is_scan_space(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    while (*p != '\0' && !is_scan_space(static_cast<unsigned char>(*p)))
        ++p;
    word.assign(start, static_cast<size_t>(p - start));
    if (word.empty()) return;
    int* fields[] = {&request.chapter, &request.verse, &request.end_verse};
    for (int* field : fields) {
        if (!scan_int(p, *field, &p)) return;
    }
}

// Prints the passage to the screen and, when a ">" file is open, into it by a
// second reading of the book (not when Ctrl-C stopped the first).
void print_request(const PassageRequest& request) {
    begin_parallel_request();
    print_passage(stdout, request);
    if (output_file.file != nullptr && !interrupted()) {
        print_passage(output_file.file, request);
        flush_output_file();
    }
}

// A passage request: every line but "*wrap" and "*quit", command lines
// included.
void answer_request(const char* line) {
    PassageRequest request;
    std::string word;
    scan_request(line, word, request);
    request.book = resolve_book(word.c_str());
    if (!is_book(request.book)) {
        // The word names no book of the current translation (the command
        // words among them): nothing is printed, unless it is a search.
        if (answer_search_line(line, output_file.file) && output_file.file != nullptr)
            flush_output_file();
        return;
    }
    remember_passage(request);
    print_request(request);
}

void say_farewell() {
    std::printf("\nGoodbye from Lectoran.\n");
}

enum class Next { Prompt, Quit };

// The request stage, run on every line after the command stage.
Next run_request_stage(const char* line) {
    if (answer_with_line(line)) return Next::Prompt;
    if (equal_nocase_n(line, "*wrap", 5)) {
        scan_int(line + 5, wrap_column);
        std::printf("\n\tWrap set to %d\n", wrap_column);
        return Next::Prompt;
    }
    if (equal_nocase(line, "*quit")) return Next::Quit;
    PassageRequest next;
    if (reading_on(line, next)) {
        if (is_book(next.book)) print_request(next);
        return Next::Prompt;
    }
    answer_request(line);
    return Next::Prompt;
}

}  // namespace

int run_prompt_loop() {
    output_file_failed = false;
    forget_passages();
    show_help();
    std::string input;
    char prompt[64];
    for (;;) {
        std::snprintf(prompt, sizeof prompt, "\n%s> ", current_profile().short_name);
        // The end of input, or a read error, ends the loop as "*quit" does.
        if (!read_line(prompt, input)) break;
        char* line = input.data();
        run_command(line);
        if (run_request_stage(line) == Next::Quit) break;
        // Ctrl-C stopped a passage or a search: end its last line.
        if (take_interrupt()) std::fputc('\n', stdout);
    }
    say_farewell();
    close_output_file();
    return finish_stdout(output_file_failed ? 1 : 0);
}

}  // namespace lectoran
