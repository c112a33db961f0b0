#include "front/prompt_commands.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "front/diagnostics.h"
#include "front/parallel_command.h"
#include "front/prompt_output.h"
#include "front/reading_on.h"
#include "front/screens.h"
#include "front/search_request.h"
#include "scripture/ascii.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// "!command": the rest of the line, behind the blank that replaces the "!",
// goes to the shell; the ">" file is closed first.
Next run_shell(ReadingState&, char* line) {
    close_output_file();
    line[0] = ' ';
    // Everything printed so far must come before what the command prints.
    flush_stdout();
    int ignored = std::system(line);
    (void)ignored;
    return Next::RequestStage;
}

// ">file": the text after the ">", exactly as typed, becomes the copy's file.
Next open_copy(ReadingState&, char* line) {
    close_output_file();
    line[0] = ' ';
    open_output_file(line + 1);
    return Next::RequestStage;
}

// Makes `t` current and announces it; says on stderr when its book folder
// is missing.
Next switch_to(ReadingState& state, Translation t) {
    state.edition = t;
    announce_translation(t);
    if (int error = book_folder_error(t); error != 0)
        report_error("cannot open %s: %s (the %s texts are not installed there)",
                     book_folder_path(t).c_str(), std::strerror(error), profile_of(t).command_word);
    return Next::RequestStage;
}

// How an edition's switch row finds its command word at the start of a line.
Match switch_match(const TranslationProfile& edition) {
    return edition.switch_by_prefix ? Match::Prefix : Match::WholeLine;
}

bool name_matches(const char* name, Match match, const char* line);

// An edition's row: the line is, or begins with, an edition's command word
// (its row matched), which names the edition in the edition table.
Next switch_edition(ReadingState& state, char* line) {
    for (Translation t : all_editions) {
        const TranslationProfile& edition = profile_of(t);
        if (name_matches(edition.command_word, switch_match(edition), line))
            return switch_to(state, t);
    }
    return Next::RequestStage;
}

Next help_screen(ReadingState& state, char*) {
    show_help(state.edition);
    return Next::RequestStage;
}

Next book_list(ReadingState& state, char*) {
    show_book_list(state.edition);
    return Next::RequestStage;
}

Next with_editions(ReadingState& state, char* line) {
    answer_with_words(state, line + 5);
    return Next::Prompt;
}

// "*wrap N": the column is read from after the five letters (unchanged when
// no number is there) and reported as it now stands.
Next set_wrap(ReadingState& state, char* line) {
    scan_int(line + 5, state.wrap_column);
    // A column asked for: the designed lines, at a terminal too.
    state.screen.column_set = true;
    std::printf("\n\tWrap set to %d\n", state.wrap_column);
    return Next::Prompt;
}

// "*columns on" or "off": parallel editions side by side at a terminal, or
// one under another; alone it says which. Anything else changes nothing and
// is said on stderr.
Next set_columns(ReadingState& state, char* line) {
    const char* word = line + 8;
    while (is_scan_space(static_cast<unsigned char>(*word)))
        ++word;
    if (equal_nocase(word, "on")) {
        state.screen.columns = true;
    } else if (equal_nocase(word, "off")) {
        state.screen.columns = false;
    } else if (*word != '\0') {
        report_error("*columns: on or off, not %s", word);
    }
    std::printf("Editions in columns: %s\n", state.screen.columns ? "on" : "off");
    return Next::Prompt;
}

// "*in BOOK /pattern", "*exact /pattern": a search, with what leads it.
Next search_with_lead(ReadingState& state, char* line) {
    FILE* copy = output_copy();
    answer_search_line(state, line, copy);
    if (copy != nullptr) flush_output_file();
    return Next::Prompt;
}

Next quit(ReadingState&, char*) {
    return Next::Quit;
}

Next read_on_by(ReadingState& state, int direction) {
    PassageRequest next = read_on(state, direction);
    if (is_book(state.edition, next.book)) print_request(state, next);
    return Next::Prompt;
}

Next next_passage(ReadingState& state, char*) {
    return read_on_by(state, 1);
}
Next previous_passage(ReadingState& state, char*) {
    return read_on_by(state, -1);
}

Next command_list(ReadingState&, char*) {
    print_command_list(stdout);
    return Next::Prompt;
}

