// What the reader says beyond the designed screens: the hint of the first
// "cannot open" when the texts are not where it looks, the warning of a switch
// to an edition whose folder is missing (both stderr only, compared whole),
// and the --help and --version answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/screens.h"

#ifndef LECTORAN_INSTALLED_TEXTS
#error "the test needs the installed texts folder of the build"
#endif

namespace lectoran {
namespace {

using namespace testing;

const std::string hint = std::string(" (no web.dir here; set LECTORAN_TEXTS to the folder that "
                                     "holds it, e.g. ") +
                         LECTORAN_INSTALLED_TEXTS + ")";
const std::string cannot_open_john =
    "snowler: cannot open .//web.dir/43.web: No such file or directory";

RunResult run_in(const std::string& folder, std::vector<std::string> args,
                 const std::string& input = "", const std::string& argv0 = "snowler") {
    RunOptions o;
    o.argv0 = argv0;
    o.args = std::move(args);
    o.input = input;
    o.cwd = folder;
    o.timeout_seconds = 30;
    return run_program(o);
}

TEST(TextsHint, FirstCannotOpenOfACommandLineSaysWhatToDo) {
    TempDir empty;
    RunResult r = run_in(empty.path, {"john", "3", "16"});
    EXPECT_EQ(r.out, "Looking for John \n");
    EXPECT_EQ(r.err, cannot_open_john + hint + "\n");
    EXPECT_EQ(r.status, 1);
}

TEST(TextsHint, OnlyTheFirstMessageOfASessionCarriesIt) {
    TempDir empty;
    RunResult r = run_in(empty.path, {}, "john 3 16\njohn 3 16\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, "Looking for John \n") +
                         at(web, "Looking for John \n") + at(web) + farewell);
    EXPECT_EQ(r.err, cannot_open_john + hint + "\n" + cannot_open_john + "\n");
    EXPECT_EQ(r.status, 0);
}

TEST(TextsHint, SearchWithoutTextsCarriesIt) {
    TempDir empty;
    RunResult r = run_in(empty.path, {"/love"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "snowler: cannot open .//web.dir/1.web and 65 more book files: No such file or "
              "directory" +
                  hint + "\n");
    EXPECT_EQ(r.status, 2);
}

TEST(TextsHint, NotWhenTheFolderIsThereOrLectoranTextsIsSet) {
    TempDir dir;
    std::filesystem::create_directory(dir / "web.dir");
    RunResult there = run_in(dir.path, {"john"});
    EXPECT_EQ(there.err, cannot_open_john + "\n");

    RunOptions o;
    o.args = {"john"};
    o.cwd = dir.path;
    o.env = {{"LECTORAN_TEXTS", dir / "nowhere"}};
    RunResult set = run_program(o);
    EXPECT_EQ(set.out, "Looking for John \n");
    EXPECT_EQ(set.err, "snowler: cannot open " + dir.path +
                           "/nowhere/web.dir/43.web: No such file or directory\n");
    EXPECT_EQ(set.status, 1);
}

// Switching to an edition whose folder is missing says so once, on stderr;
// stdout is what the design prints.
TEST(SwitchWarning, MissingEditionFolderIsSaid) {
    TempDir dir;
    copy_fixture("prompt", dir.path);
    std::filesystem::remove_all(dir / "drv.dir");
    RunResult r = run_in(dir.path, {}, "drv\ngen 1 1\nweb\ngen 1 1\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, running(drv)) +
                         at(drv, "Looking for genesis \n") + at(drv, running(web)) +
                         at(web,
                            "Looking for Genesis \n1:1     | Web Genesis one, verse one.\n") +
                         at(web) + farewell);
    EXPECT_EQ(r.err,
              "snowler: cannot open .//drv.dir: No such file or directory (the drv texts are "
              "not installed there)\n"
              "snowler: cannot open .//drv.dir/genesis.gbf: No such file or directory (no "
              "drv.dir here; set LECTORAN_TEXTS to the folder that holds it, e.g. " +
                  std::string(LECTORAN_INSTALLED_TEXTS) + ")\n");
    EXPECT_EQ(r.status, 0);
}

TEST(SwitchWarning, NoneWhenTheFolderIsThere) {
    TempDir dir;
    copy_fixture("prompt", dir.path);
    RunResult r = run_in(dir.path, {}, "kjv\ndrv\nlat\nweb\n");
    EXPECT_EQ(r.err, "");
}

TEST(InfoOptions, VersionAndHelpExitZero) {
    TempDir dir;
    // The version names the program as it was invoked, without its folder.
    const std::pair<const char*, const char*> names[] = {
        {"snowler", "snowler (Lectoran) 4.0\n"},
        {"pikrel", "pikrel (Lectoran) 4.0\n"},
        {"/opt/bin/mildon", "mildon (Lectoran) 4.0\n"},
    };
    for (const auto& [name, version] : names) {
        RunResult v = run_in(dir.path, {"--version"}, "", name);
        EXPECT_EQ(v.out, version) << name;
        EXPECT_EQ(v.err, "");
        EXPECT_EQ(v.status, 0);
    }
    RunResult help = run_in(dir.path, {"--help"});
    EXPECT_EQ(help.out.rfind("Usage: snowler [--with=EDITIONS] [-wCOLUMN] BOOK [CHAPTER [VERSE [END-VERSE]]]\n", 0),
              0u)
        << help.out;
    EXPECT_NE(help.out.find("LECTORAN_TEXTS"), std::string::npos);
    // The prompt's commands close it, listed as "*help" lists them.
    EXPECT_EQ(help.out.substr(help.out.size() - command_list.size() - 18),
              "\n" + command_list + "\nSee snowler(1).\n");
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    // -h alone, and after a -w option, is the same; the name is the last
    // component of the invocation path.
    EXPECT_EQ(run_in(dir.path, {"-h"}).out, help.out);
    EXPECT_EQ(run_in(dir.path, {"-w40", "--help"}).out, help.out);
    RunResult by_path = run_in(dir.path, {"--help"}, "", "/opt/bin/snowler");
    EXPECT_EQ(by_path.out, help.out);
}

// Anything else that names no book still shows the book-list screen.
TEST(InfoOptions, OtherWordsStillShowTheBookList) {
    TempDir dir;
    const std::string list = book_list_screen(web, "snowler");
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-h", "john"}, {"--helpx"}, {"-help"}, {"--versions"}, {"-v"}}) {
        RunResult r = run_in(dir.path, args);
        EXPECT_EQ(r.out, list) << args[0];
        EXPECT_EQ(r.status, 2) << args[0];
    }
}

}  // namespace
}  // namespace lectoran
