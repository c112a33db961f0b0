// The prompt's command table: which row of each stage a line is taken for,
// and the list that "*help" prints from it, at the prompt.
#include "front/prompt_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;

struct LineCase {
    const char* line;
    const char* command_stage;  // the row's name, or null for none
    const char* request_stage;
};

const char* name_of(const PromptCommand* command) {
    return command != nullptr ? command->name : nullptr;
}

TEST(PromptCommands, EachLineFindsItsRowInEachStage) {
    const LineCase cases[] = {
        {"!echo hi", "!", nullptr},
        {">notes", ">", nullptr},
        {">*quit", ">", nullptr},  // the rest is a request, not "*quit"
        {"lat", "lat", nullptr},
        {"LATIN gen 1", "lat", nullptr},
        {"la", nullptr, nullptr},
        {"kjv", "kjv", nullptr},
        {"KjV", "kjv", nullptr},
        {"kjv ", nullptr, nullptr},
        {"drv", "drv", nullptr},
        {"web", "web", nullptr},
        {"?x", "?", nullptr},
        {"*books", "*books", nullptr},
        {"*books 1", nullptr, nullptr},
        {"*with", nullptr, "*with"},
        {"*WITH kjv", nullptr, "*with"},
        {"*with,kjv", nullptr, "*with"},
        {"*within", nullptr, nullptr},
        {"*wrap", nullptr, "*wrap"},
        {"*wrapper 12", nullptr, "*wrap"},
        {"*quit", nullptr, "*quit"},
        {"*quitx", nullptr, nullptr},
        {"*next", nullptr, "*next"},
        {"*PREV", nullptr, "*prev"},
        {"*next 1", nullptr, nullptr},
        {"*help", nullptr, "*help"},
        {"*Help", nullptr, "*help"},
        {"*help me", nullptr, nullptr},
        {"john 3 16", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const LineCase& c : cases) {
        EXPECT_STREQ(name_of(find_command(c.line, Stage::Command)), c.command_stage) << c.line;
        EXPECT_STREQ(name_of(find_command(c.line, Stage::Request)), c.request_stage) << c.line;
    }
}

RunResult run_session(const std::string& input, const std::string& argv0 = "snowler") {
    TempDir dir;
    copy_fixture("prompt", dir.path);
    RunOptions o;
    o.argv0 = argv0;
    o.input = input;
    o.cwd = dir.path;
    o.timeout_seconds = 30;
    return run_program(o);
}

TEST(PromptCommands, HelpListsEveryCommandInAnyEdition) {
    RunResult r = run_session("*help\nkjv\n*HELP\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, command_list) + at(web, running(kjv)) +
                         at(kjv, command_list) + at(kjv) + farewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The list goes to the screen only; "*help" with more is a request that
// names no book, and prints nothing but the reason.
TEST(PromptCommands, HelpIsTheWholeLineAndIsNotCopied) {
    TempDir dir;
    copy_fixture("prompt", dir.path);
    RunOptions o;
    o.input = ">copy\n*help\n*help me\n";
    o.cwd = dir.path;
    o.timeout_seconds = 30;
    RunResult r = run_program(o);
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web) + at(web, command_list) + at(web) +
                         at(web) + farewell);
    EXPECT_EQ(r.err, "snowler: the command *help is the whole line\n");
    EXPECT_EQ(read_file(dir / "copy"), "");
}

}  // namespace
}  // namespace lectoran
