// The interactive prompt loop, driven through a pipe with scripted input: every
// test compares the whole of standard output.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;  // running the reader, and the screens it prints

// Passages of the fixture books (tests/fixtures/prompt).
const std::string looking_genesis = "Looking for Genesis \n";
// A verse line pads its reference to eight columns, here "1:1" and five blanks, before "| " and
// the text. The edition's name is part of the text, so a passage taken from the wrong edition
// fails the comparison.
const std::string gen_1_1 = "1:1     | Web Genesis one, verse one.\n";
const std::string gen_1_2 = "1:2     | Web Genesis one, verse two.\n";
const std::string gen_2_1 = "2:1     | Web Genesis two, verse one.\n";
const std::string web_genesis = looking_genesis + "0:0     The First Book of Moses\n" +
                                "1:0     \n" + gen_1_1 + gen_1_2 + "2:0     \n" + gen_2_1;
// Expected ahead of the passage even when no verse follows: "john 3 2-3" prints this line and
// nothing more on the screen.
const std::string looking_john = "Looking for John \n";
// Leaves out the "Looking for" line, so that it can be the tail of web_john and also, after
// looking_john, the answer to "JOHN 3".
const std::string john_3 =
    "3:0     \n"
    "3:1     | Web John three, verse one.\n"
    "3:2     | Web John three, verse two.\n"
    "3:3     | Web John three, verse three.\n"
    "3:4     | Web John three, verse four.\n";
const std::string web_john = looking_john + "0:0     The Gospel of John\n" +
                             "1:0     \n"
                             "1:1     | Web John one, verse one.\n"
                             "2:0     \n"
                             "2:1     | Web John two, verse one.\n" +
                             john_3;
const std::string john_3_2 = "3:2     | Web John three, verse two.\n";
const std::string john_3_3 = "3:3     | Web John three, verse three.\n";
const std::string kjv_gen_1_1 = looking_genesis + "1:1     | Kjv Genesis one, verse one.\n";
// The Drv edition spells the book name in lower case, so looking_genesis cannot be reused here.
const std::string drv_gen_1_1 = "Looking for genesis \n1:1     | Drv genesis one, verse one.\n";
const std::string lat_gen_1_1 = looking_genesis + "1:1     | Lat Genesis one, verse one.\n";

// A session started without arguments, as `argv0`, in a fresh folder holding
// the fixture books.
struct Session {
    // Kept next to the result so that a test can prepare files before the run and read what the
    // run left behind after it.
    TempDir dir;
    RunResult result;
    std::string file(const std::string& name) const { return read_file(dir / name); }
    // Tells a missing file from an empty one. The case ">*wrap 5" needs this, as it expects a file
    // named "*wrap 5" with nothing in it.
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

// Fills `s` instead of returning a Session because the ASSERT macros of GoogleTest need a function
// returning void. A fatal failure in here leaves this helper alone; the calling test still goes on
// to its own comparisons.
void run_session(Session& s, const std::string& input, const std::string& argv0 = "snowler",
                 const std::string& stdout_path = "") {
    // Some tests copy the fixture and add files of their own before calling this, so the copy here
    // then runs over a folder that is already filled.
    copy_fixture("prompt", s.dir.path);
    RunOptions o;
    o.argv0 = argv0;
    o.input = input;
    o.cwd = s.dir.path;
    o.stdout_path = stdout_path;
    o.timeout_seconds = 30;
    s.result = run_program(o);
    ASSERT_FALSE(s.result.timed_out);
}

// ---- One row per command and per command-test order. ----

struct SessionCase {
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // Selects the starting edition: the cases expect web for "snowler", kjv for "pikrel", drv for
    // "mildon" and lat for "corvane". The name also appears in the help screen and in front of
    // each error message.
    const char* argv0;
    std::string input;
    std::string output;                                           // the whole of standard output
    // Just the files listed here are checked; another file left in the folder does not fail the
    // case.
    std::vector<std::pair<std::string, std::string>> files = {};  // files the session leaves
    std::string err = "";  // the whole of stderr: why a line printed nothing
};

// Parameterised tests print a case by its name only.
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << c.name;
}

