// The one-shot request: the edition chosen by the invocation name, the -w
// options, book, chapter and verse arguments, the book-list screen, exit
// statuses and the failures reported on stderr. Whole stdout, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// The book-list screen of an edition, with the invocation name filled in.
std::string screen(const std::string& edition, const std::string& name) {
    // The expected screens are whole fixture files, one for each edition key (web, kjv, drv, lat),
    // with a placeholder where the reader shows its own name. For the table of requests this runs
    // while gtest builds the parameters, before a test has started.
    std::string text =
        testing::read_file(testing::fixtures_dir() + "/core/screens/" + edition + ".txt");
    EXPECT_FALSE(text.empty()) << edition;
    // The search starts again from the front after each replacement; 6 is the length of the
    // placeholder. A name that itself held "@NAME@" would keep the loop from ending, and none used
    // here does.
    for (size_t at; (at = text.find("@NAME@")) != std::string::npos;)
        text.replace(at, 6, name);
    return text;
}

// Stands in front of whatever else the Latin edition prints, be it a passage, the book list or the
// lone "Looking for" line of a failed request, so each expected stdout for that edition has to
// begin with it.
const std::string lat_announce = "[Running Corvane : Latin Vulgate Bible Lectoran ]\n";

// Genesis in the World English fixture, verse by verse.
const std::string gen_title = "0:0     Genesis\n";
// Verse 0 is the heading of a chapter, empty in this fixture. The blanks pad the reference to
// eight columns and are printed even with nothing after them, so they belong to the expected text.
const std::string gen_1_0 = "1:0     \n";
// The unwrapped form, one line however long. It is also what -w0, -w-5 and -wide give: a width
// that is no positive number means no wrapping, and "-w40 -w0" ends unwrapped because the last of
// the two counts.
const std::string gen_1_1 =
    "1:1     | In the beginning God created the heavens and the earth. Now the earth was "
    "formless and empty.\n";
// Continuation lines start with a tab. The width does not count the reference, and it is no strict
// bound: the first line has 40 characters after "| ", the second 41 after its tab. Take these
// texts as they are instead of recomputing them with a plain 40-column wrap.
const std::string gen_1_1_at_40 =
    "1:1     | In the beginning God created the heavens\n"
    "\tand the earth. Now the earth was formless\n"
    "\tand empty.\n";
const std::string gen_1_1_at_50 =
    "1:1     | In the beginning God created the heavens and the\n"
    "\tearth. Now the earth was formless and empty.\n";
// At the smallest width each word gets a line of its own; a word is never split to fit.
const std::string gen_1_1_at_1 =
    "1:1     | In\n\tthe\n\tbeginning\n\tGod\n\tcreated\n\tthe\n\theavens\n\tand\n\tthe\n"
    "\tearth.\n\tNow\n\tthe\n\tearth\n\twas\n\tformless\n\tand\n\tempty.\n";
// The note is printed in braces within the verse, and the blank after the closing brace is part of
// the output.
const std::string gen_1_2 =
    "1:2     | God said, \"Let there be light,\" and there was light. { Note: Or, \"Let light "
    "be.\" } \n";
// The first line runs to 64 characters after "| " although the width is 50, so a verse with a note
// does not break where a verse of plain text would.
const std::string gen_1_2_at_50 =
    "1:2     | God said, \"Let there be light,\" and there was light. { Note: Or,\n"
    "\t\"Let light be.\" } \n";
const std::string gen_2_0 = "2:0     \n";
const std::string gen_2_1 =
    "2:1     | The heavens and the earth were finished, and all their vast array.\n";
const std::string gen_2_1_at_50 =
    "2:1     | The heavens and the earth were finished, and all\n\ttheir vast array.\n";
const std::string looking_gen = "Looking for Genesis \n";
// What is printed depends on how much is asked for: the whole book starts with its title at 0:0, a
// chapter with its heading (2:0 for "gen 2"), and a single verse comes with neither.
const std::string genesis =
    looking_gen + gen_title + gen_1_0 + gen_1_1 + gen_1_2 + gen_2_0 + gen_2_1;
