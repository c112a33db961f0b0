// Output on a full device (/dev/full): standard output, the ">" file and the
// splitter's book files. Every loss is said on stderr and gives a non-zero
// exit status; the interactive reader keeps going, and whatever else it was
// asked to write is written in full.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string stdout_full = "pikrel: cannot write standard output: No space left on device\n";

RunResult run_in(const TempDir& dir, RunOptions o) {
    o.argv0 = "pikrel";
    o.cwd = dir.path;
    o.env.emplace_back("LC_ALL", "C");  // the messages of mkdir, when it has any
    return run_program(o);
}

TEST(FullDevice, CommandLineStdoutIsReported) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.args = {"gen", "1", "1"};
    o.stdout_path = "/dev/full";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.err, stdout_full);
    EXPECT_EQ(r.status, 1);
}

// The first write on standard output fails (the help screen and the first
// prompt): the session ends there, and no later line is acted on.
TEST(FullDevice, InteractiveStdoutFullEndsTheSession) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.input = ">copy.txt\ngen 1 2\n!touch ran\n*quit\n";
    o.stdout_path = "/dev/full";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.err, stdout_full);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

// A passage longer than the output file's buffer fails inside the printer's
// write, not in the flush after it: the message still says why it failed.
TEST(FullDevice, OutputFileKeepsTheReasonOfTheFirstFailedWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir / "kjv.dir");
    std::string book = "<SB>Genesis\n<SC1>\n";
    std::string shown = looking + "0:0     Genesis\n1:0     \n";
    for (int verse = 1; verse <= 1000; ++verse) {
        book += "<SV>A verse long enough to fill the buffers soon.\n";
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "1:%-6d", verse);
        shown += prefix + std::string("| A verse long enough to fill the buffers soon.\n");
    }
    testing::write_file(dir / "kjv.dir/1.kjv", book);
    RunOptions o;
    o.input = ">/dev/full\ngen\n*quit\n";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out, session({"", shown}));
    EXPECT_EQ(r.err, "pikrel: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

TEST(FullDevice, OutputFileOnFullDeviceIsReportedAndTheSessionGoesOn) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.input = ">/dev/full\ngen 1 1\ngen 1 2\n>second.txt\ngen 1 2\n*quit\n";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out, session({"", looking + gen_1_1, looking + gen_1_2, "", looking + gen_1_2}));
    // Reported once for the file, however many passages were lost in it.
    EXPECT_EQ(r.err, "pikrel: cannot write /dev/full: No space left on device\n");
    EXPECT_EQ(read_file(dir / "second.txt"), looking + gen_1_2);
    EXPECT_EQ(r.status, 1);
}

// A ">" file that grows past the file-size limit (RLIMIT_FSIZE, 1 KiB here)
// fails part-way with EFBIG instead of ending the reader by SIGXFSZ: said
// once, kept up to the limit, and the session goes on.
TEST(FullDevice, OutputFilePastTheFileSizeLimitIsSaidAndTheSessionGoesOn) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", "ulimit -f 1 && exec -a pikrel " + testing::reader_binary()};
    o.cwd = dir.path;
    std::vector<std::string> answers = {""};
    o.input = ">big\n";
    for (int i = 0; i < 20; ++i) {
        o.input += "gen\n";
        answers.push_back(genesis);
    }
    o.input += "*quit\n";
    RunResult r = run_program(o);
    std::string want = help_screen();
    for (const std::string& a : answers)
        want += prompt + a;
    EXPECT_EQ(r.out, want + prompt + farewell);
    EXPECT_EQ(r.err, "pikrel: cannot write big: File too large\n");
    EXPECT_EQ(r.status, 1);
    std::string copied;
    while (copied.size() < 1024)
        copied += genesis;
    EXPECT_EQ(read_file(dir / "big"), copied.substr(0, 1024));
}

TEST(FullDevice, SplitterStdoutFullStillWritesEveryBook) {
    TempDir dir;
    copy_fixture("faults/split", dir.path);
    RunOptions o;
    o.args = {"SPLIT"};
    o.stdout_path = "/dev/full";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.err, stdout_full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "kjv.dir/1.kjv"), "<SB>\nGenesis text\n");
    EXPECT_EQ(read_file(dir / "kjv.dir/2.kjv"), "<sb>\nExodus text\nmore Exodus\n");
    EXPECT_EQ(read_file(dir / "kjv.dir/3.kjv"), "<SB>\nLeviticus text\n");
}

TEST(FullDevice, SplitterBookFileOnFullDeviceIsReportedAndLaterBooksWritten) {
    TempDir dir;
    copy_fixture("faults/split", dir.path);
    std::filesystem::create_directory(dir / "kjv.dir");
    // Book 2 is written through a link to the full device.
    std::filesystem::create_symlink("/dev/full", dir / "kjv.dir/2.kjv");
    RunOptions o;
    o.args = {"SPLIT"};
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out,
              "breaking up King James Bible into Directory\n"
              "making >kjv.dir/1.kjv\n"
              "making >kjv.dir/2.kjv\n"
              "making >kjv.dir/3.kjv\n");
    // The folder exists already, which is no error.
    EXPECT_EQ(r.err, "pikrel: cannot write kjv.dir/2.kjv: No space left on device\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "kjv.dir/1.kjv"), "<SB>\nGenesis text\n");
    EXPECT_EQ(read_file(dir / "kjv.dir/3.kjv"), "<SB>\nLeviticus text\n");
}

// The names and bytes of the files in `folder` (not below it).
std::map<std::string, std::string> files_in(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

TEST(FullDevice, SplitterDiskFullMidBookKeepsTheOldBook) {
    // A file-size limit of 4 KB fills the "disk" part-way through book 2.
    TempDir dir;
    std::string big;
    for (int i = 0; i < 100; ++i)
        big += "Exodus line " + std::string(88, 'x') + "\n";
    testing::write_file(dir / "KJV.GBF", "<SB>\nGenesis text\n<SB>\n" + big + "<SB>\nLeviticus\n");
    std::filesystem::create_directory(dir / "kjv.dir");
    for (const char* name : {"1.kjv", "2.kjv", "3.kjv"})
        testing::write_file(dir / ("kjv.dir/" + std::string(name)),
                            std::string("old ") + name + "\n");
    std::filesystem::create_symlink(testing::reader_binary(), dir / "pikrel");
    RunOptions o;
    o.program = "/bin/sh";
    o.argv0 = "sh";
    o.args = {"-c", "ulimit -f 8 && trap '' XFSZ && exec ./pikrel SPLIT"};
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out,
              "breaking up King James Bible into Directory\n"
              "making >kjv.dir/1.kjv\n"
              "making >kjv.dir/2.kjv\n"
              "making >kjv.dir/3.kjv\n");
    EXPECT_EQ(r.err, "pikrel: cannot write kjv.dir/2.kjv: File too large\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files_in(dir / "kjv.dir"),
              (std::map<std::string, std::string>{{"1.kjv", "<SB>\nGenesis text\n"},
                                                  {"2.kjv", "old 2.kjv\n"},
                                                  {"3.kjv", "<SB>\nLeviticus\n"}}));
}

}  // namespace
}  // namespace lectoran::faults
