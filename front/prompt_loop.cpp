#include "front/prompt_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "front/screens.h"
#include "front/line_input.h"
#include "front/reading_on.h"
#include "front/parallel_command.h"
#include "front/search_request.h"
#include "front/write_file.h"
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

// The file named by the last ">" line, open until the next "!" or ">" line, a
// failed write, or the end of the program.
struct OutputFile {
    WriteFile file;
    std::string name;
};

OutputFile output_file;

// Set once a ">" file could not be opened or written: the exit status then
// says that output was lost.
bool output_file_failed = false;

// Closes the output file; a write on it that failed is reported then, once
// for the file.
void close_output_file() {
    if (output_file.file.stream == nullptr) return;
    if (!close_write_file(output_file.file)) {
        report_error("cannot write %s: %s", output_file.name.c_str(),
                     std::strerror(error_or_eio(output_file.file.first_error)));
        output_file_failed = true;
    }
}

// Flushes the output file after a passage, so that a full disk or a pipe
// whose reader has gone is reported when it happens; the file is then
// closed, and nothing more is written to it.
void flush_output_file() {
    std::fflush(output_file.file.stream);
    if (write_failed(output_file.file)) close_output_file();
}

// Opens `name` exactly as typed, leading blanks included. On failure there is
// no output file, and one line on stderr says why.
void open_output_file(const char* name) {
    output_file.name = name;
    errno = 0;
    if (!open_write_file(output_file.file, name)) {
        report_error("cannot open %s: %s", name, std::strerror(error_or_eio(errno)));
        output_file_failed = true;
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
// second reading of the book (not when Ctrl-C stopped the first); a book
// file that the first could not read is reported once.
void print_request(const PassageRequest& request) {
    begin_parallel_request();
    const bool read = print_passage(stdout, request);
    if (output_file.file.stream != nullptr && !interrupted()) {
        book_errors_quiet = !read;
        print_passage(output_file.file.stream, request);
        book_errors_quiet = false;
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
        FILE* copy = output_file.file.stream;
        if (answer_search_line(line, copy) && copy != nullptr) flush_output_file();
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

// Runs the command stage and the request stage on one line. A line that
// needs more memory to be answered than there is is said and skipped.
Next answer_line(char* line) {
    try {
        run_command(line);
        return run_request_stage(line);
    } catch (const std::bad_alloc&) {
        report_error("cannot hold an input line: %s", std::strerror(ENOMEM));
        return Next::Prompt;
    }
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
        // The end of input, a read error, or standard output that can no
        // longer be written ends the loop as "*quit" does.
        if (!read_line(prompt, input)) break;
        if (answer_line(input.data()) == Next::Quit) break;
        // Ctrl-C stopped a passage or a search: end its last line.
        if (take_interrupt()) std::fputc('\n', stdout);
    }
    // Standard input that could not be read is lost input, said as it happened.
    const bool input_failed = std::ferror(stdin) != 0;
    say_farewell();
    close_output_file();
    return finish_stdout(output_file_failed || input_failed ? 1 : 0);
}

}  // namespace lectoran
