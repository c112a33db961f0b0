// Book files, ">" files and split sources that are not what they should be:
// a directory, a FIFO, a name under a plain file, NUL bytes and bytes that
// are no UTF-8, one line of 10 MB, nothing but '<'. None may crash or hang
// the reader, and every byte of text is printed as it is in the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

RunResult run_in(const TempDir& dir, RunOptions o) {
    o.argv0 = "pikrel";
    o.cwd = dir.path;
    o.env.emplace_back("LC_ALL", "C");
    o.timeout_seconds = 120;
    return run_program(o);
}

RunResult ask(const TempDir& dir, std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    return run_in(dir, o);
}

// ---- Book files that cannot be read ----

struct Unreadable {
    const char* name;
    void (*make)(const TempDir& dir);  // leaves Genesis unreadable
    const char* why;
};

class UnreadableBook : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableBook, CommandLineSaysWhyAndFails) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    GetParam().make(dir);
    RunResult r = ask(dir, {"gen", "1", "1"});
    EXPECT_EQ(r.out, looking);
    EXPECT_EQ(r.err, std::string("pikrel: cannot open .//kjv.dir/1.kjv: ") + GetParam().why + "\n");
    EXPECT_EQ(r.status, 1);
}

TEST_P(UnreadableBook, InteractiveSaysWhyAndGoesOn) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    GetParam().make(dir);
    fs::create_directory(dir / "web.dir");
    write_file(dir / "web.dir/2.web", "<SB>Exodus\n<SC1>\n<SV1>Now these.\n");
    RunOptions o;
    o.input = "gen 1 1\nweb\nexo 1 1\n*quit\n";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out, help_screen() + prompt + looking + prompt +
                         "[Running Snowler : World English Bible Lectoran ]\n" +
                         "\nSnowler> Looking for Exodus \n1:1     | Now these.\n" + "\nSnowler> " +
                         farewell);
    EXPECT_EQ(r.err, std::string("pikrel: cannot open .//kjv.dir/1.kjv: ") + GetParam().why + "\n");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnreadableBook,
    ::testing::Values(Unreadable{"directory",
                                 [](const TempDir& dir) {
                                     fs::create_directory(dir / "kjv.dir/1.kjv");
                                 },
                                 "Is a directory"},
                      Unreadable{"missing", [](const TempDir&) {}, "No such file or directory"},
                      // A device may never end: /dev/zero would be read forever.
                      Unreadable{"device",
                                 [](const TempDir& dir) {
                                     fs::create_symlink("/dev/zero", dir / "kjv.dir/1.kjv");
                                 },
                                 "No such device"},
                      Unreadable{"folder_is_a_plain_file",
                                 [](const TempDir& dir) {
                                     fs::remove(dir / "kjv.dir");
                                     write_file(dir / "kjv.dir", "not a folder\n");
                                 },
                                 "Not a directory"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

// ---- A FIFO in place of the book file ----

TEST(FifoBook, WithoutWriterReadsAsEmptyAndDoesNotHang) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    ASSERT_EQ(::mkfifo((dir / "kjv.dir/1.kjv").c_str(), 0644), 0);
    RunOptions o;
    o.args = {"gen"};
    o.timeout_seconds = 20;
    RunResult r = run_in(dir, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, looking);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The FIFO is opened without blocking, so that no writer cannot hang the open;
// after the open, reads must block again, or text that comes late is lost.
TEST(FifoBook, WithSlowWriterReadsEverything) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    std::string fifo = dir / "kjv.dir/1.kjv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Read and write, so that the open neither blocks nor leaves the FIFO
    // without a writer when the reader opens it; not inherited by the reader,
    // which would then never see the end.
    int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string first = "<SB>Genesis\n<SC1>\n<SV1>In the beginning.\n";
    const std::string second = "<SV2>And the earth.\n";
    ASSERT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::thread late([&] {
        // Once the reader has taken the first part, it waits for more; a
        // read that did not block would end the book here, and the reader
        // with it, without waiting.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int buffered = 1;
        while (::ioctl(fd, FIONREAD, &buffered) == 0 && buffered > 0 &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        testing::wait_until_asleep_on(fifo);
        (void)!::write(fd, second.data(), second.size());
        ::close(fd);
    });
    RunOptions o;
    o.args = {"gen", "1"};
    o.timeout_seconds = 20;
    RunResult r = run_in(dir, o);
    late.join();
    EXPECT_EQ(r.out, looking + "1:0     \n" + gen_1_1 + gen_1_2);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- Bytes of every kind ----

TEST(HostileBytes, NulAndEightBitBytesAndInvalidUtf8ArePrintedAsTheyAre) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    const std::string nul(1, '\0');
    const std::string verse1 = "In" + nul + "the" + nul + nul + "beginning." + nul;
    const std::string verse2 = "\xff\xfe\x80 bytes \xc3\x28 and \xe2\x82 cut, \xe9t\xe9 \x7f\x01";
    write_file(dir / "kjv.dir/1.kjv", "<SB>Genesis\n<SC1>\n<SV1>" + verse1 + "\n<SV2>" + verse2 +
                                          "\n" + nul + "<SV3>" + nul + "\n");
    RunResult r = ask(dir, {"gen", "1"});
    EXPECT_EQ(r.out, looking + "1:0     \n" + "1:1     | " + verse1 + "\n" + "1:2     | " + verse2 +
                         "\n" + "1:3     " + nul + "| " + nul + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A line of 10 MB is read in pieces of 1999 characters; every piece is
// printed behind its prefix, and nothing of the line is lost.
TEST(HostileBytes, TenMegabyteLine) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    std::string text;
    text.reserve(10'000'000);
    for (size_t i = 0; text.size() < 10'000'000; ++i) {
        text += "word" + std::to_string(i) + (i % 7 == 0 ? ", " : " ");
    }
    text.resize(10'000'000);
    write_file(dir / "kjv.dir/1.kjv",
               "<SB>Genesis\n<SC1>\n<SV1>" + text + "\n<SV2>And the earth.\n");

    std::string line = text + "\n";
    std::string want = looking + "1:0     \n" + "1:1     | " + line.substr(0, 1999 - 5);
    for (size_t at = 1999 - 5; at < line.size(); at += 1999) {
        want += "1:1     " + line.substr(at, 1999);
    }
    want += gen_1_2;
    RunResult r = ask(dir, {"gen", "1"});
    EXPECT_EQ(r.out.size(), want.size());
    EXPECT_TRUE(r.out == want) << "the output differs from the pieces of the line";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Every '<' opens a tag that never closes and swallows the rest of its piece.
TEST(HostileBytes, NothingButOpeningBrackets) {
    TempDir dir;
    fs::create_directory(dir / "kjv.dir");
    write_file(dir / "kjv.dir/1.kjv", std::string(100'000, '<'));
    RunResult r = ask(dir, {"gen"});
    std::string want = looking;
    for (int piece = 0; piece < 51; ++piece)
        want += "0:0     ";  // 50 of 1999, one of 50
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- ">" files that cannot be opened ----

TEST(UnopenableOutputFile, IsSaidAndTheSessionGoesOnWithoutIt) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    write_file(dir / "plain", "a plain file\n");
    RunOptions o;
    o.input = ">kjv.dir\ngen 1 1\n>plain/copy.txt\ngen 1 2\n>copy.txt\ngen 1 1\n*quit\n";
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out,
              session({"", looking + gen_1_1, "", looking + gen_1_2, "", looking + gen_1_1}));
    EXPECT_EQ(r.err,
              "pikrel: cannot open kjv.dir: Is a directory\n"
              "pikrel: cannot open plain/copy.txt: Not a directory\n");
    EXPECT_EQ(read_file(dir / "plain"), "a plain file\n");
    EXPECT_EQ(read_file(dir / "copy.txt"), looking + gen_1_1);
    // What those lines asked to be copied is lost: the status says so.
    EXPECT_EQ(r.status, 1);
}

// ---- Split sources ----

TEST(HostileSource, DirectoryIsSaidAndNothingIsMade) {
    TempDir dir;
    fs::create_directory(dir / "KJV.GBF");
    RunResult r = ask(dir, {"SPLIT"});
    EXPECT_EQ(r.out, "breaking up King James Bible into Directory\n");
    EXPECT_EQ(r.err, "pikrel: cannot open KJV.GBF: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "kjv.dir"));
}

TEST(HostileSource, DeviceIsRefused) {
    TempDir dir;
    fs::create_symlink("/dev/zero", dir / "KJV.GBF");
    RunOptions o;
    o.args = {"SPLIT"};
    o.timeout_seconds = 20;
    RunResult r = run_in(dir, o);
    EXPECT_EQ(r.out, "breaking up King James Bible into Directory\n");
    EXPECT_EQ(r.err, "pikrel: cannot open KJV.GBF: No such device\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "kjv.dir"));
}

TEST(HostileSource, FifoWithoutWriterSplitsNothingAndDoesNotHang) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "KJV.GBF").c_str(), 0644), 0);
    RunOptions o;
    o.args = {"SPLIT"};
    o.timeout_seconds = 20;
    RunResult r = run_in(dir, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "breaking up King James Bible into Directory\n");
    EXPECT_EQ(r.err, "pikrel: no book in KJV.GBF: it is empty\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(dir / "kjv.dir"));
}

}  // namespace
}  // namespace lectoran::faults