class PromptSession : public ::testing::TestWithParam<SessionCase> {};

// The checks are EXPECTs, so one failing case shows its differences in output, errors, status and
// files together. Status 0 is expected throughout the table, also where a request finds no book:
// an unanswered request is no failure of the program.
TEST_P(PromptSession, WholeOutput) {
    const SessionCase& c = GetParam();
    Session s;
    run_session(s, c.input, c.argv0);
    EXPECT_EQ(s.result.out, c.output);
    EXPECT_EQ(s.result.err, c.err);
    EXPECT_EQ(s.result.status, 0);
    for (const auto& [name, content] : c.files) {
        EXPECT_TRUE(s.exists(name)) << "missing file '" << name << "'";
        EXPECT_EQ(s.file(name), content) << "file '" << name << "'";
    }
}

// Serves as the opening screen of the "snowler" sessions and as the answer to "?" while web is the
// current edition. After a switch, or under another program name, the screen has to be built anew
// with help_screen.
const std::string web_help = help_screen(web, "snowler");

// Expected output reads as the opening screen, one at() for each prompt with what its line
// printed, and the farewell. "lat" then "gen 1 1" gives at(web, running(lat)), since the
// announcement still follows the old edition's prompt, then at(lat, lat_gen_1_1), then at(lat) for
// the prompt that meets the end of input. After "*quit" no further prompt comes, so its own
// at(web) is the last one.
std::vector<SessionCase> session_cases() {
    // Lines with "!" or ">" go through two stages, and the rest after the first character is also
    // read as a request. In "!gen 1 1 2>/dev/null" the shell's complaint is thrown away, while the
    // request scan takes gen, 1, 1, 2 and stops at ">", which prints verses 1 to 2 of chapter 1.
    return {
        // Start-up: the help screen once, then the prompt of the edition.
        {"empty_input_is_end_of_input", "snowler", "", web_help + at(web) + farewell},
        {"pikrel_starts_in_kjv", "pikrel", "", help_screen(kjv, "pikrel") + at(kjv) + farewell},
        {"mildon_starts_in_drv", "mildon", "gen 1 1\n",
         help_screen(drv, "mildon") + at(drv, drv_gen_1_1) + at(drv) + farewell},
        {"corvane_announces_lat_first", "corvane", "",
         running(lat) + help_screen(lat, "corvane") + at(lat) + farewell},

        // "!": the shell's output comes after the prompt, then the request stage.
        {"bang_runs_the_shell", "snowler", "!echo hi\n",
         web_help + at(web, "hi\n") + at(web) + farewell},
        {"bang_line_is_a_request_too", "snowler", "!gen 1 1 2>/dev/null\n",
         web_help + at(web, looking_genesis + gen_1_1 + gen_1_2) + at(web) + farewell},
        {"bang_hands_over_the_whole_line", "snowler", "!echo a;echo b\n",
         web_help + at(web, "a\nb\n") + at(web) + farewell},

        // ">": the file, then the request stage prints into it as well.
        {"gt_gen_opens_gen_and_prints_genesis",
         "snowler",
         ">gen\n",
         web_help + at(web, web_genesis) + at(web) + farewell,
         {{"gen", web_genesis}}},
        {"gt_blank_name_keeps_the_blank",
         "snowler",
         "> out\njohn 3 2\n",
         web_help + at(web) + at(web, looking_john + john_3_2) + at(web) + farewell,
         {{" out", looking_john + john_3_2}}},
        {"gt_then_quit_word_is_no_quit",
         "snowler",
         ">*quit\ngen 1 1\n",
         web_help + at(web) + at(web, looking_genesis + gen_1_1) + at(web) + farewell,
         {{"*quit", looking_genesis + gen_1_1}}},
        {"gt_then_wrap_word_is_no_wrap",
         "snowler",
         ">*wrap 5\n*wrap\n",
         web_help + at(web) + at(web, wrap_report(9999)) + at(web) + farewell,
         {{"*wrap 5", ""}}},

        // Switching: "lat" on three characters, the others on the whole line.
        {"lat_switches", "snowler", "lat\ngen 1 1\n",
         web_help + at(web, running(lat)) + at(lat, lat_gen_1_1) + at(lat) + farewell},
        {"latin_switches", "snowler", "latin\n",
         web_help + at(web, running(lat)) + at(lat) + farewell},
        {"lat_with_anything_switches", "snowler", "LAT gen 1 1\n",
         web_help + at(web, running(lat)) + at(lat) + farewell},
        {"kjv_switches", "snowler", "kjv\ngen 1 1\n",
         web_help + at(web, running(kjv)) + at(kjv, kjv_gen_1_1) + at(kjv) + farewell},
        {"kjv_capitals_switch", "snowler", "KJV\n",
         web_help + at(web, running(kjv)) + at(kjv) + farewell},
        {"kjv_mixed_case_switches", "snowler", "kJv\n",
         web_help + at(web, running(kjv)) + at(kjv) + farewell},
        {"kjv_with_trailing_blank_is_a_request",
         "snowler",
         "kjv \n",
         web_help + at(web) + at(web) + farewell,
         {},
         "snowler: no book of the World English Bible begins with \"kjv\"; the command kjv is the "
         "whole line\n"},
        {"kjv_with_more_is_a_request",
         "snowler",
         "kjv 1 1\n",
         web_help + at(web) + at(web) + farewell,
         {},
         "snowler: no book of the World English Bible begins with \"kjv\"; the command kjv is the "
         "whole line\n"},
        {"drv_switches", "snowler", "DRV\ngen 1 1\n",
         web_help + at(web, running(drv)) + at(drv, drv_gen_1_1) + at(drv) + farewell},
        {"web_switches", "pikrel", "Web\ngen 1 1\n",
         help_screen(kjv, "pikrel") + at(kjv, running(web)) + at(web, looking_genesis + gen_1_1) +
             at(web) + farewell},
        {"web_again_announces", "snowler", "web\n",
         web_help + at(web, running(web)) + at(web) + farewell},
        {"switches_in_a_row", "snowler", "lat\ndrv\nkjv\nweb\n",
         web_help + at(web, running(lat)) + at(lat, running(drv)) + at(drv, running(kjv)) +
             at(kjv, running(web)) + at(web) + farewell},

        // "?" on the first character shows the help of the current edition.
        {"question_mark_shows_help", "snowler", "?\n",
         web_help + at(web, web_help) + at(web) + farewell},
        {"question_mark_with_more_shows_help", "snowler", "?x\n",
         web_help + at(web, web_help) + at(web) + farewell},
        {"help_after_switch_is_the_new_edition", "snowler", "kjv\n?\n",
         web_help + at(web, running(kjv)) + at(kjv, help_screen(kjv, "snowler")) + at(kjv) +
             farewell},

        // "*books" on the whole line.
        {"books_lists_books", "snowler", "*books\n",
         web_help + at(web, book_list_screen(web, "snowler")) + at(web) + farewell},
        {"books_in_capitals", "mildon", "*BOOKS\n",
         help_screen(drv, "mildon") + at(drv, book_list_screen(drv, "mildon")) + at(drv) +
             farewell},
        {"books_with_more_is_a_request",
         "snowler",
         "*books 1\n",
         web_help + at(web) + at(web) + farewell,
         {},
         "snowler: the command *books is the whole line\n"},

        // "*wrap" on five characters: set and report.
        {"wrap_reports_9999_at_start", "snowler", "*wrap\n",
         web_help + at(web, wrap_report(9999)) + at(web) + farewell},
        {"wrap_capitals_set_40", "snowler", "*WRAP 40\n*wrap\n",
         web_help + at(web, wrap_report(40)) + at(web, wrap_report(40)) + at(web) + farewell},
        {"wrap_number_right_after_the_word", "snowler", "*wrap-3\n",
         web_help + at(web, wrap_report(-3)) + at(web) + farewell},
        {"wrap_on_five_characters_only", "snowler", "*wrapper 12\n",
         web_help + at(web, wrap_report(9999)) + at(web) + farewell},
        {"wrap_zero_becomes_999999_once_used", "snowler", "*wrap 0\n*wrap\ngen 1 1\n*wrap\n",
         web_help + at(web, wrap_report(0)) + at(web, wrap_report(0)) +
             at(web, looking_genesis + gen_1_1) + at(web, wrap_report(999999)) + at(web) +
             farewell},
        {"wrap_column_reaches_the_formatter", "snowler", "*wrap 10\ngen 1 1\n",
         web_help + at(web, wrap_report(10)) +
             at(web, looking_genesis + "1:1     | Web Genesis\n\tone, verse\n\tone.\n") + at(web) +
             farewell},

        // "*quit" on the whole line.
        {"quit_ends_the_program", "snowler", "*quit\ngen 1 1\n", web_help + at(web) + farewell},
        {"quit_in_capitals", "snowler", "*QUIT\ngen 1 1\n", web_help + at(web) + farewell},
        {"quitx_is_a_request",
         "snowler",
         "*quitx\ngen 1 1\n",
         web_help + at(web) + at(web, looking_genesis + gen_1_1) + at(web) + farewell,
         {},
         "snowler: \"*quitx\" is no command; *help lists them\n"},
        {"quit_with_trailing_blank_is_a_request",
         "snowler",
         "*quit \n",
         web_help + at(web) + at(web) + farewell,
         {},
         "snowler: the command *quit is the whole line\n"},

        // Requests: one "%s %d %d %d" scan of the whole line.
        {"empty_and_blank_lines_print_nothing", "snowler", "\n   \t\n",
         web_help + at(web) + at(web) + at(web) + farewell},
        {"whole_book", "snowler", "john\n", web_help + at(web, web_john) + at(web) + farewell},
        {"whole_chapter_in_capitals", "snowler", "JOHN 3\n",
         web_help + at(web, looking_john + john_3) + at(web) + farewell},
        {"one_verse", "snowler", "john 3 2\n",
         web_help + at(web, looking_john + john_3_2) + at(web) + farewell},
        {"verse_range_blanks_and_tabs", "snowler", "  john\t3  2 \t 3  \n",
         web_help + at(web, looking_john + john_3_2 + john_3_3) + at(web) + farewell},
        {"scan_stops_at_x_whole_book", "snowler", "john x 16\n",
         web_help + at(web, web_john) + at(web) + farewell},
        {"dash_reads_negative_end_verse",
         "snowler",
         "john 3 2-3\n",
         web_help + at(web, looking_john) + at(web) + farewell,
         {},
         "snowler: the range 2 to -3 is empty\n"},
        {"book_by_number", "snowler", "43 3 2\n",
         web_help + at(web, looking_john + john_3_2) + at(web) + farewell},
        {"no_book_prints_nothing",
         "snowler",
         "jobs 1 1\nhello\n",
         web_help + at(web) + at(web) + at(web) + farewell,
         {},
         "snowler: no book of the World English Bible begins with \"jobs\"; did you mean Job?\n"
         "snowler: no book of the World English Bible begins with \"hello\"\n"},
        {"last_line_without_newline", "snowler", "john 3 2",
         web_help + at(web, looking_john + john_3_2) + at(web) + farewell},
    };
}

// GoogleTest evaluates session_cases() when it is initialised from main, not while globals are
// being set up, so the strings above, web_help among them, are ready by the time the table is
// built.
INSTANTIATE_TEST_SUITE_P(Commands, PromptSession, ::testing::ValuesIn(session_cases()),
                         [](const ::testing::TestParamInfo<SessionCase>& info) {
                             // Gives full names such as
                             // Commands/PromptSession.WholeOutput/lat_switches, so a single case
                             // can be picked with a test filter.
                             return std::string(info.param.name);
                         });

// ---- The output file. ----

TEST(PromptOutputFile, LivesAcrossLinesAndSwitchesUntilBang) {
    // Nine lines give ten prompts, the last one meeting the end of input. "gen 1 1" is asked twice
    // in kjv, before and after "!true"; both answers reach the screen, but the file holds the
    // passage once, which shows that "!" closed it.
    Session s;
    const std::string script =
        ">notes.txt\n"
        "john 3 2\n"
        "?\n"
        "*books\n"
        "*wrap\n"
        "kjv\n"
        "gen 1 1\n"
        "!true\n"
        "gen 1 1\n";
    run_session(s, script);
    EXPECT_EQ(s.result.out, web_help + at(web) + at(web, looking_john + john_3_2) +
                                at(web, web_help) + at(web, book_list_screen(web, "snowler")) +
                                at(web, wrap_report(9999)) + at(web, running(kjv)) +
                                at(kjv, kjv_gen_1_1) + at(kjv) + at(kjv, kjv_gen_1_1) + at(kjv) +
                                farewell);
    // "notes.txt" and "true" are also tried as requests and name no book. After ">" or "!" that
    // passes in silence, while a plain line such as "hello" would get a reason on stderr.
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.status, 0);
    // Only the passages go into the file, each one a second reading of its book.
    EXPECT_EQ(s.file("notes.txt"), looking_john + john_3_2 + kjv_gen_1_1);
}

TEST(PromptOutputFile, NextGtClosesTheFirstAndTruncates) {
    Session s;
    copy_fixture("prompt", s.dir.path);
    write_file(s.dir / "second.txt", "old text that is longer than what comes\n");
    run_session(s, ">first.txt\ngen 1 1\n>second.txt\ngen 1 2\n");
    EXPECT_EQ(s.result.out, web_help + at(web) + at(web, looking_genesis + gen_1_1) + at(web) +
                                at(web, looking_genesis + gen_1_2) + at(web) + farewell);
    // Holds the first passage and nothing of the second, so the second ">" replaces the output
    // file and does not add another one beside it.
    EXPECT_EQ(s.file("first.txt"), looking_genesis + gen_1_1);
    EXPECT_EQ(s.file("second.txt"), looking_genesis + gen_1_2);
    EXPECT_EQ(s.result.status, 0);
}

// The passage is far shorter than a usual stream buffer, so it reaches the file only if the
// "*quit" path closes or flushes the stream. The table above covers the same for sessions that run
// to the end of input.
TEST(PromptOutputFile, OpenAtQuitIsFlushed) {
    Session s;
    run_session(s, ">kept\njohn 3 3\n*quit\n");
    EXPECT_EQ(s.result.out,
              web_help + at(web) + at(web, looking_john + john_3_3) + at(web) + farewell);
    EXPECT_EQ(s.file("kept"), looking_john + john_3_3);
}

