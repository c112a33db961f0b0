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
const std::string whole_genesis = genesis + "0:0     Genesis\n" + chapter("g", 1, 3) +
                                  chapter("g", 2, 2) + chapter("g", 3, 1);
const std::string whole_exodus = exodus + "0:0     Exodus\n" + chapter("e", 1, 1) + chapter("e", 2, 2);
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
        ReadingCase{"a_line_naming_no_book_is_no_passage", "nothing\n*next\n", {"", ""},
                    "snowler: no book of the World English Bible begins with \"nothing\"\n"},
        ReadingCase{"next_chapter", "gen 1\n*next\n*next\n",
                    {genesis + chapter("g", 1, 3), genesis + chapter("g", 2, 2),
                     genesis + chapter("g", 3, 1)}},
        ReadingCase{"last_chapter_of_a_book_goes_to_the_next_book", "gen 3\n*next\n*prev\n",
                    {genesis + chapter("g", 3, 1), exodus + chapter("e", 1, 1),
                     genesis + chapter("g", 3, 1)}},
        ReadingCase{"first_chapter_backwards_goes_to_the_last_of_the_book_before",
                    "exo 1\n*prev\n",
                    {exodus + chapter("e", 1, 1), genesis + chapter("g", 3, 1)}},
        ReadingCase{"first_book_backwards_shows_nothing_and_stays", "gen 1\n*prev\n*next\n",
                    {genesis + chapter("g", 1, 3), "", genesis + chapter("g", 2, 2)}},
        ReadingCase{"last_book_forward_shows_nothing", "rev 2\n*next\nrev 2 1\n*next\n",
                    {revelation + chapter("r", 2, 1), "", revelation + verse(2, 1, "r2v1"), ""}},
        ReadingCase{"whole_books", "gen\n*next\n*prev\n*prev\nrev\n*next\n",
                    {whole_genesis, whole_exodus, whole_genesis, "", whole_revelation, ""}},
        ReadingCase{"verse_by_verse_over_the_last_verse_of_a_chapter",
                    "gen 1 2\n*next\n*next\n*next\n",
                    {genesis + g(1, 2), genesis + g(1, 3), genesis + g(2, 1), genesis + g(2, 2)}},
        ReadingCase{"verse_backwards_over_the_first_verse_of_a_chapter",
                    "gen 2 1\n*prev\n*prev\n",
                    {genesis + g(2, 1), genesis + g(1, 3), genesis + g(1, 2)}},
        ReadingCase{"last_verse_of_a_book_goes_to_the_next_book", "gen 3 1\n*next\n*prev\n",
                    {genesis + g(3, 1), exodus + verse(1, 1, "e1v1"), genesis + g(3, 1)}},
        // A range keeps its size: 1-2, then 3-4 (3 alone is there), then the
        // next chapter's first two, then back.
        ReadingCase{"ranges_keep_their_size", "gen 1 1 2\n*next\n*next\n*prev\n*prev\n",
                    {genesis + g(1, 1) + g(1, 2), genesis + g(1, 3), genesis + g(2, 1) + g(2, 2),
                     genesis + g(1, 2) + g(1, 3), genesis + g(1, 1)}},
        ReadingCase{"range_backwards_at_the_start_shows_nothing", "gen 1 1 2\n*prev\n",
                    {genesis + g(1, 1) + g(1, 2), ""}},
        ReadingCase{"a_search_is_no_passage", "gen 1 1\ngen/g2\n*next\n",
                    {genesis + g(1, 1),
                     "Genesis 2:1     | g2v1\nGenesis 2:2     | g2v2\n\t2 found\n",
                     genesis + g(1, 2)}},
        ReadingCase{"words_ignore_case_and_want_the_whole_line", "gen 1 1\n*NEXT\n*Prev\n*next \n",
                    {genesis + g(1, 1), genesis + g(1, 2), genesis + g(1, 1), ""},
                    "snowler: the command *next is the whole line\n"},
        ReadingCase{"into_the_output_file",
                    ">notes\ngen 2\n*next\n",
                    {"", genesis + chapter("g", 2, 2), genesis + chapter("g", 3, 1)},
                    "",
                    {{"notes", genesis + chapter("g", 2, 2) + genesis + chapter("g", 3, 1)}}},
        // Leviticus is missing: it is shown as its request shows it.
        ReadingCase{"into_a_missing_book", "exo 2\n*next\n*next\n",
                    {exodus + chapter("e", 2, 2), "Looking for Leviticus \n",
                     "Looking for Numbers \n"},
                    "snowler: cannot open .//web.dir/3.web: No such file or directory\n"
                    "snowler: cannot open .//web.dir/4.web: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectoran
