// The word marks "\<" and "\>" mean the start and the end of a word, as in
// grep -E: every pattern of the table decides on every line as grep does.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scripture/search.h"
#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::RunOptions;
using testing::RunResult;

const std::vector<std::string> lines = {
    "whom you love",
    "love one another",
    "beloved",
    "lovely",
    "glove",
    "loves",
    "-love-",
    "love_",
    "_love",
    "x love",
    "love",
    "a-b",
    "9 lives",
    "don't",
    "' quote '",
    "ab  cd",
    "o",
    "-",
    "oo-oo",
    "",
};

const char* const patterns[] = {
    // Settled by a neighbouring character, or by the ends of the text.
    "\\<love",
    "love\\>",
    "\\<love\\>",
    "love\\<",
    "\\>love",
    "\\<\\>",
    "\\>\\<",
    "\\<",
    "\\>",
    "^\\<",
    "\\>$",
    "^\\>",
    "\\<$",
    " \\<l",
    "e\\> ",
    "-\\<",
    "\\>-",
    "\\<\\<love",
    "love\\>\\>",
    "\\<_l",
    "e_\\>",
    "\\<\\w",
    "\\w\\>",
    "\\<\\s",
    "\\s\\>",
    "\\<9",
    "\\<'",
    "'\\>",
    "lo\\>ve",
    "you \\<love\\>",
    "\\<x*love",
    "o*\\>",
    "o+\\>",
    "\\<o+",
    "\\<.",
    ".\\>",
    "\\<.\\>",
    // Left open by the pattern: the side is checked at each match.
    "\\<(love|-)",
    "(love|-)\\>",
    "(e|-)\\>",
    "\\<(-|l)ove",
    "\\<[-a]",
    "[-e]\\>",
    "\\<[a-z]+\\>",
    "(\\<)love",
    "love(\\>)",
    "(\\<|x)ove",
    "(^|-)\\<love",
    "(o|-)\\>(o|-)",
    "\\<(o|-)",
    "(-|o)\\>",
    "(\\<|-)(-|o)",
};

// The numbers (from 1) of the lines that grep -iE finds `pattern` in.
std::set<int> grep_lines(const std::string& pattern) {
    RunOptions options;
    options.program = "/usr/bin/grep";
    options.argv0 = "grep";
    options.args = {"-n", "-i", "-E", "-e", pattern};
    for (const std::string& line : lines)
        options.input += line + "\n";
    options.env = {{"LC_ALL", "C"}};
    const RunResult r = testing::run_program(options);
    EXPECT_LE(r.status, 1) << pattern << ": " << r.err;
    std::set<int> found;
    for (size_t at = 0; at < r.out.size();) {
        found.insert(std::stoi(r.out.substr(at)));
        at = r.out.find('\n', at);
        at = at == std::string::npos ? r.out.size() : at + 1;
    }
    return found;
}

TEST(WordMarks, DecideAsGrepDoes) {
    for (const char* pattern : patterns) {
        SearchPattern compiled;
        std::string error;
        ASSERT_TRUE(compile_search_pattern(compiled, pattern, error)) << pattern << ": " << error;
        const std::set<int> expected = grep_lines(pattern);
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool grep_finds = expected.count(static_cast<int>(i + 1)) > 0;
            EXPECT_EQ(segment_matches(compiled, lines[i]), grep_finds)
                << "/" << pattern << "/ on \"" << lines[i] << '"';
        }
    }
}

}  // namespace
}  // namespace lectoran