TEST(PromptOutputFile, CannotOpenIsOneLineAndNoFile) {
    Session s;
    copy_fixture("prompt", s.dir.path);
    write_file(s.dir / "plain", "a plain file\n");
    std::filesystem::create_directory(s.dir / "folder");
    // A path that leads through a plain file fails with "Not a directory", and opening a folder
    // for writing fails with "Is a directory". Both hold for root as well, which a test built on
    // missing permissions could not count on.
    const std::string under_file = s.dir / "plain/notes.txt";
    const std::string folder = s.dir / "folder";
    run_session(s, ">first\n>" + under_file + "\ngen 1 1\n>" + folder + "\ngen 1 2\n");
    // Each failing ">" line uses up its prompt and prints nothing on the screen. The requests
    // after it are still answered there, so a failed open does not end the session.
    EXPECT_EQ(s.result.out, web_help + at(web) + at(web) + at(web, looking_genesis + gen_1_1) +
                                at(web) + at(web, looking_genesis + gen_1_2) + at(web) + farewell);
    EXPECT_EQ(s.result.err, "snowler: cannot open " + under_file + ": Not a directory\n" +
                                "snowler: cannot open " + folder + ": Is a directory\n");
    // The session ran on to its normal end, yet the failed opens are remembered in the exit
    // status.
    EXPECT_EQ(s.result.status, 1);
    // The earlier file was closed by the failing ">" line, before the request.
    EXPECT_EQ(s.file("first"), "");
}

