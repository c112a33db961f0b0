// Reading on at the prompt with "*next" and "*prev", driven through a pipe:
// every case compares the whole of standard output (and of stderr) of a
// session over a small edition (tests/fixtures/reading_on: Genesis with
// chapters of 3, 2 and 1 verses, Exodus with 1 and 2, Revelation with 2 and
// 1; Leviticus and the rest missing).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;

std::string verse(int chapter, int number, const std::string& text) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%d:%-6d", chapter, number);
    return prefix + (number == 0 ? std::string() : "| " + text) + "\n";
}

// A chapter's tag line and verses: chapter c of book letter `b` ("g", "e",
// "r") with `count` verses.
std::string chapter(const char* b, int c, int count) {
    std::string text = verse(c, 0, "");
    for (int v = 1; v <= count; ++v)
        text += verse(c, v, b + std::to_string(c) + "v" + std::to_string(v));
    return text;
}

std::string g(int c, int v) {
    return verse(c, v, "g" + std::to_string(c) + "v" + std::to_string(v));
}

const std::string genesis = "Looking for Genesis \n";
const std::string exodus = "Looking for Exodus \n";
const std::string revelation = "Looking for Revelation \n";
const std::string whole_genesis =
    genesis + "0:0     Genesis\n" + chapter("g", 1, 3) + chapter("g", 2, 2) + chapter("g", 3, 1);
const std::string whole_exodus =
    exodus + "0:0     Exodus\n" + chapter("e", 1, 1) + chapter("e", 2, 2);
const std::string whole_revelation =
    revelation + "0:0     Revelation\n" + chapter("r", 1, 2) + chapter("r", 2, 1);

