// What the reader says beyond the designed screens: the hint of the first
// "cannot open" when the texts are not where it looks, the warning of a switch
// to an edition whose folder is missing (both stderr only, compared whole),
// and the --help and --version answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;

// What the first "cannot open" adds when the edition's folder is missing
// here and in the installed texts folder (pinned by the tests).
std::string hint_for(const std::string& folder) {
    return " (no " + folder + " here or in " + pinned_installed_texts +
           "; scripts/setup installs the texts there, or set LECTORAN_TEXTS to the folder that "
           "holds them)";
}
const std::string hint = hint_for("web.dir");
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

// Without LECTORAN_TEXTS, an edition whose folder the current folder lacks
// is read from the installed texts folder (here a fixture the test names,
// never what is installed on the machine); the current folder comes first
// whenever it has the edition's folder, and LECTORAN_TEXTS decides alone.
TEST(InstalledTexts, ReadWhenTheCurrentFolderHasNoEditionFolder) {
    TempDir installed, empty, here, nowhere;
    copy_fixture("prompt", installed.path);
    copy_fixture("core", here.path);
    auto run_with = [&](const std::string& cwd, std::vector<std::string> args,
                        std::vector<std::pair<std::string, std::string>> env = {},
                        const std::string& input = "") {
        RunOptions o;
        o.args = std::move(args);
        o.cwd = cwd;
        o.input = input;
        o.env = {{"LECTORAN_INSTALLED_TEXTS", installed.path}};
        o.env.insert(o.env.end(), env.begin(), env.end());
        o.timeout_seconds = 30;
        return run_program(o);
    };
    RunResult r = run_with(empty.path, {"john", "3", "2"});
    EXPECT_EQ(r.out, "Looking for John \n3:2     | Web John three, verse two.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run_with(empty.path, {"--texts-folder"}).out, installed.path + "\n");

    r = run_with(here.path, {"john", "3", "16"});
    EXPECT_EQ(r.out,
              "Looking for John \n3:16    | For God so loved the world, that he gave his one "
              "and only Son.\n");
    EXPECT_EQ(run_with(here.path, {"--texts-folder"}).out, "./\n");

    r = run_with(empty.path, {"john", "3", "2"}, {{"LECTORAN_TEXTS", nowhere.path}});
    EXPECT_EQ(r.out, "Looking for John \n");
    EXPECT_EQ(r.err, "snowler: cannot open " + nowhere.path +
                         "/web.dir/43.web: No such file or directory\n");
    EXPECT_EQ(r.status, 1);

    // At the prompt, edition by edition: the World English of the current
    // folder, then the King James it lacks from the installed folder, with
    // no word of a missing folder.
    std::filesystem::create_directory(empty / "web.dir");
    std::filesystem::copy(installed / "web.dir", empty / "web.dir");
    r = run_with(empty.path, {}, {}, "gen 1 1\nkjv\ngen 1 1\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") +
                         at(web, "Looking for Genesis \n1:1     | Web Genesis one, verse one.\n") +
                         at(web, running(kjv)) +
                         at(kjv, "Looking for Genesis \n1:1     | Kjv Genesis one, verse one.\n") +
                         at(kjv) + farewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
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
                         at(web, "Looking for Genesis \n1:1     | Web Genesis one, verse one.\n") +
                         at(web) + farewell);
    EXPECT_EQ(r.err,
              "snowler: cannot open .//drv.dir: No such file or directory (the drv texts are "
              "not installed there)\n"
              "snowler: cannot open .//drv.dir/genesis.gbf: No such file or directory" +
                  hint_for("drv.dir") + "\n");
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
    EXPECT_EQ(
        help.out.rfind(
            "Usage: snowler [--with=EDITIONS] [-wCOLUMN] BOOK [CHAPTER [VERSE [END-VERSE]]]\n", 0),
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