// Title and headings are the same as in the unwrapped book; only the verses differ. This is also
// the answer to "-w40 -w50" and to "-w40 gen -w -W50": the later width counts, and a bare -w
// between them does not disturb it.
const std::string genesis_at_50 =
    looking_gen + gen_title + gen_1_0 + gen_1_1_at_50 + gen_1_2_at_50 + gen_2_0 + gen_2_1_at_50;

// John in the World English fixture.
const std::string looking_john = "Looking for John \n";
// Verses 16 to 19 have texts of their own, and the others follow one pattern. The fixture's
// chapter ends at 19, but this function does not check that: asked for 20, it would return a line
// the reader never prints.
std::string john_3_verse(int v) {
    switch (v) {
        case 16:
            return "3:16    | For God so loved the world, that he gave his one and only Son.\n";
        case 17:
            return "3:17    | For God didn't send his Son into the world to judge the world.\n";
        case 18:
            return "3:18    | He who believes in him is not judged.\n";
        case 19:
            return "3:19    | This is the judgment, that the light has come into the world.\n";
        default:
            // The padding keeps the bar in the same column: "3:9" takes five blanks and "3:10"
            // four, which makes eight characters either way.
            return "3:" + std::to_string(v) + (v < 10 ? "     " : "    ") + "| Verse " +
                   std::to_string(v) + " of chapter three.\n";
    }
}
// The whole chapter, used both for "john 3" and inside the whole book below, so a change to the
// fixture's chapter three is made in one place.
std::string john_3() {
    std::string text = "3:0     \n";
    for (int v = 1; v <= 19; ++v)
        text += john_3_verse(v);
    return text;
}
// Only chapter three shows a heading line here; chapters 1, 2 and 4 go straight to their verses,
// unlike the chapters of Genesis above.
const std::string john = looking_john + "0:0     John\n" +
                         "1:1     | In the beginning was the Word.\n" +
                         "1:2     | The same was in the beginning with God.\n" +
                         "2:1     | The third day, there was a wedding in Cana.\n" + john_3() +
                         "4:1     | Therefore when the Lord knew it.\n";

// One run of the reader and everything it must print. A case that leaves out err still checks
// stderr: it must then be empty.
struct LineCase {
    const char* argv0;
    // The first argument that is not a -w option names the book. A number is tried as the start of
    // a name before it counts as a position: for pikrel "1" finds 1Samuel, while "4" begins no
    // name and gives the fourth book, Numbers. For mildon the same "4" finds 4kings.
    std::vector<std::string> args;
    std::string out;
    // In the table, 0 means some text was printed, 1 that the book was found but not the chapter
    // or verses, with the "Looking for" line alone on stdout, and 2 that no book was settled on
    // and the book list was shown.
    int status;
    std::string err = "";  // the whole of stderr: why nothing was printed
};

// Found by gtest through the argument's type, so that a failing case shows its command line
// instead of the bytes of the struct. The quotes make blank and empty arguments visible, such as "
// 17".
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.argv0;
    for (const std::string& a : c.args)
        *os << " '" << a << "'";
}

