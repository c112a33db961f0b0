// The prompt's commands, one table: how each is recognised, which stage of a
// line's reading it belongs to, what it does, its help line and whether Tab
// completes it. Dispatch, completion, --help and "*help" all read it.
#pragma once

#include <cstdio>
#include <span>

namespace lectoran {

struct ReadingState;

// A line is read in two stages. The command stage acts on the first of its
// rows that matches (or on none), and the line then goes on, untouched or
// with its "!" or ">" made a blank, to the request stage, which sees every
// line: the first of its rows that matches answers the line, and a line that
// matches none is a passage request or a search.
enum class Stage { Command, Request };

// How a row's name is found at the start of a line, ignoring ASCII case.
enum class Match {
    Prefix,     // the line begins with the name ("!", ">", "lat", "?", "*wrap")
    WholeLine,  // the line is the name and nothing more ("kjv", "*quit")
    Word,       // the name, then the end of the line, a blank or a comma ("*with")
};

// What follows a row's action.
enum class Next {
    RequestStage,  // the line goes on to the request stage (every command-stage row)
    Prompt,        // the line is answered; the next prompt follows
    Quit,          // the session ends
};

struct PromptCommand {
    const char* name;  // as the list shows it and completion offers it
    Match match;
    Stage stage;
    const char* argument;  // what may follow the name, as the list shows it; null: nothing
    Next (*handler)(ReadingState& state, char* line);
    const char* help;  // the list's line about it
    bool completes;    // Tab offers it as a first word
};

// Every prompt command, the command stage's rows first, each stage in the
// order its rows are tried.
std::span<const PromptCommand> prompt_commands();

// True when `line` begins with the command as its row's match says.
bool command_matches(const PromptCommand& command, const char* line);

// The first row of `stage` that `line` matches, or null.
const PromptCommand* find_command(const char* line, Stage stage);

// Prints the list of everything the prompt answers, one line each: a passage
// request and a search, every command of the table, then the keys.
void print_command_list(FILE* out);

}  // namespace lectoran
