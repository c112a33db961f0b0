// The reader started with a standard descriptor closed: each is opened on
// /dev/null first, so the ">" file never takes its number and gets the
// messages or the screen output meant for it, and a closed standard input
// reads as an empty one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// The fixture has Genesis and no Exodus, whose "cannot open" message goes to
// stderr while the ">" file is open.
const std::string typed = ">f\ngen 1 1\nexodus 1 1\n*quit\n";
const std::string copied = looking + gen_1_1 + "Looking for Exodus \n";
const std::string cannot_open = "pikrel: cannot open .//kjv.dir/2.kjv: No such file or directory";

struct Closed {
    const char* name;
    const char* redirect;  // closes one descriptor for the reader
    std::string out;       // its standard output, when it is not the one closed
    bool err_shown;        // its stderr holds the message
    std::string in;        // typed
    std::string file;      // what the ">" file holds after
};

class ClosedStandard : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedStandard, NoFileTakesItsNumber) {
    const Closed& c = GetParam();
    TempDir dir;
    copy_fixture("faults", dir.path);
    std::filesystem::create_symlink(testing::reader_binary(), dir / "pikrel");
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", std::string("exec -a pikrel ./pikrel ") + c.redirect};
    o.cwd = dir.path;
    o.input = c.in;
    const RunResult r = testing::run_program(o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.rfind(cannot_open, 0) == 0, c.err_shown) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    if (!c.file.empty()) {
        EXPECT_EQ(read_file(dir / "f"), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClosedStandard,
    ::testing::Values(Closed{"nothing_closed", "",
                             session({"", looking + gen_1_1, "Looking for Exodus \n"}), true, typed,
                             copied},
                      Closed{"stderr_closed", "2>&-",
                             session({"", looking + gen_1_1, "Looking for Exodus \n"}), false,
                             typed, copied},
                      Closed{"stdout_closed", ">&-", "", true, typed, copied},
                      // No line can be read: the session ends as at the end of its input.
                      Closed{"stdin_closed", "<&-", session({}), false, "", ""}),
    [](const ::testing::TestParamInfo<Closed>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectoran::faults
