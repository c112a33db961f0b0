// Standard input and typed lines that are not what a user would type:
// input that ends mid-line, is a directory, /dev/null or /dev/zero; a line and
// a first word of 1 MB; search patterns that would hang a backtracking matcher.
// The reader neither crashes nor hangs nor exhausts memory, and goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

struct Session {
    TempDir dir;
    RunResult result;
};

void run_session(Session& s, const std::string& input, const std::string& stdin_path = "") {
    copy_fixture("faults", s.dir.path);
    RunOptions o;
    o.argv0 = "pikrel";
    o.cwd = s.dir.path;
    o.input = input;
    o.stdin_path = stdin_path;
    o.timeout_seconds = 120;
    s.result = run_program(o);
}

const std::string megabyte(1 << 20, 'x');

// ---- Standard input ----

TEST(HostileStdin, ClosesMidLine) {
    Session s;
    run_session(s, "gen 1 1\ngen 1 2");
    // The unfinished last line is answered like any other.
    EXPECT_EQ(s.result.out, session({looking + gen_1_1, looking + gen_1_2}));
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.status, 0);
}

TEST(HostileStdin, DevNullEndsAtTheFirstPrompt) {
    Session s;
    run_session(s, "", "/dev/null");
    EXPECT_EQ(s.result.out, session({}));
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.status, 0);
}

TEST(HostileStdin, DirectoryIsSaidAndEndsTheSession) {
    Session s;
    TempDir folder;
    run_session(s, "", folder.path);
    EXPECT_EQ(s.result.out, session({}));
    EXPECT_EQ(s.result.err, "pikrel: cannot read standard input: Is a directory\n");
    EXPECT_EQ(s.result.status, 1);
}

// ---- Long lines and words ----

struct LongLine {
    const char* name;
    std::string line;
    std::string answer;  // what the line prints after its prompt
    std::string err;
    int status = 0;  // 1 when the line asked for output that was lost
};

class LongLines : public ::testing::TestWithParam<LongLine> {};

TEST_P(LongLines, AreAnsweredAndTheSessionGoesOn) {
    Session s;
    run_session(s, GetParam().line + "\ngen 1 2\n*quit\n");
    EXPECT_EQ(s.result.out, session({GetParam().answer, looking + gen_1_2}));
    EXPECT_EQ(s.result.err, GetParam().err);
    EXPECT_EQ(s.result.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LongLines,
    ::testing::Values(
        // The scan stops at the first field that is no number.
        LongLine{"request_then_a_megabyte", "gen 1 1 " + megabyte, looking + gen_1_1, ""},
        // "%d" skips white space, however much of it there is.
        LongLine{"megabyte_of_blanks_between_numbers", "gen 1 " + std::string(1 << 20, ' ') + "2",
                 looking + gen_1_2, ""},
        // Said with its first 60 bytes.
        LongLine{"megabyte_first_word_names_no_book", "g" + megabyte + " 1 1", "",
                 "pikrel: no book of the King James Bible begins with \"g" + std::string(59, 'x') +
                     "...\"\n"},
        // Not the start of any name, so read as a number: book 1.
        LongLine{"megabyte_of_zeros_is_book_one", std::string(1 << 20, '0') + "1 1 1",
                 looking + gen_1_1, ""},
        LongLine{"megabyte_wrap_number_saturates", "*wrap " + std::string(1 << 20, '9'),
                 "\n\tWrap set to 2147483647\n", ""},
        LongLine{"megabyte_file_name", ">" + megabyte, "",
                 "pikrel: cannot open " + megabyte + ": File name too long\n", 1}),
    [](const ::testing::TestParamInfo<LongLine>& info) { return std::string(info.param.name); });

// Lines are kept up to 16 MiB, so that input without line ends cannot exhaust
// memory; the rest of a longer line is dropped and the next line read as usual.
TEST(HostileStdin, LineBeyondSixteenMegabytesIsCut) {
    Session s;
    const std::string line = "gen 1 " + std::string(16 << 20, ' ') + "2";
    run_session(s, line + "\ngen 1 2\n*quit\n");
    EXPECT_EQ(s.result.out,
              session({looking + "1:0     \n" + gen_1_1 + gen_1_2, looking + gen_1_2}));
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.status, 0);
}

// Under a memory limit, a line too long to be held is said and skipped, and
// the next line is answered as usual (the limit is the reader's whole address
// space, which AddressSanitizer's shadow memory alone would exceed).
TEST(HostileStdin, LineTooLongForTheMemoryLimitIsSkipped) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a 20 MB address-space limit";
#endif
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", "ulimit -v 20000 && exec -a pikrel " + testing::reader_binary()};
    o.cwd = dir.path;
    o.input = std::string(9437184, 'x') + "\ngen 1 1\n*quit\n";
    RunResult r = run_program(o);
    EXPECT_EQ(r.out, session({"", looking + gen_1_1}));
    EXPECT_EQ(r.err, "pikrel: cannot hold an input line: Cannot allocate memory\n");
    EXPECT_EQ(r.status, 0);
}

// ---- Search patterns ----

// Patterns that make a backtracking matcher or its compiler run for minutes
// or take gigabytes each finish here, with an answer or a refusal: the
// matcher compiles and matches in linear time within a memory budget. The
// test asserts the answers only; the ordinary test timeout is the bound.
TEST(HostilePattern, EachFinishesWithAnAnswerOrARefusal) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    const std::string all = "Genesis 0:0     Genesis\nGenesis 1:0     \nGenesis " + gen_1_1 +
                            "Genesis " + gen_1_2 +
                            "Genesis 2:0     \nGenesis 2:1     | Thus the "
                            "heavens.\n";
    const std::string eighty_eight_copies = [] {
        std::string p;
        for (int i = 0; i < 88; ++i)
            p += ".{1000}";
        return p;
    }();
    struct Case {
        std::string pattern;
        std::string out;  // every piece matches an empty match
        int status;
        std::string why = "";
    };
    const Case cases[] = {
        {"a???????+++++++", all, 0},
        {"()*{1000}", all, 0},
        {"((a|b)*)*{1000}", all, 0},
        {".{1000}", "", 1},
        {"(\\w+\\s*)*$", all, 0},
        {"a" + std::string(30, '+'), "Genesis " + gen_1_2 + "Genesis 2:1     | Thus the heavens.\n",
         0},
        {"(a|b?){1000}", all, 0},
        {"((a{99}){99}){99}", "", 2, "invalid repetition size: {99}"},
        {eighty_eight_copies, "", 2, "pattern too large - compile failed"},
        {std::string(2001, 'a'), "", 2, "pattern too long"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.argv0 = "pikrel";
        o.cwd = dir.path;
        o.args = {"gen/" + c.pattern};
        RunResult r = run_program(o);
        EXPECT_EQ(r.out, c.out) << c.pattern;
        EXPECT_EQ(r.err,
                  c.why.empty() ? "" : "pikrel: bad pattern: " + c.pattern + ": " + c.why + "\n")
            << c.pattern;
        EXPECT_EQ(r.status, c.status) << c.pattern;
    }
}

// A refused pattern at the prompt prints nothing, and the session goes on.
TEST(HostilePattern, RefusedAtThePromptAndTheSessionGoesOn) {
    Session s;
    run_session(s, "/((a{99}){99}){99}\ngen 1 1\n*quit\n");
    EXPECT_EQ(s.result.out, session({"", looking + gen_1_1}));
    EXPECT_EQ(s.result.err,
              "pikrel: bad pattern: ((a{99}){99}){99}: invalid repetition size: {99}\n");
    EXPECT_EQ(s.result.status, 0);
}

// Matching a back-reference backtracks: this one would take seconds on every
// verse of a book.
TEST(HostilePattern, BackReferencesAreRefused) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.argv0 = "pikrel";
    o.cwd = dir.path;
    o.args = {"gen/(.*)(.*)(.*)\\3\\2\\1x"};
    RunResult r = run_program(o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "pikrel: bad pattern: (.*)(.*)(.*)\\3\\2\\1x: back-references are not supported\n");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace lectoran::faults
