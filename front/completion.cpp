#include "front/completion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef LECTORAN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "front/prompt_commands.h"
#include "scripture/ascii.h"
#include "scripture/scan_int.h"
#include "scripture/translation.h"
#include "scripture/visible_controls.h"

namespace lectoran {

namespace {

// The edition whose book names Tab completes: libedit's callbacks take no
// argument of ours, so the prompt loop sets it before each line.
Translation completing_edition = Translation::Web;

#ifdef LECTORAN_HAVE_LIBEDIT
// The completing command that `word` is, or null.
const PromptCommand* completing_command(const std::string& word) {
    for (const PromptCommand& command : prompt_commands()) {
        if (command.completes && word == command.name) return &command;
    }
    return nullptr;
}

// libedit's generator: the next choice for `text` (state 0: the first), as
// a string it frees, or null after the last.
char* next_choice(const char* text, int state) {
    static std::vector<std::string> choices;
    static size_t next = 0;
    if (state == 0) {
        choices = first_word_choices(completing_edition, text);
        next = 0;
    }
    if (next >= choices.size()) return nullptr;
    return ::strdup(choices[next++].c_str());
}

// The same for the book after "*in".
char* next_scope_choice(const char* text, int state) {
    static std::vector<std::string> choices;
    static size_t next = 0;
    if (state == 0) {
        const char* line = rl_line_buffer != nullptr ? rl_line_buffer : "";
        choices = scope_choices(completing_edition, line,
                                static_cast<size_t>(rl_point) - std::strlen(text), text);
        next = 0;
    }
    if (next >= choices.size()) return nullptr;
    return ::strdup(choices[next++].c_str());
}

// When several names match, libedit lists matches[1] on and puts matches[0]
// (what they all begin with) into the line: the listed names are shown with
// their controls visible, as a book's text is, and the line gets the name as
// it is, to be opened exactly. A single match (matches[2] null) is put into
// the line whole and left alone.
void show_listed_controls(char** matches) {
    if (matches == nullptr || matches[0] == nullptr || matches[1] == nullptr ||
        matches[2] == nullptr)
        return;
    for (char** name = matches + 1; *name != nullptr; ++name) {
        std::string shown;
        append_text(shown, *name, true);
        if (shown == *name) continue;
        char* copy = ::strdup(shown.c_str());
        if (copy == nullptr) continue;
        std::free(*name);
        *name = copy;
    }
}
#endif

}  // namespace

namespace {

std::vector<std::string> choices_from(Translation edition, const char* prefix, bool commands) {
    std::vector<std::string> choices;
    auto add = [&](std::string word) {
        if (!starts_with_nocase(word.c_str(), prefix)) return;
        for (const std::string& c : choices) {
            if (c == word) return;
        }
        choices.push_back(std::move(word));
    };
    const BookList& list = profile_of(edition).books;
    for (int i = 1; i <= list.count; ++i) {
        const char* name = list.names[i];
        add(std::string(name, std::strcspn(name, " ")));
    }
    if (commands) {
        for (const PromptCommand& command : prompt_commands()) {
            if (command.completes) add(command.name);
        }
    }
    return choices;
}

}  // namespace

void complete_edition(Translation edition) {
    completing_edition = edition;
}

std::vector<std::string> first_word_choices(Translation edition, const char* prefix) {
    return choices_from(edition, prefix, true);
}

std::vector<std::string> scope_choices(Translation edition, const char* line, size_t start,
                                       const char* prefix) {
    // The second word of a line that begins with "*in" and a blank.
    const size_t in = std::strspn(line, " \t");
    if (!starts_with_nocase(line + in, "*in") ||
        !is_scan_space(static_cast<unsigned char>(line[in + 3])))
        return {};
    const size_t book = in + 3 + std::strspn(line + in + 3, " \t");
    if (book != start) return {};
    return choices_from(edition, prefix, false);
}

char** complete_line(const char* text, int start, int end) {
    (void)end;
#ifdef LECTORAN_HAVE_LIBEDIT
    rl_attempted_completion_over = 1;
    const char* line = rl_line_buffer != nullptr ? rl_line_buffer : "";
    if (std::strspn(line, " \t") >= static_cast<size_t>(start)) {
        // A book name is followed by a blank, and so is a command that
        // takes more; any other command is the whole line.
        std::vector<std::string> choices = first_word_choices(completing_edition, text);
        const PromptCommand* command =
            choices.size() == 1 ? completing_command(choices[0]) : nullptr;
        const bool whole = command != nullptr && command->argument == nullptr;
        rl_completion_append_character = whole ? '\0' : ' ';
        return rl_completion_matches(text, next_choice);
    }
    if (!scope_choices(completing_edition, line, static_cast<size_t>(start), text).empty()) {
        // "*in BOOK": the book, then a blank before the search.
        rl_completion_append_character = ' ';
        return rl_completion_matches(text, next_scope_choice);
    }
    if (line[0] == '>') {
        // The name is opened exactly as typed: nothing may follow it.
        rl_completion_append_character = '\0';
        char** matches = rl_completion_matches(text, rl_filename_completion_function);
        show_listed_controls(matches);
        return matches;
    }
#else
    (void)text;
    (void)start;
#endif
    return nullptr;
}

}  // namespace lectoran
