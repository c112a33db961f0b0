// Control bytes in a book file, in passages, parallels and search hits: on a
// terminal they are shown as less shows them, C0 in caret notation (ESC as
// "^[", BEL as "^G", DEL as "^?"), C1 as its code ("<9B>", "<U+009B>"),
// so a line cannot retitle the terminal or colour what follows, and only the
// reader's own highlighting reaches it as codes; in a pipe and in a ">" file
// every byte stays as it is. Tabs, newlines and text outside ASCII pass
// unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "faults/screens.h"
#include "support/run_program.h"
#include "support/terminal.h"

namespace lectoran::faults {
namespace {

using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using namespace std::string_literals;

// Verse 3 keeps one carriage return: the formatter drops the first of two.
const std::string book =
    "<SB>Genesis\n<SC1>\n"
    "<SV1>Retitle \x1b]2;owned\x07 done\n"
    "<SV2>Colour \x1b[31mred\x1b[0m,\ttab, DEL\x7f, NUL\0, \x01 and caf\xc3\xa9\n"s
    "<SV3>Two \r\rreturns\n"
    "<SV4>CSI \x9b"
    "31mblue\x9b"
    "0m, OSC \x9d"
    "2;owned\x07, \xc2\x9b"
    "31m, "
    "\xe2\x80\x9cquoted\xe2\x80\x9d, \xe2\x9b cut, \xa0 and \xff\n";

// C1 controls: the bytes 0x9B (CSI) and 0x9D (OSC) alone, part of no UTF-8
// character, as an 8-bit terminal obeys them, and U+009B encoded in UTF-8,
// as a UTF-8 terminal does; the quotes hold 0x9C and 0x9D inside their
// characters and are text. The 0xE2 of a cut character, 0xA0 and 0xFF are
// no controls and pass.
const std::string verse_4_written =
    "1:4     | CSI \x9b"
    "31mblue\x9b"
    "0m, OSC \x9d"
    "2;owned\x07, \xc2\x9b"
    "31m, "
    "\xe2\x80\x9cquoted\xe2\x80\x9d, \xe2\x9b cut, \xa0 and \xff\n";
const std::string verse_4_shown =
    "1:4     | CSI <9B>31mblue<9B>0m, OSC <9D>2;owned^G, <U+009B>31m, "
    "\xe2\x80\x9cquoted\xe2\x80\x9d, \xe2<9B> cut, \xa0 and \xff\n";

const std::string as_written =
    looking + "1:0     \n" + "1:1     | Retitle \x1b]2;owned\x07 done\n" +
    "1:2     | Colour \x1b[31mred\x1b[0m,\ttab, DEL\x7f, NUL\0, \x01 and caf\xc3\xa9\n"s +
    "1:3     | Two \rreturns\n" + verse_4_written;

const std::string as_shown =
    looking + "1:0     \n" + "1:1     | Retitle ^[]2;owned^G done\n" +
    "1:2     | Colour ^[[31mred^[[0m,\ttab, DEL^?, NUL^@, ^A and caf\xc3\xa9\n" +
    "1:3     | Two ^Mreturns\n" + verse_4_shown;

struct Edition {
    TempDir dir;
    Edition() {
        std::filesystem::create_directory(dir / "kjv.dir");
        testing::write_file(dir / "kjv.dir/1.kjv", book);
    }
    RunOptions options(std::vector<std::string> args) const {
        RunOptions o;
        o.argv0 = "pikrel";
        o.args = std::move(args);
        o.cwd = dir.path;
        o.timeout_seconds = 20;
        return o;
    }
};

TEST(ControlBytes, ShownOnATerminal) {
    Edition e;
    RunResult r = testing::run_on_terminal(e.options({"gen", "1"}));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, as_shown);
    EXPECT_EQ(r.status, 0);
}

TEST(ControlBytes, UnchangedInAPipe) {
    Edition e;
    RunResult r = run_program(e.options({"gen", "1"}));
    EXPECT_EQ(r.out, as_written);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// At the prompt, with standard output a terminal and the lines read from a
// file: the screen shows the bytes, the ">" file holds them.
TEST(ControlBytes, UnchangedInTheOutputFileWhileShownOnTheTerminal) {
    Edition e;
    testing::write_file(e.dir / "lines", ">copy\ngen 1\n*quit\n");
    RunOptions o = e.options({});
    o.stdin_path = e.dir / "lines";
    RunResult r = testing::run_on_terminal(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, session({"", as_shown}));
    EXPECT_EQ(read_file(e.dir / "copy"), as_written);
    EXPECT_EQ(r.status, 0);
}

// ---- The verses of a parallel edition (--with) ----

TEST(ControlBytes, ParallelVersesShownOnATerminalAndUnchangedInAPipe) {
    Edition e;
    std::filesystem::create_directory(e.dir / "drv.dir");
    testing::write_file(e.dir / "drv.dir/genesis.gbf",
                        "<SB>Genesis\n<SC1>\n<SV1>Drv \x1b[31mred\x1b[0m one\x07 \x9d"
                        "0;x\n");
    RunOptions o = e.options({"--with=drv", "gen", "1", "1"});
    RunResult shown = testing::run_on_terminal(o);
    EXPECT_FALSE(shown.timed_out);
    EXPECT_EQ(shown.out, looking + "1:1     | Retitle ^[]2;owned^G done\n" +
                             "Mildon genesis 1:1     | Drv ^[[31mred^[[0m one^G <9D>0;x\n");
    EXPECT_EQ(shown.status, 0);
    RunResult written = run_program(o);
    EXPECT_EQ(written.out, looking + "1:1     | Retitle \x1b]2;owned\x07 done\n" +
                               "Mildon genesis 1:1     | Drv \x1b[31mred\x1b[0m one\x07 \x9d"
                               "0;x\n");
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.status, 0);
}

// ---- Search hits ----

const std::string on = "\x1b[1m", off = "\x1b[0m";

const std::string hit_written =
    "Genesis 1:2     | Colour \x1b[31mred\x1b[0m,\ttab, DEL\x7f, NUL\0, \x01 and caf\xc3\xa9\n"s;

TEST(ControlBytes, SearchHitsShownOnATerminal) {
    Edition e;
    struct Case {
        std::string pattern;
        bool highlight;
        std::string out;
    };
    const Case cases[] = {
        {"gen/red", true,
         "Genesis 1:2     | Colour ^[[31m" + on + "red" + off +
             "^[[0m,\ttab, DEL^?, NUL^@, ^A and caf\xc3\xa9\n"},
        {"gen/retitle", true, "Genesis 1:1     | " + on + "Retitle" + off + " ^[]2;owned^G done\n"},
        {"gen/osc", true,
         "Genesis 1:4     | CSI <9B>31mblue<9B>0m, " + on + "OSC" + off +
             verse_4_shown.substr(verse_4_shown.find(" <9D>"))},
        {"gen/quoted", false, "Genesis " + verse_4_shown},
        {"gen/red", false,
         "Genesis 1:2     | Colour ^[[31mred^[[0m,\ttab, DEL^?, NUL^@, ^A and caf\xc3\xa9\n"},
    };
    for (const Case& c : cases) {
        RunOptions o = e.options({c.pattern});
        o.env.emplace_back("TERM", "xterm");
        if (!c.highlight) o.env.emplace_back("NO_COLOR", "1");
        RunResult r = testing::run_on_terminal(o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, c.out) << c.pattern << " " << c.highlight;
        EXPECT_EQ(r.status, 0);
    }
}

TEST(ControlBytes, SearchHitsUnchangedInAPipe) {
    Edition e;
    RunResult r = run_program(e.options({"gen/red"}));
    EXPECT_EQ(r.out, hit_written);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(ControlBytes, SearchHitsUnchangedInTheOutputFileWhileShownOnTheTerminal) {
    Edition e;
    testing::write_file(e.dir / "lines", ">copy\ngen/red\n*quit\n");
    RunOptions o = e.options({});
    o.stdin_path = e.dir / "lines";
    o.env.emplace_back("TERM", "xterm");
    RunResult r = testing::run_on_terminal(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out,
              session({"", "Genesis 1:2     | Colour ^[[31m" + on + "red" + off +
                               "^[[0m,\ttab, DEL^?, NUL^@, ^A and caf\xc3\xa9\n\t1 found\n"}));
    EXPECT_EQ(read_file(e.dir / "copy"), hit_written + "\t1 found\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace lectoran::faults
