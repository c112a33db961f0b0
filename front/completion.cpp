#include "front/completion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef LECTORAN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

#include "scripture/ascii.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The command words a line can begin with.
const char* const command_words[] = {
    "*wrap", "*books", "*quit", "*next", "*prev", "*with", "kjv", "drv", "web", "lat",
};

#ifdef LECTORAN_HAVE_LIBEDIT
bool is_command_word(const std::string& word) {
    for (const char* command : command_words) {
        if (word == command) return true;
    }
    return false;
}

// libedit's generator: the next choice for `text` (state 0: the first), as
// a string it frees, or null after the last.
char* next_choice(const char* text, int state) {
    static std::vector<std::string> choices;
    static size_t next = 0;
    if (state == 0) {
        choices = first_word_choices(text);
        next = 0;
    }
    if (next >= choices.size()) return nullptr;
    return ::strdup(choices[next++].c_str());
}
#endif

}  // namespace

std::vector<std::string> first_word_choices(const char* prefix) {
    std::vector<std::string> choices;
    auto add = [&](std::string word) {
        if (!starts_with_nocase(word.c_str(), prefix)) return;
        for (const std::string& c : choices) {
            if (c == word) return;
        }
        choices.push_back(std::move(word));
    };
    const BookList& list = current_profile().books;
    for (int i = 1; i <= list.count; ++i) {
        const char* name = list.names[i];
        add(std::string(name, std::strcspn(name, " ")));
    }
    for (const char* word : command_words)
        add(word);
    return choices;
}

char** complete_line(const char* text, int start, int end) {
    (void)end;
#ifdef LECTORAN_HAVE_LIBEDIT
    rl_attempted_completion_over = 1;
    const char* line = rl_line_buffer != nullptr ? rl_line_buffer : "";
    if (std::strspn(line, " \t") >= static_cast<size_t>(start)) {
        // A book name is followed by a blank; a command is the whole line
        // (only "*wrap" and "*with" take more).
        std::vector<std::string> choices = first_word_choices(text);
        bool command = choices.size() == 1 && is_command_word(choices[0]) &&
                       choices[0] != "*wrap" && choices[0] != "*with";
        rl_completion_append_character = command ? '\0' : ' ';
        return rl_completion_matches(text, next_choice);
    }
    if (line[0] == '>') {
        // The name is opened exactly as typed: nothing may follow it.
        rl_completion_append_character = '\0';
        return rl_completion_matches(text, rl_filename_completion_function);
    }
#else
    (void)text;
    (void)start;
#endif
    return nullptr;
}

}  // namespace lectoran