// The file gets its second reading of a book file that cannot be opened,
// which is reported once, as without a ">" file.
TEST(PromptOutputFile, MissingBookFileIsReportedOnce) {
    // The run without a ">" file is the reference: comparing the two error texts shows that the
    // second reading adds no message, without spelling out the message here.
    Session with_file, without_file;
    run_session(without_file, "exodus 1 1\n");
    run_session(with_file, ">notes.txt\nexodus 1 1\n");
    const std::string looking_exodus = "Looking for Exodus \n";
    EXPECT_EQ(with_file.result.out,
              web_help + at(web) + at(web, looking_exodus) + at(web) + farewell);
    // The "Looking for" line is written before the book file is opened, so it stands in the output
    // file although no verse follows.
    EXPECT_EQ(with_file.file("notes.txt"), looking_exodus);
    EXPECT_EQ(with_file.result.err, without_file.result.err);
    // The first and the last match being the same means there is at most one. The two are also
    // equal when there is none, so the check for npos below is needed to make it exactly one.
    EXPECT_EQ(without_file.result.err.find("cannot open"),
              without_file.result.err.rfind("cannot open"));
    EXPECT_NE(without_file.result.err.find("cannot open"), std::string::npos);
}

TEST(PromptOutputFile, FullDiskIsReportedOnceAndTheReaderGoesOn) {
    Session s;
    // Opening /dev/full succeeds and writing to it fails for lack of space. Two passages are lost
    // there, but one message is expected. "gen 2 1" then asks for a chapter that the Kjv fixture
    // lacks, so the screen and "ok" get the "Looking for" line alone.
    run_session(s, ">/dev/full\ngen 1 1\ngen 1 2\n>ok\ngen 2 1\n", "pikrel");
    const std::string kjv_gen_1_2 = looking_genesis + "1:2     | Kjv Genesis one, verse two.\n";
    EXPECT_EQ(s.result.out, help_screen(kjv, "pikrel") + at(kjv) + at(kjv, kjv_gen_1_1) +
                                at(kjv, kjv_gen_1_2) + at(kjv) + at(kjv, looking_genesis) +
                                at(kjv) + farewell);
    // The reason for the empty answer also comes once, although the request is carried out for the
    // screen and again for the file.
    EXPECT_EQ(s.result.err,
              "pikrel: cannot write /dev/full: No space left on device\n"
              "pikrel: Genesis has 1 chapter\n");
    // The next file works as usual; the lost output still shows in the status.
    EXPECT_EQ(s.file("ok"), looking_genesis);
    EXPECT_EQ(s.result.status, 1);
}

TEST(PromptOutputFile, FullDiskIsReportedWhenItHappens) {
    // The missing Exodus file is reported by the printer on the next line; the
    // write error of the line before must already be on stderr by then.
    Session s;
    run_session(s, ">/dev/full\ngen 1 1\nexodus 1 1\n");
    const std::string full = "snowler: cannot write /dev/full: No space left on device\n";
    // Compares the beginning only, because the message about the Exodus file follows and its
    // wording is not fixed here. If stderr is shorter than `full`, substr returns what there is
    // and the comparison fails normally.
    EXPECT_EQ(s.result.err.substr(0, full.size()), full);
    // Searching from behind the first message makes sure that closing the file at the end does not
    // report the same error again.
    EXPECT_EQ(s.result.err.find("cannot write", full.size()), std::string::npos) << s.result.err;
    EXPECT_EQ(s.result.status, 1);
}

TEST(PromptOutputFile, FullDiskWithNoPassageIsReportedAtClose) {
    Session s;
    // Nothing is written before the close: no error to report.
    run_session(s, ">/dev/full\n*quit\n");
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.status, 0);
    // A passage that fits the stream's buffer fails at the latest at close.
    Session t;
    // The exact comparison accepts a report made after the passage or at the close, but not one at
    // each.
    run_session(t, ">/dev/full\ngen 1 1\n");
    EXPECT_EQ(t.result.err, "snowler: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(t.result.status, 1);
}

// ---- Standard output to a file, and its write errors. ----