// The table runs as Requests/CommandLine, which keeps it apart from the plain TEST(CommandLine,
// ...) cases further down. Under one common name gtest would fail them for mixing two fixture
// classes in a suite.
class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, WholeStdoutAndStatus) {
    const LineCase& c = GetParam();
    TempDir dir;
    // Each case gets its own copy of the texts, so nothing that one run might leave behind can
    // reach another.
    testing::copy_fixture("core", dir.path);
    RunOptions options;
    options.argv0 = c.argv0;
    options.args = c.args;
    options.cwd = dir.path;
    // Were it read after all, John 3:16 would turn up in stdout and the comparison below would
    // fail.
    options.input = "john 3 16\n";  // never read on the command line
    RunResult r = testing::run_program(options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

// Numbers are scanned argument by argument: "16-18" as the verse counts as 16, and what follows
// the end verse is ignored, so "3 16 18 19 20" prints 16 to 18. A chapter that is no number gives
// the whole book, and a verse that is no number the whole chapter. But "x 16" still asks for a
// verse, and no chapter answers to it. A range fails only when none of it exists: 19 to 30 prints
// verse 19, 20 to 30 is an error.
INSTANTIATE_TEST_SUITE_P(
    Requests, CommandLine,
    ::testing::Values(
        // Chapter, verse and end verse, each scanned from its own argument.
        LineCase{"snowler", {"gen", "1", "1"}, looking_gen + gen_1_1, 0},
        LineCase{"snowler", {"gen"}, genesis, 0},
        LineCase{"snowler", {"GENESIS", "2"}, looking_gen + gen_2_0 + gen_2_1, 0},
        LineCase{"snowler", {"john", "3"}, looking_john + john_3(), 0},
        LineCase{"snowler", {"john", "3", "16"}, looking_john + john_3_verse(16), 0},
        LineCase{"snowler",
                 {"john", "3", "16", "18"},
                 looking_john + john_3_verse(16) + john_3_verse(17) + john_3_verse(18),
                 0},
        LineCase{"snowler",
                 {"john", "3", "16", "18", "19", "20"},
                 looking_john + john_3_verse(16) + john_3_verse(17) + john_3_verse(18),
                 0},
        LineCase{"snowler", {"john", "x"}, john, 0},
        LineCase{"snowler", {"john", "x", "16"}, looking_john, 1, "snowler: John has 4 chapters\n"},
        LineCase{"snowler", {"john", "3", "16-18"}, looking_john + john_3_verse(16), 0},
        LineCase{"snowler",
                 {"john", "3", "18", "16"},
                 looking_john,
                 1,
                 "snowler: the range 18 to 16 is empty\n"},
        LineCase{"snowler", {"john", "3", "x", "16"}, looking_john + john_3(), 0},
        LineCase{"snowler", {"43", "3", "19"}, looking_john + john_3_verse(19), 0},
        LineCase{"snowler", {"JoHn", "+3", " 17"}, looking_john + john_3_verse(17), 0},
        LineCase{"snowler",
                 {"john", "99999999999999"},
                 looking_john,
                 1,
                 "snowler: John has 4 chapters\n"},
        LineCase{"snowler", {"john", "5"}, looking_john, 1, "snowler: John has 4 chapters\n"},
        LineCase{"snowler",
                 {"john", "3", "20"},
                 looking_john,
                 1,
                 "snowler: John 3 has verses 1 to 19\n"},
        LineCase{"snowler",
                 {"john", "3", "20", "30"},
                 looking_john,
                 1,
                 "snowler: John 3 has verses 1 to 19\n"},
        LineCase{
            "snowler", {"john", "4", "2"}, looking_john, 1, "snowler: John 4 has only verse 1\n"},
        // Part of the range is there: that part is printed.
        LineCase{"snowler", {"john", "3", "19", "30"}, looking_john + john_3_verse(19), 0},
        // The -w and -W options, anywhere, one after another.
        LineCase{"snowler", {"-W40", "gen", "1", "1"}, looking_gen + gen_1_1_at_40, 0},
        LineCase{"snowler", {"gen", "-W40", "1", "1"}, looking_gen + gen_1_1_at_40, 0},
        LineCase{"snowler", {"gen", "1", "-w40", "1"}, looking_gen + gen_1_1_at_40, 0},
        LineCase{"snowler", {"gen", "1", "1", "-w40"}, looking_gen + gen_1_1_at_40, 0},
        LineCase{"snowler", {"-w40", "-w50", "gen"}, genesis_at_50, 0},
        LineCase{"snowler", {"-w40", "gen", "-w", "-W50"}, genesis_at_50, 0},
        LineCase{"snowler", {"-w1", "gen", "1", "1"}, looking_gen + gen_1_1_at_1, 0},
        LineCase{"snowler", {"gen", "-w", "1", "1"}, looking_gen + gen_1_1, 0},
        LineCase{"snowler", {"-w40", "-w0", "gen", "1", "1"}, looking_gen + gen_1_1, 0},
        LineCase{"snowler", {"-w-5", "gen", "1", "1"}, looking_gen + gen_1_1, 0},
        LineCase{"snowler", {"-wide", "gen", "1", "1"}, looking_gen + gen_1_1, 0},
        LineCase{"snowler", {"-w40"}, screen("web", "snowler"), 2},
        LineCase{"snowler", {"-w40", "-W50", "-w"}, screen("web", "snowler"), 2},
        LineCase{"snowler",
                 {"--w40", "gen"},
                 screen("web", "snowler"),
                 2,
                 "snowler: unknown option \"--w40\" (see --help)\n"},
        LineCase{"snowler",
                 {"-x40", "gen"},
                 screen("web", "snowler"),
                 2,
                 "snowler: unknown option \"-x40\" (see --help)\n"},
        // Books that cannot be resolved show the book-list screen.
        LineCase{"snowler",
                 {"split"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"split\"\n"},
        LineCase{"snowler",
                 {"psalms", "23"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"psalms\"; did you mean "
                 "Psalm?\n"},
        LineCase{"snowler",
                 {"jhon", "3", "16"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"jhon\"; did you mean "
                 "John?\n"},
        LineCase{"snowler",
                 {"kings"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"kings\"; did you mean "
                 "1Kings or 2Kings?\n"},
        LineCase{"snowler",
                 {"tobit"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"tobit\"; the King "
                 "James Bible, the Douay-Rheims Bible and the "
                 "Latin Vulgate have it\n"},
        LineCase{"snowler",
                 {"0"},
                 screen("web", "snowler"),
                 2,
                 "snowler: the World English Bible has 66 books\n"},
        LineCase{"snowler",
                 {"67"},
                 screen("web", "snowler"),
                 2,
                 "snowler: the World English Bible has 66 books\n"},
        LineCase{"snowler",
                 {"-1"},
                 screen("web", "snowler"),
                 2,
                 "snowler: the World English Bible has 66 books\n"},
        LineCase{"snowler", {""}, screen("web", "snowler"), 2},
        LineCase{"snowler",
                 {"Jobs"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"Jobs\"; did you mean "
                 "Job?\n"},
        LineCase{"snowler",
                 {"xyzzy"},
                 screen("web", "snowler"),
                 2,
                 "snowler: no book of the World English Bible begins with \"xyzzy\"\n"},
        // King James: numbers that begin names, and the numeric fallback.
        LineCase{"pikrel",
                 {"1"},
                 "Looking for 1Samuel \n0:0     1Samuel\n1:0     \n"
                 "1:1     | Now there was a certain man of Ramathaimzophim.\n",
                 0},
        LineCase{"pikrel",
                 {"3", "1", "1"},
                 "Looking for 3John \n1:1     | The elder unto the wellbeloved Gaius.\n",
                 0},
        LineCase{"pikrel",
                 {"4"},
                 "Looking for Numbers \n0:0     Numbers\n1:0     \n"
                 "1:1     | And the LORD spake unto Moses in the wilderness of Sinai.\n",
                 0},
        LineCase{"pikrel",
                 {"-w", "4", "1", "1"},
                 "Looking for Numbers \n"
                 "1:1     | And the LORD spake unto Moses in the wilderness of Sinai.\n",
                 0},
        LineCase{"pikrel",
                 {"gen", "1", "1"},
                 "Looking for Genesis \n"
                 "1:1     | In the beginning God created the heaven and the earth.\n",
                 0},
        LineCase{"pikrel",
                 {"0"},
                 screen("kjv", "pikrel"),
                 2,
                 "pikrel: the King James Bible has 81 books\n"},
        LineCase{"pikrel",
                 {"82"},
                 screen("kjv", "pikrel"),
                 2,
                 "pikrel: the King James Bible has 81 books\n"},
        LineCase{"pikrel",
                 {"ecclesiasticus"},
                 screen("kjv", "pikrel"),
                 2,
                 "pikrel: no book of the King James Bible begins with \"ecclesiasticus\"; did you "
                 "mean Sirach?\n"},
        LineCase{"pikrel", {"-w50"}, screen("kjv", "pikrel"), 2},
        // Douay Rheims: files named by book.
        LineCase{
            "mildon",
            {"gen", "1", "1"},
            "Looking for genesis \n1:1     | In the beginning God created heaven, and earth.\n",
            0},
        LineCase{"mildon",
                 {"1"},
                 "Looking for 1esdras \n0:0     \n1:0     \n"
                 "1:1     | In the first year of Cyrus king of the Persians.\n",
                 0},
        LineCase{"mildon",
                 {"4", "1"},
                 "Looking for 4kings \n1:0     \n1:1     | And Moab rebelled against Israel.\n",
                 0},
        LineCase{"mildon",
                 {"song"},
                 screen("drv", "mildon"),
                 2,
                 "mildon: no book of the Douay-Rheims Bible begins with \"song\"; did you mean "
                 "canticle?\n"},
        LineCase{"mildon",
                 {"74"},
                 screen("drv", "mildon"),
                 2,
                 "mildon: the Douay-Rheims Bible has 73 books\n"},
        // Latin Vulgate: announced before anything else.
        LineCase{"corvane",
                 {"gen", "1", "1"},
                 lat_announce + "Looking for Genesis \n"
                                "1:1     | In principio creavit Deus caelum et terram.\n",
                 0},
        LineCase{"corvane",
                 {"1Maccabees", "1", "1"},
                 lat_announce + "Looking for 1Corinthians \n"
                                "1:1     | Paulus vocatus apostolus Iesu Christi.\n",
                 0},
        LineCase{"corvane",
                 {"79"},
                 lat_announce + screen("lat", "corvane"),
                 2,
                 "corvane: the Latin Vulgate has 78 books\n"},
        LineCase{"corvane", {"-w9"}, lat_announce + screen("lat", "corvane"), 2}));

// The whole invocation name picks the edition: w anywhere wins, then a
// (announced), then k, then d, else the World English Bible.
struct NameCase {
    const char* argv0;
    // Serves twice: it selects the expected passage and names the fixture file of the book-list
    // screen.
    const char* edition;
};

// Each name is run twice, once for a verse, which shows whose text is read, and once for a book
// number that does not exist, which shows the edition's own book list.
TEST(CommandLine, InvocationNamePicksTheEdition) {
    // Folders count as much as the program's name, and case does not. "/home/dw/pikrel" is web
    // because of the w in "dw", and "/opt/lat/mildon" is lat because of the a in "lat", while
    // "/usr/bin/pikrel" has neither and goes by its k. "kad" and "dk" hold several of the letters
    // and so pin down the order of precedence.
    const NameCase cases[] = {
        {"snowler", "web"},
        {"pikrel", "kjv"},
        {"mildon", "drv"},
        {"corvane", "lat"},
        {"PIKREL", "kjv"},
        {"MILDON", "drv"},
        {"CORVANE", "lat"},
        {"/usr/bin/pikrel", "kjv"},
        {"/home/dw/pikrel", "web"},
        {"/srv/www/mildon", "web"},
        {"./bin/corvane", "lat"},
        {"/opt/lat/mildon", "lat"},
        {"kad", "lat"},
        {"KA", "lat"},
        {"dk", "kjv"},
        {"d", "drv"},
        {"xyz", "web"},
        {"pikrel-W", "web"},
        {"corvanew", "web"},
    };
    // In the order web, kjv, drv, lat, which the choice of the expected text in the loop relies
    // on.
    const std::string gen[] = {
        "Looking for Genesis \n"
        "1:1     | In the beginning God created the heavens and the earth. Now the earth was "
        "formless and empty.\n",
        "Looking for Genesis \n1:1     | In the beginning God created the heaven and the earth.\n",
        "Looking for genesis \n1:1     | In the beginning God created heaven, and earth.\n",
        lat_announce +
            "Looking for Genesis \n1:1     | In principio creavit Deus caelum et terram.\n",
    };
    TempDir dir;
    testing::copy_fixture("core", dir.path);
    for (const NameCase& c : cases) {
        std::string edition = c.edition;
        // The Latin text is the fallback, so a mistyped edition in the cases above would be
        // compared with it instead of being reported as unknown.
        const std::string& expected = edition == "web"   ? gen[0]
                                      : edition == "kjv" ? gen[1]
                                      : edition == "drv" ? gen[2]
                                                         : gen[3];
        RunOptions options;
        options.argv0 = c.argv0;
        options.args = {"gen", "1", "1"};
        options.cwd = dir.path;
        RunResult r = testing::run_program(options);
        EXPECT_EQ(r.out, expected) << c.argv0;
        EXPECT_EQ(r.status, 0) << c.argv0;
        // The screen shows the name exactly as invoked.
        options.args = {"0"};
        // Book 0 exists in no edition, so the same options with only the arguments changed bring
        // up the screen.
        r = testing::run_program(options);
        // The path and the capitals stay as given: "/usr/bin/pikrel" appears whole on the screen,
        // while messages on stderr begin with "pikrel:" alone. Stderr is not compared here.
        EXPECT_EQ(r.out, (edition == "lat" ? lat_announce : "") + screen(edition, c.argv0))
            << c.argv0;
        EXPECT_EQ(r.status, 2) << c.argv0;
    }
}

// What the first "cannot open" adds when the edition's folder is missing.
std::string texts_hint(const std::string& folder) {
    // Expected only when the edition's folder is missing and LECTORAN_TEXTS is not set. The other
    // failures in these tests, with the folder present or the variable naming a place, end after
    // the system's reason.
    return " (no " + folder + " here or in " + testing::pinned_installed_texts +
           "; scripts/setup installs the texts there, or set LECTORAN_TEXTS to the folder that "
           "holds them)";
}

TEST(CommandLine, MissingBookFile) {
    // The folder is empty, so the book is resolved but its file is not there. That is why "Looking
    // for" is already on stdout and the status is 1, not the 2 of an unknown book.
    TempDir empty;
    struct MissingCase {
        const char* argv0;
        std::vector<std::string> args;
        std::string out, err;
    };
    // File names follow the edition: web and kjv use the book's number (43 for John, 9 for
    // 1Samuel), drv and the Latin texts in vul.dir use its name. The double slash in ".//" is part
    // of the message when the texts are looked for in the current folder.
    const MissingCase cases[] = {
        {"snowler",
         {"john", "3", "16"},
         looking_john,
         "snowler: cannot open .//web.dir/43.web: No such file or directory" +
             texts_hint("web.dir") + "\n"},
        {"/usr/bin/pikrel",
         {"1"},
         "Looking for 1Samuel \n",
         "pikrel: cannot open .//kjv.dir/9.kjv: No such file or directory" + texts_hint("kjv.dir") +
             "\n"},
        {"mildon",
         {"gen"},
         "Looking for genesis \n",
         "mildon: cannot open .//drv.dir/genesis.gbf: No such file or directory" +
             texts_hint("drv.dir") + "\n"},
        {"corvane",
         {"song"},
         lat_announce + "Looking for SongofSongs \n",
         "corvane: cannot open .//vul.dir/SongofSongs.gbf: No such file or directory" +
             texts_hint("vul.dir") + "\n"},
    };
    for (const MissingCase& c : cases) {
        RunOptions options;
        options.argv0 = c.argv0;
        options.args = c.args;
        options.cwd = empty.path;
        RunResult r = testing::run_program(options);
        EXPECT_EQ(r.out, c.out) << c.argv0;
        EXPECT_EQ(r.err, c.err) << c.argv0;
        EXPECT_EQ(r.status, 1) << c.argv0;
    }
    // A folder where the book file should be is no book file either.
    ::mkdir((empty / "web.dir").c_str(), 0755);
    ::mkdir((empty / "web.dir/43.web").c_str(), 0755);
    // No argv0 is set; the default makes the reader answer as snowler, with the World English
    // texts.
    RunOptions options;
    options.args = {"john"};
    options.cwd = empty.path;
    RunResult r = testing::run_program(options);
    EXPECT_EQ(r.out, looking_john);
    // Now that web.dir exists, the hint about installing the texts must be gone, and the reason is
    // the one for a directory.
    EXPECT_EQ(r.err, "snowler: cannot open .//web.dir/43.web: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, TextsFolderFromTheEnvironment) {
    TempDir texts, elsewhere;
    testing::copy_fixture("core", texts.path);
    const std::string john_3_16 = looking_john + john_3_verse(16);
    RunOptions options;
    options.args = {"john", "3", "16"};

    // Set: the books are read from there, wherever the program runs.
    options.cwd = elsewhere.path;
    // The working folder holds no texts at all, so the verse can only come from the folder named
    // here.
    options.env = {{"LECTORAN_TEXTS", texts.path}};
    RunResult r = testing::run_program(options);
    EXPECT_EQ(r.out, john_3_16);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    // Unset or empty: the current folder.
    options.cwd = texts.path;
    // Assigning env replaces the whole list, so the path set for the run above does not carry over
    // into these two.
    for (const auto& env :
         {std::vector<std::pair<std::string, std::string>>{},
          std::vector<std::pair<std::string, std::string>>{{"LECTORAN_TEXTS", ""}}}) {
        options.env = env;
        r = testing::run_program(options);
        EXPECT_EQ(r.out, john_3_16);
        EXPECT_EQ(r.status, 0);
    }

    // A folder without the books names the whole path.
    options.env = {{"LECTORAN_TEXTS", elsewhere.path}};
    // The working folder is still the one that holds the books. The failure thus shows that a
    // folder named in the variable is the only one tried, with no falling back to the current one.
    r = testing::run_program(options);
    EXPECT_EQ(r.out, looking_john);
    EXPECT_EQ(r.err, "snowler: cannot open " + elsewhere.path +
                         "/web.dir/43.web: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

// Paths far longer than any fixed buffer are built whole.
TEST(CommandLine, LongTextsFolder) {
    TempDir dir;
    std::string folder = dir.path;
    // Four levels of 121 characters each, slash included, add 484 to the temporary folder's path.
    // A level of 120 stays below the usual limit of 255 for a single name, and mkdir makes one
    // level at a time, hence the loop.
    for (int i = 0; i < 4; ++i) {
        folder += "/" + std::string(120, static_cast<char>('p' + i));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    testing::copy_fixture("core", folder);
    RunOptions options;
    options.argv0 = "mildon";
    options.args = {"gen", "1", "1"};
    options.env = {{"LECTORAN_TEXTS", folder}};
    RunResult r = testing::run_program(options);
    EXPECT_EQ(r.out,
              "Looking for genesis \n1:1     | In the beginning God created heaven, and earth.\n");
    EXPECT_EQ(r.status, 0);
    // The fixture has no such book for this edition, so the long path has to appear uncut in the
    // message as well as work for opening a file.
    options.args = {"exodus"};
    r = testing::run_program(options);
    EXPECT_EQ(r.out, "Looking for exodus \n");
    EXPECT_EQ(r.err,
              "mildon: cannot open " + folder + "/drv.dir/exodus.gbf: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

// Output that cannot be written is reported and fails the run.
TEST(CommandLine, WriteErrorOnStdout) {
    TempDir dir;
    testing::copy_fixture("core", dir.path);
    // A book far larger than the output buffer fails in mid-passage too.
    std::string big = "<SB>\n<SC1>\n";
    // 5000 lines of 105 bytes make about 525 kB, so writing starts to fail while verses are still
    // being printed, not just at the final flush.
    for (int v = 0; v < 5000; ++v)
        big += "<SV>" + std::string(100, 'v') + "\n";
    // Exodus is the second book, and this edition names its files by number, so the request
    // "exodus" below reads this file.
    testing::write_file(dir / "web.dir/2.web", big);
    // A short book, a long one and two ways to the book-list screen. The first element spells out
    // its type because the loop deduces the type of the list from it; the bare braces after it
    // could not supply one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"gen"}, {"exodus"}, {"0"}, {"-w40"}}) {
        RunOptions options;
        options.args = args;
        options.cwd = dir.path;
        // Opening this device succeeds, but each write to it fails for lack of space.
        options.stdout_path = "/dev/full";
        RunResult r = testing::run_program(options);
        // Why a number names no book is said first.
        const std::string why =
            args[0] == "0" ? "snowler: the World English Bible has 66 books\n" : "";
        // The whole of stderr is compared, so the failure must be reported once, even for the long
        // book.
        EXPECT_EQ(r.err, why + "snowler: cannot write standard output: No space left on device\n")
            << args[0];
        // A failed write outranks the usual status: "0" and "-w40" end with 2 when their screen
        // can be written.
        EXPECT_EQ(r.status, 1) << args[0];
    }
}

}  // namespace
}  // namespace lectoran
