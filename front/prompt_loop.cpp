#include "front/prompt_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "front/completion.h"
#include "front/diagnostics.h"
#include "front/line_input.h"
#include "front/prompt_commands.h"
#include "front/prompt_output.h"
#include "front/reading_on.h"
#include "front/screens.h"
#include "front/search_request.h"
#include "front/why_nothing.h"
#include "scripture/interrupt.h"
#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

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

// A passage request or a search: every line that no row of the request stage
// answers, command lines included. Why it printed nothing is said for a line
// that was no command.
void answer_request(ReadingState& state, const char* line, bool was_command) {
    PassageRequest request;
    std::string word;
    scan_request(line, word, request);
    request.book = resolve_book(state.edition, word.c_str());
    if (!is_book(state.edition, request.book)) {
        // The word names no book of the current translation (the command
        // words among them): nothing is printed, unless it is a search.
        FILE* copy = output_copy();
        if (answer_search_line(state, line, copy)) {
            if (copy != nullptr) flush_output_file();
        } else if (!was_command) {
            say_no_book(state.edition, word.c_str(), Asked::Prompt);
        }
        return;
    }
    remember_passage(state, request);
    if (!print_request(state, request) && !was_command) say_why_empty(state, request);
}

void say_farewell() {
    std::printf("\nGoodbye from Lectoran.\n");
}

// Reads one line in its two stages: the command stage's row, if one
// matches, acts; then the request stage's row answers the line, or, when none
// matches, the line is a passage request or a search. A line that needs more
// memory to be answered than there is is said and skipped.
Next answer_line(ReadingState& state, char* line) {
    try {
        const PromptCommand* command = find_command(line, Stage::Command);
        if (command != nullptr) command->handler(state, line);
        if (const PromptCommand* answer = find_command(line, Stage::Request))
            return answer->handler(state, line);
        answer_request(state, line, command != nullptr);
        return Next::Prompt;
    } catch (const std::bad_alloc&) {
        report_error("cannot hold an input line: %s", std::strerror(ENOMEM));
        return Next::Prompt;
    }
}

}  // namespace

int run_prompt_loop(ReadingState& state) {
    forget_output_failure();
    forget_passages(state);
    show_help(state.edition);
    std::string input;
    char prompt[64];
    for (;;) {
        std::snprintf(prompt, sizeof prompt, "\n%s> ", profile_of(state.edition).short_name);
        // Tab completes the book names of the edition now current.
        complete_edition(state.edition);
        // The end of input, a read error, or standard output that can no
        // longer be written ends the loop as "*quit" does.
        if (!read_line(prompt, input)) break;
        if (answer_line(state, input.data()) == Next::Quit) break;
        // Ctrl-C stopped a passage or a search: end its last line.
        if (take_interrupt()) std::fputc('\n', stdout);
    }
    // Standard input that could not be read is lost input, said as it happened.
    const bool input_failed = std::ferror(stdin) != 0;
    say_farewell();
    save_history();
    close_output_file();
    return finish_stdout(output_file_failed() || input_failed ? 1 : 0);
}

}  // namespace lectoran
