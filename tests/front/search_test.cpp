// Search requests: "/PATTERN" and "BOOK/PATTERN" on the command line and at
// the prompt, over a small World English fixture. Every run compares the
// whole of standard output.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "front/search_request.h"
#include "support/run_program.h"
#include "support/screens.h"
#include "support/terminal.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

// The fixture holds Genesis, John and 1John; with `fill`, every other book
// of the World English list is a file with nothing but the book-start tag.
void make_edition(const std::string& dir, bool fill = true) {
    copy_fixture("search", dir);
    if (!fill) return;
    for (int book = 1; book <= 66; ++book) {
        std::string path = dir + "/web.dir/" + std::to_string(book) + ".web";
        if (!fs::exists(path)) write_file(path, "<SB>\n");
    }
}

RunResult run_in(const std::string& dir, std::vector<std::string> args, std::string input = "") {
    RunOptions options;
    options.argv0 = "snowler";
    options.args = std::move(args);
    options.input = std::move(input);
    options.cwd = dir;
    return run_program(options);
}

const std::string gen_1_1 =
    "Genesis 1:1     | In the beginning God created the heavens and the earth.\n";
const std::string gen_1_2 =
    "Genesis 1:2     | The earth was formless and empty. { Note: Or, a waste and a void. }  "
    "Darkness was on the surface of the deep.\n";
const std::string john_1_1 =
    "John 1:1     | In the beginning was the Word, and the Word was with God.\n";
const std::string john_1_2 =
    "John 1:2     | The light shines in the darkness, and the darkness hasn't overcome it.\n";
const std::string john_2_1 =
    "John 2:1     | God so LOVED the world. { Note: Light and love: see 1 John. } \n";
const std::string first_john_1_1 =
    "1John 1:1     | God is light, and in him is no darkness at all.\n";
const std::string first_john_1_2 = "1John 1:2     | Beloved, let us love one another.\n";

// ---- Command line ----

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
    std::string err = "";
};

class SearchArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SearchArgs, WholeOutputAndStatus) {
    const ArgsCase& c = GetParam();
    TempDir dir;
    make_edition(dir.path);
    RunResult r = run_in(dir.path, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchArgs,
    ::testing::Values(
        // Books in list order, the hits of each in file order; no count line.
        ArgsCase{"verses_in_list_order", {"/light"}, john_1_2 + john_2_1 + first_john_1_1, 0},
        ArgsCase{"hit_in_a_note", {"/a void"}, gen_1_2, 0},
        ArgsCase{"hit_across_a_tag",
                 {"/finished"},
                 "Genesis 2:1     | The heavens, the earth, and all their vast array were "
                 "finished.\n",
                 0},
        ArgsCase{"tag_is_not_display_text", {"/fin<FI>"}, "", 1},
        ArgsCase{"title_piece_prints_0_0",
                 {"/commonly called"},
                 "Genesis 0:0     The First Book of Moses, Commonly Called Genesis\n",
                 0},
        ArgsCase{"literal_ignores_case", {"/IN THE beginning"}, gen_1_1 + john_1_1, 0},
        ArgsCase{"regex_ignores_case", {"/lov(ed|e one)"}, john_2_1 + first_john_1_2, 0},
        ArgsCase{
            "further_arguments_join_with_blanks", {"/love", "one", "another"}, first_john_1_2, 0},
        ArgsCase{"anchored_at_the_first_word", {"/^god"}, john_2_1 + first_john_1_1, 0},
        ArgsCase{"final_newline_is_not_matched", {"/deep\\.$"}, gen_1_2, 0},
        ArgsCase{"book_prefix_scope", {"john/light"}, john_1_2 + john_2_1, 0},
        ArgsCase{"book_scope_with_further_arguments",
                 {"gen/the", "heavens"},
                 gen_1_1 +
                     "Genesis 2:1     | The heavens, the earth, and all their vast array were "
                     "finished.\n",
                 0},
        // The match is made without breaks; the hit prints with the column.
        ArgsCase{"match_across_a_break",
                 {"-w10", "/created the heavens"},
                 "Genesis 1:1     | In the beginning\n\tGod created\n\tthe heavens\n\tand the "
                 "earth.\n",
                 0},
        ArgsCase{"no_hits", {"/zebra"}, "", 1},
        // The word marks are a start and an end of a word, not any boundary.
        ArgsCase{"word_start", {"/\\<lov"}, john_2_1 + first_john_1_2, 0},
        ArgsCase{"word_end_before_a_word", {"/\\>love"}, "", 1},
        ArgsCase{"word_start_after_a_word", {"/love\\<"}, "", 1},
        ArgsCase{"start_and_end_at_one_place", {"/\\<\\>"}, "", 1},
        ArgsCase{"word_start_in_a_group", {"/\\<(lov|-)ed\\>"}, john_2_1, 0},
        ArgsCase{"word_end_in_a_group", {"/(elo|-)\\>"}, "", 1},
        // A leading --in names the one book, numbered ones too; --exact
        // counts case, accents and marks.
        ArgsCase{"in_a_numbered_book", {"--in=1john", "/light"}, first_john_1_1, 0},
        ArgsCase{"in_as_two_arguments", {"--in", "1JOHN", "/light"}, first_john_1_1, 0},
        ArgsCase{"in_by_number", {"--in=43", "/light"}, john_1_2 + john_2_1, 0},
        ArgsCase{"in_by_usual_name",
                 {"--in=jn", "/light"},
                 "",
                 2,
                 "snowler: --in: no book of the World English Bible is named \"jn\"\n"},
        ArgsCase{"in_and_exact", {"--exact", "--in=john", "/LOVED"}, john_2_1, 0},
        ArgsCase{
            "exact_counts_case", {"--exact", "/loved"}, first_john_1_2, 0},  // Beloved, not LOVED
        ArgsCase{"exact_lower_case", {"--exact", "/love"}, john_2_1 + first_john_1_2, 0},
        ArgsCase{
            "in_without_a_book", {"--in"}, "", 2, "snowler: --in needs a book: --in 1john /love\n"},
        ArgsCase{"in_without_a_search",
                 {"--in=john", "light"},
                 "",
                 2,
                 "snowler: --in and --exact come before a search: --in=1john /love\n"},
        ArgsCase{"bad_pattern",
                 {"/(light"},
                 "",
                 2,
                 "snowler: bad pattern: (light: missing ): (light\n"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

// Where the arguments are no search, the reader answers as it always has.
TEST(SearchArgsNoSearch, AnswersStayAsTheyWere) {
    TempDir dir;
    make_edition(dir.path);
    const std::string usage = run_in(dir.path, {"xyz"}).out;
    ASSERT_NE(usage.find("Usage:"), std::string::npos);
    const std::string genesis = run_in(dir.path, {"gen"}).out;
    ASSERT_EQ(genesis.rfind("Looking for Genesis \n", 0), 0u);
    const std::string john = run_in(dir.path, {"43"}).out;

    struct Case {
        std::vector<std::string> args;
        const std::string& out;
        int status;
    };
    const Case cases[] = {
        {{"1/2"}, genesis, 0},    // its leading number names book 1
        {{"43/light"}, john, 0},  // a number in range stays a passage
        {{"1john/light"}, genesis, 0},
        {{"99/light"}, usage, 2},  // the scope names no book
        {{"xyz/light"}, usage, 2},
        {{"/"}, usage, 2},  // an empty pattern is no search
        {{"john/"}, usage, 2},
        {{"light", "/x"}, usage, 2},  // only the first argument counts
    };
    for (const Case& c : cases) {
        RunResult r = run_in(dir.path, c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.status, c.status) << c.args[0];
        // Why a word with no "/" names no book is said.
        EXPECT_EQ(r.err, c.args[0] == "light"
                             ? "snowler: no book of the World English Bible begins "
                               "with \"light\"\n"
                             : "")
            << c.args[0];
    }
}

TEST(SearchArgsMissingBooks, OneLineForTheWholeSearch) {
    TempDir dir;
    make_edition(dir.path, false);
    RunResult r = run_in(dir.path, {"/light"});
    EXPECT_EQ(r.out, john_1_2 + john_2_1 + first_john_1_1);
    EXPECT_EQ(r.err,
              "snowler: cannot open .//web.dir/2.web and 62 more book files: No such file or "
              "directory\n");
    EXPECT_EQ(r.status, 2);

    fs::remove(dir / "web.dir/43.web");
    r = run_in(dir.path, {"john/light"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "snowler: cannot open .//web.dir/43.web: No such file or directory\n");
    EXPECT_EQ(r.status, 2);
}

// ---- Interactive ----

// The help screen, eleven usage lines and all, is the one the prompt tests
// check; search must leave it as it is.
std::string help_screen() {
    return testing::help_screen(testing::web, "snowler");
}

const std::string prompt = "\nSnowler> ";
using testing::farewell;

TEST(SearchPrompt, CountLineOutputFileAndScopes) {
    TempDir dir;
    make_edition(dir.path);
    const std::string first_john_passage =
        "Looking for 1John \n0:0     \n1:0     \n1:1     | God is light, and in him is no "
        "darkness at all.\n1:2     | Beloved, let us love one another.\n";
    RunResult r = run_in(dir.path, {},
                         "/light\n"
                         "john/light\n"
                         "xyz/light\n"  // the scope names no book: nothing
                         "62/light\n"   // a passage request for book 62
                         " /light\n"    // a search line begins with its "/"
                         ">out.txt\n"
                         "/LOVE\n"
                         "/(bad\n"
                         "/zebra\n"
                         "*wrap 0\n"
                         "/beginning\n"
                         "*wrap\n"
                         "*quit\n");
    const std::string love = john_2_1 + first_john_1_2 + "\t2 found\n";
    const std::string beginning = gen_1_1 + john_1_1 + "\t2 found\n";
    EXPECT_EQ(r.out, help_screen() + prompt + john_1_2 + john_2_1 + first_john_1_1 + "\t3 found\n" +
                         prompt + john_1_2 + john_2_1 + "\t2 found\n" + prompt + prompt +
                         first_john_passage + prompt + prompt + prompt + love + prompt + prompt +
                         "\t0 found\n" + prompt + "\n\tWrap set to 0\n" + prompt + beginning +
                         prompt + "\n\tWrap set to 999999\n" + prompt + farewell);
    EXPECT_EQ(r.err, "snowler: bad pattern: (bad: missing ): (bad\n");
    EXPECT_EQ(r.status, 0);
    // The file gets what the screen got from the searches after ">".
    EXPECT_EQ(read_file(dir / "out.txt"), love + "\t0 found\n" + beginning);
}

// "*in BOOK" and "*exact" before a search at the prompt, in either order;
// a wrong one is said on stderr and prints nothing.
TEST(SearchPrompt, InAndExact) {
    TempDir dir;
    make_edition(dir.path);
    RunResult r = run_in(dir.path, {},
                         "*in 1john /light\n"
                         "*IN 62 /love\n"
                         "*exact /LOVED\n"
                         "*in john *exact /LOVED\n"
                         "*exact *in 1john /LOVED\n"
                         "*in xyz /light\n"
                         "*in\n"
                         "*in john light\n"
                         "*quit\n");
    EXPECT_EQ(r.out, help_screen() + prompt + first_john_1_1 + "\t1 found\n" + prompt +
                         first_john_1_2 + "\t1 found\n" + prompt + john_2_1 + "\t1 found\n" +
                         prompt + john_2_1 + "\t1 found\n" + prompt + "\t0 found\n" + prompt +
                         prompt + prompt + prompt + farewell);
    EXPECT_EQ(r.err,
              "snowler: *in: no book of the World English Bible is named \"xyz\"\n"
              "snowler: *in needs a book: *in 1john /love\n"
              "snowler: *in and *exact come before a search: *in 1john /love\n");
    EXPECT_EQ(r.status, 0);
}

// "*all" and --all search every edition whose book folder is there, the
// current one first, each hit behind its edition's short name; not with a
// scope.
TEST(SearchAllEditions, EachHitLabelled) {
    TempDir dir;
    fs::create_directories(dir / "web.dir");
    fs::create_directories(dir / "kjv.dir");
    for (int book = 1; book <= 81; ++book) {
        if (book <= 66)
            write_file(dir / ("web.dir/" + std::to_string(book) + ".web"),
                       book == 43 ? "<SB>\n<SC>\n<SV>God so loved the world.\n" : "<SB>\n");
        write_file(
            dir / ("kjv.dir/" + std::to_string(book) + ".kjv"),
            book == 58 ? "<SB>\n<SC>\n<SV>\xc2\xb6 For God so loved the world.\n" : "<SB>\n");
    }
    RunOptions options;
    options.argv0 = "pikrel";
    options.args = {"--all", "/so loved"};
    options.env = {{"LECTORAN_TEXTS", dir.path}};
    const RunResult r = run_program(options);
    EXPECT_EQ(r.out,
              "Pikrel John 1:1     | \xc2\xb6 For God so loved the world.\n"
              "Snowler John 1:1     | God so loved the world.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    options.argv0 = "snowler";
    options.args = {};
    options.input = "*all /^for god\n*all *in john /x\n*quit\n";
    const RunResult prompt = run_program(options);
    EXPECT_NE(
        prompt.out.find("Snowler> Pikrel John 1:1     | \xc2\xb6 For God so loved the world.\n"
                        "\t1 found\n"),
        std::string::npos)
        << prompt.out;
    EXPECT_EQ(prompt.err, "snowler: *all searches every book of every edition: not with *in\n");
}

TEST(SearchPrompt, HelpScreenUnchanged) {
    TempDir dir;
    make_edition(dir.path);
    RunResult r = run_in(dir.path, {}, "?\n*quit\n");
    EXPECT_EQ(r.out, help_screen() + prompt + help_screen() + prompt + farewell);
}

TEST(SearchPrompt, MissingBooksOneLinePerSearch) {
    TempDir dir;
    make_edition(dir.path, false);
    RunResult r = run_in(dir.path, {}, "/light\n/zebra\n*quit\n");
    const std::string missing =
        "snowler: cannot open .//web.dir/2.web and 62 more book files: No such file or "
        "directory\n";
    EXPECT_EQ(r.out, help_screen() + prompt + john_1_2 + john_2_1 + first_john_1_1 + "\t3 found\n" +
                         prompt + "\t0 found\n" + prompt + farewell);
    EXPECT_EQ(r.err, missing + missing);
}

// ---- What is matched: the words of a verse and each note ----

// Psalm and Matthew, whose verses hold notes, several verse marks, blanks
// and tabs, curly and straight quotes, Greek and Latin-1 letters; the
// Psalm's last line has no final newline. Every other book is empty.
void make_words_edition(const std::string& dir) {
    copy_fixture("search_words", dir);
    for (int book = 1; book <= 66; ++book) {
        std::string path = dir + "/web.dir/" + std::to_string(book) + ".web";
        if (!fs::exists(path)) write_file(path, "<SB>\n");
    }
}

const std::string ps_1_1 =
    "Psalm 1:1     | Yahweh is my shepherd: { Note: Or, \u201cYahweh shepherds me\u201d }  I shall "
    "lack nothing.\n";
const std::string ps_1_2 = "Psalm 1:2     | He makes me lie down in green pastures.\n";
const std::string mt_1_1 =
    "Matthew 1:1     | The only born { Note: The phrase \u201conly born\u201d is from the Greek "
    "word \u201c\u03bc\u03bf\u03bd\u03bf\u03b3\u03b5\u03bd\u03b7\u201d. }  Son of the Father.\n";
const std::string mt_1_2 =
    "Matthew 1:2     | \u201cDon\u2019t be afraid,\u201d said No\u00eb to his sons.\n";
const std::string mt_1_3 = "Matthew 1:3     | He wept. { Note: Or, cried aloud. } \n";
const std::string mt_1_5 = "Matthew 1:5     | First.| Second.\n";
const std::string mt_1_6 = "Matthew 1:6     | Many   spaces\tand tabs, isn't it, \"friend\"?\n";

class SearchWords : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SearchWords, WholeOutputAndStatus) {
    const ArgsCase& c = GetParam();
    TempDir dir;
    make_words_edition(dir.path);
    RunResult r = run_in(dir.path, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchWords,
    ::testing::Values(
        // A note between two words is a blank between them.
        ArgsCase{"phrase_across_a_note", {"/only born son"}, mt_1_1, 0},
        ArgsCase{"phrase_across_a_note_and_blanks", {"/shepherd: I shall"}, ps_1_1, 0},
        ArgsCase{"word_only_in_a_note", {"/phrase"}, mt_1_1, 0},
        ArgsCase{"note_is_matched_alone", {"/Greek word .* Son"}, "", 1},
        // ^ and $ anchor at the first and last words, and at a note's ends.
        ArgsCase{"first_word", {"/^the only"}, mt_1_1, 0},
        ArgsCase{"last_word", {"/father\\.$"}, mt_1_1, 0},
        ArgsCase{"last_word_before_a_note", {"/^he wept\\.$"}, mt_1_3, 0},
        ArgsCase{"note_ends", {"/^or, cried aloud\\.$"}, mt_1_3, 0},
        // The verse mark is no text.
        ArgsCase{"verse_mark_matches_nothing", {"/\\| "}, "", 1},
        ArgsCase{"verse_mark_at_the_start", {"/^\\|"}, "", 1},
        ArgsCase{"second_verse_mark_is_a_blank", {"/first\\. second"}, mt_1_5, 0},
        ArgsCase{"blanks_and_tabs_are_one_blank", {"/many spaces and tabs"}, mt_1_6, 0},
        // Apostrophes and quotes match whichever kind the text holds.
        ArgsCase{"straight_apostrophe_finds_curly", {"/don't be afraid"}, mt_1_2, 0},
        ArgsCase{"curly_apostrophe_finds_straight", {"/isn\u2019t"}, mt_1_6, 0},
        ArgsCase{"straight_quote_finds_curly", {"/\"don't"}, mt_1_2, 0},
        ArgsCase{"curly_quote_finds_straight", {"/\u201cfriend\u201d"}, mt_1_6, 0},
        ArgsCase{"apostrophe_in_a_class", {"/don[']t"}, mt_1_2, 0},
        // Case in all of UTF-8; accents stay.
        ArgsCase{
            "greek_capitals", {"/\u039c\u039f\u039d\u039f\u0393\u0395\u039d\u0397"}, mt_1_1, 0},
        ArgsCase{"latin1_capitals", {"/NO\u00cb"}, mt_1_2, 0},
        ArgsCase{"accent_is_folded", {"/noe"}, mt_1_2, 0},
        ArgsCase{"accent_is_folded_in_the_pattern", {"/noé"}, mt_1_2, 0},
        // Whole words.
        ArgsCase{"whole_word", {"/\\<son\\>"}, mt_1_1, 0},
        ArgsCase{"word_start", {"/\\<shepherd"}, ps_1_1, 0},
        // A last line without a newline still ends its hit with one.
        ArgsCase{"last_line_without_newline", {"/green pastures|only born"}, ps_1_2 + mt_1_1, 0},
        ArgsCase{"last_line_without_newline_literal", {"/pastures"}, ps_1_2, 0}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

// A scope that names no book by the passage rule may be the book's usual
// English name or its OSIS id, in any edition's list.
TEST(SearchScope, UsualNamesAndOsisIds) {
    TempDir dir;
    make_words_edition(dir.path);
    const std::string lamb = "apoca 1:1     | And I saw a Lamb standing.\n";
    const std::string wisdom = "ecclcus 1:1     | All wisdom is from the Lord God.\n";
    struct Case {
        const char* program;
        std::string arg;
        std::string out;
    };
    const Case cases[] = {
        {"snowler", "Psalms/shepherd", ps_1_1},  // the list says "Psalm"
        {"snowler", "Ps/shepherd", ps_1_1},
        {"snowler", "psalms/lie down", ps_1_2},
        {"snowler", "Matt/born", mt_1_1},
        {"mildon", "Revelation/lamb", lamb},  // the list says "apoca"
        {"mildon", "Rev/lamb", lamb},
        {"mildon", "Matthew/begotten", "mat 1:1     | The only begotten Son.\n"},
        {"mildon", "Sirach/wisdom", wisdom},  // the list says "ecclcus"
        {"mildon", "Ecclesiasticus/wisdom", wisdom},
        {"mildon", "Sir/wisdom", wisdom},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.argv0 = c.program;
        options.args = {c.arg};
        options.cwd = dir.path;
        RunResult r = run_program(options);
        EXPECT_EQ(r.out, c.out) << c.program << " " << c.arg;
        EXPECT_EQ(r.err, "") << c.program << " " << c.arg;
        EXPECT_EQ(r.status, 0) << c.program << " " << c.arg;
    }
    // A name no list or identity knows is still no search.
    RunOptions options;
    options.argv0 = "mildon";
    options.args = {"Psalmz/lamb"};
    options.cwd = dir.path;
    RunResult r = run_program(options);
    EXPECT_NE(r.out.find("Usage:"), std::string::npos);
    EXPECT_EQ(r.status, 2);
}

// Counts past what 32 bits hold print whole, and the one-shot's status
// still says something was found.
TEST(SearchCount, SixtyFourBits) {
    const int64_t counts[] = {0, 1, 2147483647, 2147483648, 4294967296, 9000000000000000000};
    for (int64_t found : counts) {
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        print_found(out, found);
        EXPECT_EQ(testing::stream_contents(out), "\t" + std::to_string(found) + " found\n");
        std::fclose(out);
        SearchResult result;
        result.found = found;
        EXPECT_EQ(search_status(result), found > 0 ? 0 : 1) << found;
    }
}

// ---- Highlighting, on a terminal ----

// Runs the reader with a pseudo-terminal in raw mode as its standard output.
std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                            bool no_color) {
    RunOptions o;
    o.args = args;
    o.cwd = dir;
    o.env = {{"TERM", "xterm"}};  // highlighting wants a terminal that is not dumb
    if (no_color) o.env.push_back({"NO_COLOR", "1"});
    return testing::run_on_terminal(o).out;
}

// The highlight marks the display bytes the match covered: inside a note,
// over the three bytes of a curly apostrophe, and around a note that a
// phrase crosses.
TEST(SearchHighlight, MarksWhatTheWordsMatched) {
    TempDir dir;
    make_words_edition(dir.path);
    const std::string on = "\033[1m", off = "\033[0m";
    const std::string note =
        " { Note: The phrase \u201conly born\u201d is from the Greek word "
        "\u201c\u03bc\u03bf\u03bd\u03bf\u03b3\u03b5\u03bd\u03b7\u201d. }  ";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"/phrase"},
         "Matthew 1:1     | The only born { Note: The " + on + "phrase" + off +
             " \u201conly born\u201d is from the Greek word "
             "\u201c\u03bc\u03bf\u03bd\u03bf\u03b3\u03b5\u03bd\u03b7\u201d. }  Son of the "
             "Father.\n"},
        {{"/don't"},
         "Matthew 1:2     | \u201c" + on + "Don\u2019t" + off +
             " be afraid,\u201d said No\u00eb to his sons.\n"},
        {{"/only born son"},
         "Matthew 1:1     | The " + on + "only born" + off + note + on + "Son" + off +
             " of the Father.\n"},
        {{"/NO\u00cb"},
         "Matthew 1:2     | \u201cDon\u2019t be afraid,\u201d said " + on + "No\u00eb" + off +
             " to his sons.\n"},
        {{"/many spaces"},
         "Matthew 1:6     | " + on + "Many   spaces" + off + "\tand tabs, isn't it, \"friend\"?\n"},
        {{"/first\\. second"},
         "Matthew 1:5     | " + on + "First." + off + "| " + on + "Second" + off + ".\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_on_terminal(dir.path, c.args, false), c.out) << c.args.back();
    }
}

TEST(SearchHighlight, OnlyOnATerminalWithoutNoColor) {
    TempDir dir;
    make_edition(dir.path);
    const std::string on = "\033[1m", off = "\033[0m";
    struct Case {
        std::vector<std::string> args;
        bool no_color;
        std::string out;
    };
    const Case cases[] = {
        {{"john/light"},
         false,
         "John 1:2     | The " + on + "light" + off +
             " shines in the darkness, and the darkness hasn't overcome it.\n"
             "John 2:1     | God so LOVED the world. { Note: " +
             on + "Light" + off + " and love: see 1 John. } \n"},
        {{"john/light"}, true, john_1_2 + john_2_1},
        // Every match of a regular expression, and one across a break.
        {{"/d[a-z]*ness"},
         false,
         "Genesis 1:2     | The earth was formless and empty. { Note: Or, a waste and a void. }  " +
             on + "Darkness" + off + " was on the surface of the deep.\n" +
             "John 1:2     | The light shines in the " + on + "darkness" + off + ", and the " + on +
             "darkness" + off + " hasn't overcome it.\n" + "1John 1:1     | God is light, " +
             "and in him is no " + on + "darkness" + off + " at all.\n"},
        {{"-w10", "john/light shines"},
         false,
         "John 1:2     | The " + on + "light\n\tshines" + off +
             " in the\n\tdarkness, and\n\tthe darkness\n\thasn't overcome\n\tit.\n"},
        // A word end that the pattern leaves open is checked at each match:
        // ", " before "and" is a boundary, but no end of a word.
        {{"john/(, |ness)\\>"},
         false,
         "John 1:2     | The light shines in the dark" + on + "ness" + off + ", and the dark" + on +
             "ness" + off + " hasn't overcome it.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_on_terminal(dir.path, c.args, c.no_color), c.out) << c.args.back();
    }
}

}  // namespace
}  // namespace lectoran