TEST(PromptStdout, ShellOutputLandsAfterThePromptInAFile) {
    Session s;
    // A folder apart from the session's own, so the captured output does not lie among the files
    // the reader works with.
    TempDir out;
    // Standard output is fully buffered when it is a file, while the shell writes to it directly.
    // The reader has to flush its prompt before it starts the shell, or "hi" would land ahead of
    // the prompt it answers.
    run_session(s, "gen 1 1\n!echo hi\n!printf 'x\\n'\njohn 3 2\n", "snowler", out / "stdout");
    EXPECT_EQ(s.result.out, "");
    EXPECT_EQ(read_file(out / "stdout"), web_help + at(web, looking_genesis + gen_1_1) +
                                             at(web, "hi\n") + at(web, "x\n") +
                                             at(web, looking_john + john_3_2) + at(web) + farewell);
    EXPECT_EQ(s.result.status, 0);
}

// Reads from `fd` until `text` has arrived or 20 seconds have passed.
bool wait_for(int fd, const std::string& text, std::string& seen) {
    // One deadline for the whole call: text that trickles in does not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char chunk[4096];
    // Searches all that has been read so far, so text split over two reads is found, and text that
    // came with an earlier call is found without waiting.
    while (seen.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd p{fd, POLLIN, 0};
        // The time left is tested first because poll takes a negative timeout as a wait without
        // limit. A timeout, an error and an interrupted poll all count as failure.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Zero means that the other side has closed its end, so the text can no longer arrive and
        // waiting out the deadline would be pointless.
        if (n <= 0) return false;
        seen.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

TEST(PromptStdout, PromptIsOutBeforeTheReaderWaitsForALine) {
    // A user at the other end of two pipes: each prompt must arrive before the
    // line that answers it is written.
    TempDir dir;
    copy_fixture("prompt", dir.path);
    // Element 0 of each pair is the reading end and element 1 the writing end. The reader gets
    // in[0] and out[1], the test keeps in[1] and out[0].
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        // The originals have to go once they are duplicated. If the child kept in[1], it would
        // hold its own input open, and closing in[1] in the parent would never bring the end of
        // input.
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        // Leaves with _exit so that the copied test process neither runs exit handlers nor flushes
        // buffers inherited from its parent. 126 and 127 tell a failed chdir from a failed exec.
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        ::unsetenv("LECTORAN_TEXTS");
        const std::string binary = testing::reader_binary();
        // A writable array because execv takes pointers to non-const char. The name makes the
        // reader start in web, as web_help expects.
        char name[] = "snowler";
        char* argv[] = {name, nullptr};
        ::execv(binary.c_str(), argv);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Shared by the three waits: each expected text begins with the whole of the one before, so
    // the output is matched from the very start each time.
    std::string seen;
    const std::string first = web_help + at(web);
    EXPECT_TRUE(wait_for(out[0], first, seen)) << seen;
    const std::string line = "gen 1 1\n";
    // Written only after the wait for the first prompt. A reader that kept its prompt in a buffer
    // until the next read would let that wait run into its deadline.
    ASSERT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string second = first + looking_genesis + gen_1_1 + at(web);
    EXPECT_TRUE(wait_for(out[0], second, seen)) << seen;
    ::close(in[1]);
    // Closing the writing end is the end of input for the reader, which answers with the farewell
    // and no new prompt.
    EXPECT_TRUE(wait_for(out[0], second + farewell, seen)) << seen;
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // wait_for is content when the text occurs somewhere in what it has read; this comparison also
    // rules out anything before or after it.
    EXPECT_EQ(seen, second + farewell);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Help screen, passage and second help screen all go to the full device, and one message on stderr
// is expected for the lot.
TEST(PromptStdout, WriteErrorGivesStatusOne) {
    Session s;
    run_session(s, "gen 1 1\n?\n", "snowler", "/dev/full");
    EXPECT_EQ(s.result.err, "snowler: cannot write standard output: No space left on device\n");
    EXPECT_EQ(s.result.status, 1);
}

TEST(PromptStdin, ReadErrorEndsAsQuit) {
    // A folder as standard input: the first read fails. The reader ends as at
    // "*quit", once, instead of prompting again and again.
    Session s;
    copy_fixture("prompt", s.dir.path);
    RunOptions o;
    // Run without run_session, which feeds its input as text and has no way to name a path for it.
    // A folder can be opened for reading, but read then fails with "Is a directory".
    o.stdin_path = s.dir.path;
    o.cwd = s.dir.path;
    o.timeout_seconds = 30;
    RunResult r = run_program(o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, web_help + at(web) + farewell);
    EXPECT_EQ(r.err, "snowler: cannot read standard input: Is a directory\n");
    // The screen looks as after "*quit"; the status is what tells a failed read from a regular
    // end.
    EXPECT_EQ(r.status, 1);
}

// ---- Line ends and long lines. ----

TEST(PromptLines, CrlfScriptBehavesAsLf) {
    // A carriage return left on the line would break both kinds of rule: "kjv" and "*quit" must
    // match the whole line, and "> out" would create a file with the return in its name.
    const std::string lf =
        "kjv\n> out\ngen 1 1\n*wrap 30\n*wrap\n?\nweb\n*books\njohn 3 2\n*quit\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Session a, b;
    run_session(a, lf);
    run_session(b, crlf);
    EXPECT_EQ(b.result.out, a.result.out);
    // Checked against the full text as well, since two runs that are wrong in the same way would
    // still equal each other. The wrap column of 30 changes nothing in the John passage: its text,
    // "Web John three, verse two.", has 26 characters.
    EXPECT_EQ(b.result.out, web_help + at(web, running(kjv)) + at(kjv) + at(kjv, kjv_gen_1_1) +
                                at(kjv, wrap_report(30)) + at(kjv, wrap_report(30)) +
                                at(kjv, help_screen(kjv, "snowler")) + at(kjv, running(web)) +
                                at(web, book_list_screen(web, "snowler")) +
                                at(web, looking_john + john_3_2) + at(web) + farewell);
    EXPECT_EQ(b.file(" out"), a.file(" out"));
    // The file stays open across the switch to web, so it holds a Kjv passage followed by a Web
    // one.
    EXPECT_EQ(b.file(" out"), kjv_gen_1_1 + looking_john + john_3_2);
    EXPECT_EQ(b.result.err, "");
}

TEST(PromptLines, VeryLongLinesAreReadWhole) {
    const size_t mega = size_t{1} << 20;
    // A first word of a million zeros and then 43 names book 43 by number; a
    // request whose numbers lie a megabyte after its word; a megabyte of text
    // that names no book and must cost exactly one prompt.
    const std::string script = std::string(mega, '0') + "43 3 2\n" + "gen" +
                               std::string(mega, ' ') + "2 1\n" + std::string(mega, 'x') + "\n" +
                               "gen 1 1\n";
    Session s;
    run_session(s, script);
    // Four lines, five prompts. A line read in pieces would show up as extra prompts here.
    EXPECT_EQ(s.result.out, web_help + at(web, looking_john + john_3_2) +
                                at(web, looking_genesis + gen_2_1) + at(web) +
                                at(web, looking_genesis + gen_1_1) + at(web) + farewell);
    EXPECT_EQ(s.result.status, 0);
}

// The first word is 400 zeros and a 1, which is book number 1, so the answer is Genesis 1:2. Cut
// anywhere before its end, the word would be nothing but zeros.
TEST(PromptLines, LongFirstWordIsNotCut) {
    // 304 characters of the word are a prefix of no book; the word is read
    // whole, so neither it nor its tail is read as something else.
    const std::string word = std::string(400, '0') + "1";
    // If the word were cut after 310 characters, the remainder would read "john 3 2" and print a
    // verse. The bare at(web) expected for this line shows that no such tail is taken for a
    // request.
    const std::string word_tail = std::string(310, 'a') + "john";
    Session s;
    run_session(s, word + " 1 2\n" + word_tail + " 3 2\n");
    EXPECT_EQ(s.result.out,
              web_help + at(web, looking_genesis + gen_1_2) + at(web) + at(web) + farewell);
}

}  // namespace
}  // namespace lectoran