// The command stage's rows are the help screen's commands, in the order they
// are tried; its "!", ">" and "?" need only begin the line, and so does an
// edition's word when its row in the edition table says so ("lat"). Every line
// goes on to the request stage, these included: their rest, or their word,
// names no book, so they print nothing more (">gen" opens the file gen and
// prints Genesis into it). The request stage's rows answer the line.
constexpr PromptCommand command_rows[] = {
    {"!", Match::Prefix, Stage::Command, "command", run_shell,
     "run a shell command (closes the > file)", false},
    {">", Match::Prefix, Stage::Command, "file", open_copy,
     "copy the passages that follow into file", false},
    // One switch row per edition, in table order, made from the edition table.
    {nullptr, Match::WholeLine, Stage::Command, nullptr, switch_edition, nullptr, true},
    {"?", Match::Prefix, Stage::Command, nullptr, help_screen, "the help screen", false},
    {"*books", Match::WholeLine, Stage::Command, nullptr, book_list, "the book list", true},
    {"*with", Match::Word, Stage::Request, " kjv drv", with_editions,
     "other editions' verses after each verse; alone: none", true},
    {"*columns", Match::Word, Stage::Request, " on|off", set_columns,
     "parallel editions side by side at a terminal", true},
    {"*in", Match::Word, Stage::Request, " book /pattern", search_with_lead,
     "search one book, numbered ones too (*in 1john /love)", true},
    {"*exact", Match::Word, Stage::Request, " /pattern", search_with_lead,
     "search with case, accents and marks counted", true},
    {"*all", Match::Word, Stage::Request, " /pattern", search_with_lead,
     "search every edition, each hit labelled", true},
    {"*wrap", Match::Prefix, Stage::Request, " N", set_wrap,
     "break lines at column N (0: not at all)", true},
    {"*quit", Match::WholeLine, Stage::Request, nullptr, quit, "end (so does end of input)", true},
    {"*next", Match::WholeLine, Stage::Request, nullptr, next_passage,
     "the passage after the last one shown, of its size", true},
    {"*prev", Match::WholeLine, Stage::Request, nullptr, previous_passage,
     "the passage before the last one shown, of its size", true},
    {"*help", Match::WholeLine, Stage::Request, nullptr, command_list, "this list", true},
};

constexpr bool one_row_for_the_editions() {
    int n = 0;
    for (const PromptCommand& row : command_rows)
        n += row.name == nullptr;
    return n == 1;
}
static_assert(one_row_for_the_editions(), "one row stands for the editions' switch rows");

// The command rows with every edition's switch row in the place of the one
// that stands for them.
struct CommandTable {
    PromptCommand rows[std::size(command_rows) - 1 + edition_count];
};

CommandTable make_table() {
    CommandTable table{};
    size_t n = 0;
    for (const PromptCommand& row : command_rows) {
        if (row.name != nullptr) {
            table.rows[n++] = row;
            continue;
        }
        for (Translation t : all_editions) {
            const TranslationProfile& edition = profile_of(t);
            PromptCommand& made = table.rows[n++];
            made = row;
            made.name = edition.command_word;
            made.match = switch_match(edition);
            made.help = edition.switch_help;
        }
    }
    return table;
}

// The prompt's commands, made once.
const CommandTable& table() {
    static const CommandTable made = make_table();
    return made;
}

bool name_matches(const char* name, Match match, const char* line) {
    switch (match) {
        case Match::Prefix:
            return starts_with_nocase(line, name);
        case Match::WholeLine:
            return equal_nocase(line, name);
        case Match::Word: {
            if (!starts_with_nocase(line, name)) return false;
            const char next = line[std::strlen(name)];
            return next == '\0' || next == ',' || is_scan_space(static_cast<unsigned char>(next));
        }
    }
    return false;
}

// The list's left column: wide enough for every form.
constexpr int list_column = 20;

void print_list_line(FILE* out, const char* form, const char* help) {
    std::fprintf(out, "  %-*s %s\n", list_column, form, help);
}

}  // namespace

std::span<const PromptCommand> prompt_commands() {
    return table().rows;
}

bool command_matches(const PromptCommand& command, const char* line) {
    return name_matches(command.name, command.match, line);
}

const PromptCommand* find_command(const char* line, Stage stage) {
    for (const PromptCommand& command : table().rows) {
        if (command.stage == stage && command_matches(command, line)) return &command;
    }
    return nullptr;
}

void print_command_list(FILE* out) {
    std::fprintf(out, "At the prompt (commands ignoring case):\n");
    print_list_line(out, "book [ch [v [end]]]", "print a book, a chapter, a verse or verses");
    print_list_line(out, "/pattern", "search the edition for pattern (ignoring case)");
    print_list_line(out, "book/pattern", "search one book");
    char form[64];
    for (const PromptCommand& command : table().rows) {
        std::snprintf(form, sizeof form, "%s%s", command.name,
                      command.argument != nullptr ? command.argument : "");
        print_list_line(out, form, command.help);
    }
    print_list_line(out, "Tab", "complete a book name, a command, or a file name after >");
    print_list_line(out, "Ctrl-C", "drop the line typed, or stop a passage or a search");
}

}  // namespace lectoran