struct ReadingCase {
    const char* name;
    std::string input;
    std::vector<std::string> answers;  // what each line prints after its prompt
    std::string err = "";
    std::vector<std::pair<std::string, std::string>> files = {};
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingOn : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingOn, WholeOutput) {
    const ReadingCase& c = GetParam();
    TempDir dir;
    copy_fixture("reading_on", dir.path);
    RunOptions o;
    o.input = c.input;
    o.cwd = dir.path;
    o.timeout_seconds = 30;
    RunResult r = run_program(o);
    ASSERT_FALSE(r.timed_out);
    std::string expected = help_screen(web, "snowler");
    for (const std::string& answer : c.answers)
        expected += at(web, answer);
    expected += at(web) + farewell;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
    for (const auto& [name, content] : c.files)
        EXPECT_EQ(read_file(dir / name), content) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, ReadingOn,
    ::testing::Values(
        ReadingCase{"nothing_before_the_first_request", "*next\n*prev\n", {"", ""}},
        ReadingCase{"a_line_naming_no_book_is_no_passage",
                    "nothing\n*next\n",
                    {"", ""},
                    "snowler: no book of the World English Bible begins with \"nothing\"\n"},
        ReadingCase{"next_chapter",
                    "gen 1\n*next\n*next\n",
                    {genesis + chapter("g", 1, 3), genesis + chapter("g", 2, 2),
                     genesis + chapter("g", 3, 1)}},
        ReadingCase{"last_chapter_of_a_book_goes_to_the_next_book",
                    "gen 3\n*next\n*prev\n",
                    {genesis + chapter("g", 3, 1), exodus + chapter("e", 1, 1),
                     genesis + chapter("g", 3, 1)}},
        ReadingCase{"first_chapter_backwards_goes_to_the_last_of_the_book_before",
                    "exo 1\n*prev\n",
                    {exodus + chapter("e", 1, 1), genesis + chapter("g", 3, 1)}},
        ReadingCase{"first_book_backwards_shows_nothing_and_stays",
                    "gen 1\n*prev\n*next\n",
                    {genesis + chapter("g", 1, 3), "", genesis + chapter("g", 2, 2)}},
        ReadingCase{"last_book_forward_shows_nothing",
                    "rev 2\n*next\nrev 2 1\n*next\n",
                    {revelation + chapter("r", 2, 1), "", revelation + verse(2, 1, "r2v1"), ""}},
        ReadingCase{"whole_books",
                    "gen\n*next\n*prev\n*prev\nrev\n*next\n",
                    {whole_genesis, whole_exodus, whole_genesis, "", whole_revelation, ""}},
        ReadingCase{"verse_by_verse_over_the_last_verse_of_a_chapter",
                    "gen 1 2\n*next\n*next\n*next\n",
                    {genesis + g(1, 2), genesis + g(1, 3), genesis + g(2, 1), genesis + g(2, 2)}},
        ReadingCase{"verse_backwards_over_the_first_verse_of_a_chapter",
                    "gen 2 1\n*prev\n*prev\n",
                    {genesis + g(2, 1), genesis + g(1, 3), genesis + g(1, 2)}},
        ReadingCase{"last_verse_of_a_book_goes_to_the_next_book",
                    "gen 3 1\n*next\n*prev\n",
                    {genesis + g(3, 1), exodus + verse(1, 1, "e1v1"), genesis + g(3, 1)}},
        // A range keeps its size: 1-2, then 3-4 (3 alone is there), then the
        // next chapter's first two, then back.
        ReadingCase{"ranges_keep_their_size",
                    "gen 1 1 2\n*next\n*next\n*prev\n*prev\n",
                    {genesis + g(1, 1) + g(1, 2), genesis + g(1, 3), genesis + g(2, 1) + g(2, 2),
                     genesis + g(1, 2) + g(1, 3), genesis + g(1, 1)}},
        ReadingCase{"range_backwards_at_the_start_shows_nothing",
                    "gen 1 1 2\n*prev\n",
                    {genesis + g(1, 1) + g(1, 2), ""}},
        ReadingCase{
            "a_search_is_no_passage",
            "gen 1 1\ngen/g2\n*next\n",
            {genesis + g(1, 1), "Genesis 2:1     | g2v1\nGenesis 2:2     | g2v2\n\t2 found\n",
             genesis + g(1, 2)}},
        ReadingCase{"words_ignore_case_and_want_the_whole_line",
                    "gen 1 1\n*NEXT\n*Prev\n*next \n",
                    {genesis + g(1, 1), genesis + g(1, 2), genesis + g(1, 1), ""},
                    "snowler: the command *next is the whole line\n"},
        ReadingCase{"into_the_output_file",
                    ">notes\ngen 2\n*next\n",
                    {"", genesis + chapter("g", 2, 2), genesis + chapter("g", 3, 1)},
                    "",
                    {{"notes", genesis + chapter("g", 2, 2) + genesis + chapter("g", 3, 1)}}},
        // Leviticus is missing: it is shown as its request shows it.
        ReadingCase{
            "into_a_missing_book",
            "exo 2\n*next\n*next\n",
            {exodus + chapter("e", 2, 2), "Looking for Leviticus \n", "Looking for Numbers \n"},
            "snowler: cannot open .//web.dir/3.web: No such file or directory\n"
            "snowler: cannot open .//web.dir/4.web: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

// ---- Across an edition switch: the passage is followed, not its numbers. ----

// Psalms of the parallel fixture (tests/fixtures/parallel): the Douay-Rheims
// has King James 3:1 as its 3:1 and 3:2, and King James 10:1-2 as its 9:22,
// its 9:22-23 being King James 10:1-2; the World English goes by number.
const std::string drv_psalms = "Looking for psalms \n";
const std::string web_psalm = "Looking for Psalm \n";
const std::string drv_3_2 = "3:2     | Why, O Lord, are they multiplied that afflict me?\n";
const std::string drv_3_3 = "3:3     | Many say to my soul.\n";
const std::string drv_9_21 = "9:21    | Verse 19.\n";
const std::string drv_9_22 = "9:22    | Why, O Lord, hast thou retired afar off?\n";
const std::string drv_9_23 = "9:23    | Whilst the wicked man is proud, the poor is set on fire.\n";
const std::string web_3_1 = "3:1     | Yahweh, how my adversaries have increased!\n";
const std::string web_3_2 = "3:2     | Many there are who say of my soul.\n";
const std::string web_10_1 = "10:1     | Why do you stand far off, Yahweh?\n";
const std::string web_10_2 = "10:2     | In arrogance, the wicked hunt down the weak.\n";

struct SwitchCase {
    const char* name;
    const char* argv0;
    std::string input;
    std::string output;  // after the help screen
    std::string err = "";
};

TEST(ReadingOnAcrossEditions, FollowsThePassageThroughTheMaps) {
    const std::string mildon = running(drv);
    const SwitchCase cases[] = {
        // The World English 3:1 is the Douay-Rheims 3:1 and 3:2: on after
        // the second of them; back from there, the verse before 3:3.
        {"on_then_back", "snowler", "psalm 3 1\ndrv\n*next\n*prev\n",
         at(web, web_psalm + web_3_1) + at(web, mildon) + at(drv, drv_psalms + drv_3_3) +
             at(drv, drv_psalms + drv_3_2) + at(drv)},
        // Several verses to one: 10:1 is 9:22, and so is 10:2.
        {"into_another_chapter", "snowler", "psalm 10 1\ndrv\n*next\n*prev\n",
         at(web, web_psalm + web_10_1) + at(web, mildon) + at(drv, drv_psalms + drv_9_23) +
             at(drv, drv_psalms + drv_9_22) + at(drv)},
        {"back_from_the_first", "snowler", "psalm 10 1 2\ndrv\n*prev\n",
         at(web, web_psalm + web_10_1 + web_10_2) + at(web, mildon) +
             at(drv, drv_psalms + "9:20    | Verse 18.\n" + drv_9_21) + at(drv)},
        {"and_out_again", "mildon", "psalms 9 22\nweb\n*next\n*prev\n",
         at(drv, drv_psalms + drv_9_22) + at(drv, running(web)) + at(web, web_psalm + web_10_2) +
             at(web, web_psalm + web_10_1) + at(web)},
        // A chapter goes by its first verse: 10 is in the Douay-Rheims 9, and
        // after the psalms' last chapter comes the next book of its list.
        {"a_chapter", "snowler", "psalm 10\ndrv\n*prev\n",
         at(web, web_psalm + "10:0     \n" + web_10_1 + web_10_2) + at(web, mildon) +
             at(drv, drv_psalms + "8:0     \n") + at(drv)},
        // Back in the edition it was shown in, the numbers are its own.
        {"switched_back", "snowler", "psalm 3 1\ndrv\nweb\n*next\n",
         at(web, web_psalm + web_3_1) + at(web, mildon) + at(drv, running(web)) +
             at(web, web_psalm + web_3_2) + at(web)},
        // A book the edition does not have: said, and nothing is shown.
        {"no_such_book", "pikrel", "sirach 1 1\nweb\n*next\n",
         at(kjv, "Looking for Sirach \n1:1     | All wisdom cometh from the Lord.\n") +
             at(kjv, running(web)) + at(web) + at(web),
         "pikrel: the World English Bible has no Sirach\n"},
    };
    for (const SwitchCase& c : cases) {
        TempDir dir;
        copy_fixture("parallel", dir.path);
        RunOptions o;
        o.argv0 = c.argv0;
        o.input = c.input;
        o.cwd = dir.path;
        o.timeout_seconds = 30;
        RunResult r = run_program(o);
        const Edition& start = std::string(c.argv0) == "mildon"   ? drv
                               : std::string(c.argv0) == "pikrel" ? kjv
                                                                  : web;
        EXPECT_EQ(r.out, help_screen(start, c.argv0) + c.output + farewell) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

}  // namespace
}  // namespace lectoran
