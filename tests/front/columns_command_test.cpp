// "*columns" at the prompt and --columns on the command line: what they
// answer, and that a pipe gets the line form whatever they say.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using testing::RunOptions;
using testing::RunResult;

// Runs the reader in the fixture folder itself rather than in a copy, so a request added here must
// not write files: they would land in the fixture and could change what later runs read.
RunResult run_in_parallel_fixture(std::vector<std::string> args, const std::string& input,
                                  const char* name = "pikrel") {
    RunOptions options;
    options.argv0 = name;
    options.args = std::move(args);
    options.input = input;
    options.cwd = testing::fixtures_dir() + "/parallel";
    return testing::run_program(options);
}

TEST(ColumnsCommand, OnOffAndAlone) {
    using namespace lectoran::testing;
    RunResult r = run_in_parallel_fixture({},
                                          "*columns\n*COLUMNS ON\n*columns\n*columns  off\n"
                                          "*columns sideways\n*columnsx\n");
    const std::string on = "Editions in columns: on\n";
    const std::string off = "Editions in columns: off\n";
    // Six typed lines give seven prompts, the last one where the input ends without "*quit".
    // "sideways" is refused on stderr but still answered with the unchanged setting, off, whereas
    // "*columnsx" prints nothing on stdout. Neither refusal changes the exit status.
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") + at(kjv, off) + at(kjv, on) + at(kjv, on) +
                         at(kjv, off) + at(kjv, off) + at(kjv) + at(kjv) + farewell);
    EXPECT_EQ(r.err,
              "pikrel: *columns: on or off, not sideways\n"
              "pikrel: \"*columnsx\" is no command; *help lists them\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ColumnsCommand, APipeGetsTheLineForm) {
    RunResult lines = run_in_parallel_fixture({"--with=drv,lat", "psalm", "3"}, "");
    ASSERT_EQ(lines.status, 0);
    // Makes sure the reference run really is in the line form; otherwise two equal outputs in
    // columns would pass the comparisons below.
    ASSERT_NE(lines.out.find("\nMildon psalms 3:1 "), std::string::npos);
    // The option is tried before and after --with, as its place must not matter.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--columns", "--with=drv,lat", "psalm", "3"},
          std::vector<std::string>{"--with=drv,lat", "--columns", "psalm", "3"}}) {
        RunResult r = run_in_parallel_fixture(args, "");
        EXPECT_EQ(r.out, lines.out) << args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // At the prompt too.
    RunResult with = run_in_parallel_fixture({}, "*with drv lat\npsalm 3\n");
    RunResult columns = run_in_parallel_fixture({}, "*with drv lat\n*columns on\npsalm 3\n");
    const std::string answer = "\nPikrel> Editions in columns: on\n";
    // The extra command adds exactly one prompt and one answer. With these cut out, the session
    // must equal the one without the command, psalm included.
    const size_t at = columns.out.find(answer);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(columns.out.substr(0, at) + columns.out.substr(at + answer.size()), with.out);
    // --columns alone starts the prompt with columns on.
    RunResult prompt = run_in_parallel_fixture({"--columns"}, "*columns\n");
    EXPECT_NE(prompt.out.find("Pikrel> Editions in columns: on\n"), std::string::npos);
}

}  // namespace
}  // namespace lectoran
