// Why a request printed nothing, said in one line on stderr while stdout
// stays as it was: at the prompt for lines that were no command, and on the
// command line before the book-list screen or after the "Looking for" line.
// Whole stdout and whole stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;

// Runs the reader as a child process on a small fixture library and compares stdout, stderr and
// exit status with exact text. Two tests feed a prompt session through stdin, one checking the
// lines that earn a reason and one the lines that must earn none. A third starts the program under
// another name to get another edition's book names, and the last passes requests as arguments,
// where the exit status matters too. The two streams are captured apart, so the tests fix the
// order of lines within each stream but not between them.
const std::string looking_john = "Looking for John \n";
// Stops just before the quoted word, so each expectation adds the word as typed and then a
// suggestion, or nothing when no name is close.
const std::string web_no_book = "snowler: no book of the World English Bible begins with ";

// Each call works on a fresh copy of the fixture, so no run sees what another left there. The name
// in `argv0` picks the edition: "snowler" starts in the World English, "pikrel" in the King James.
RunResult run_in_prompt_fixture(const std::vector<std::string>& args, const std::string& input,
                                const std::string& argv0 = "snowler") {
    TempDir dir;
    copy_fixture("prompt", dir.path);
    RunOptions o;
    o.argv0 = argv0;
    o.args = args;
    o.input = input;
    o.cwd = dir.path;
    o.timeout_seconds = 30;
    return run_program(o);
}

TEST(WhyNothing, AtThePromptEachLineThatPrintsNothingSaysWhyAndTheSessionGoesOn) {
    RunResult r = run_in_prompt_fixture({},
                                        "psalms 23\n"
                                        "jhon 3 2\n"
                                        "xyzzy\n"
                                        "john 9\n"
                                        "john 3 9\n"
                                        "john 3 9 12\n"
                                        "john 3 4 2\n"
                                        "john 1 2\n"
                                        "john 3 2\n"
                                        "*hlep\n"
                                        "*books please\n");
    // Eleven input lines give twelve prompts, the last one meeting the end of input before the
    // farewell. Lines whose book is unknown show a bare prompt, while those that name John print
    // the "Looking for" line even when no verse follows.
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web) + at(web) + at(web) +
                         at(web, looking_john) + at(web, looking_john) + at(web, looking_john) +
                         at(web, looking_john) + at(web, looking_john) +
                         at(web, looking_john + "3:2     | Web John three, verse two.\n") +
                         at(web) + at(web) + at(web) + farewell);
    // Ten messages for eleven lines, in input order, as "john 3 2" finds its verse. A range that
    // starts past the end ("3 9 12", with 4 verses) gets the same message as the single verse 9.
    EXPECT_EQ(r.err, web_no_book + "\"psalms\"; did you mean Psalm?\n" + web_no_book +
                         "\"jhon\"; did you mean John?\n" + web_no_book + "\"xyzzy\"\n" +
                         "snowler: John has 3 chapters\n"
                         "snowler: John 3 has verses 1 to 4\n"
                         "snowler: John 3 has verses 1 to 4\n"
                         "snowler: the range 4 to 2 is empty\n"
                         "snowler: John 1 has only verse 1\n"
                         "snowler: \"*hlep\" is no command; *help lists them\n"
                         "snowler: the command *books is the whole line\n");
    // Requests that found nothing do not count against a session, unlike on the command line.
    EXPECT_EQ(r.status, 0);
}

// The command stage's lines go on to the request stage too, and their words
// name no book: that is no news. Nor are our own commands and searches.
TEST(WhyNothing, NoWordAfterACommandLineOrForOurOwnCommandsAndSearches) {
    RunResult r = run_in_prompt_fixture({},
                                        "!true\n"
                                        ">psalms\n"
                                        "!true\n"
                                        "latin psalms\n"
                                        "kjv\n"
                                        "drv\n"
                                        "web\n"
                                        "?x\n"
                                        "*books\n"
                                        "*with\n"
                                        "*wrap\n"
                                        "*next\n"
                                        "*help\n"
                                        "john/nowhere\n"
                                        "xyz/love\n"
                                        "\n");
    // "latin psalms" yields only the edition's "running" line, with no lookup, and the next prompt
    // is already the Latin one. "*next", "xyz/love" and the empty line leave a bare prompt.
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web) + at(web) + at(web) +
                         at(web, running(lat)) + at(lat, running(kjv)) + at(kjv, running(drv)) +
                         at(drv, running(web)) + at(web, help_screen(web, "snowler")) +
                         at(web, book_list_screen(web, "snowler")) +
                         at(web, "Parallel editions: none\n") + at(web, wrap_report(9999)) +
                         at(web) + at(web, command_list) + at(web, "\t0 found\n") + at(web) +
                         at(web) + at(web) + farewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(WhyNothing, InTheCurrentEditionsOwnNames) {
    RunResult r = run_in_prompt_fixture({}, "gen 3\nexodus\n", "pikrel");
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") + at(kjv, "Looking for Genesis \n") +
                         at(kjv, "Looking for Exodus \n") + at(kjv) + farewell);
    // Exodus is book 2 of the list, hence `2.kjv`. A book file that cannot be opened is reported
    // with the system's reason, and the session still ends normally.
    EXPECT_EQ(r.err,
              "pikrel: Genesis has 1 chapter\npikrel: cannot open .//kjv.dir/2.kjv: No such "
              "file or directory\n");
}

struct ArgsCase {
    std::vector<std::string> args;
    // Compared with stdout as it stands: the cases that expect the book-list screen pass `list`
    // itself.
    std::string out;  // "" for the book-list screen
    std::string err;
    // 2 when the arguments name no book or hold an unknown option, 1 when the book was found but
    // nothing of it printed, 0 once any verse is printed.
    int status;
};

TEST(WhyNothing, OnTheCommandLine) {
    const std::string list = book_list_screen(web, "snowler");
    // A reversed range is reported before its bounds are looked at: 18 to 16 is called empty
    // although John 3 ends at verse 4. A range that only ends too far, 4 to 99, prints verse 4 and
    // stays silent.
    const ArgsCase cases[] = {
        {{"psalms"}, list, web_no_book + "\"psalms\"; did you mean Psalm?\n", 2},
        {{"sirach", "1", "1"},
         list,
         web_no_book +
             "\"sirach\"; the King James Bible, the Douay-Rheims Bible and the Latin Vulgate "
             "have it\n",
         2},
        {{"99"}, list, "snowler: the World English Bible has 66 books\n", 2},
        {{"--verbose", "john"}, list, "snowler: unknown option \"--verbose\" (see --help)\n", 2},
        {{"john", "999"}, looking_john, "snowler: John has 3 chapters\n", 1},
        {{"john", "3", "99"}, looking_john, "snowler: John 3 has verses 1 to 4\n", 1},
        {{"john", "3", "18", "16"}, looking_john, "snowler: the range 18 to 16 is empty\n", 1},
        {{"john", "x", "2"}, looking_john, "snowler: John has 3 chapters\n", 1},
        // What is printed is no failure, however little.
        {{"john", "3", "4", "99"}, looking_john + "3:4     | Web John three, verse four.\n", "", 0},
    };
    for (const ArgsCase& c : cases) {
        RunResult r = run_in_prompt_fixture(c.args, "");
        // The first argument labels a failure, so a case needs at least one; the "john" cases
        // share a label and are told apart by the values shown.
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, c.status) << c.args[0];
    }
}

}  // namespace
}  // namespace lectoran
