// The whole importer on a small OSIS fixture of our own (a footnote, verses
// the module leaves empty, a psalm title, a verse with two readings), compiled
// with osis2mod into a temporary SWORD library, imported, split and read back;
// its command line, its module list and the SWORD library it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/terminal.h"

namespace lectoran::testing {
namespace {

// A SWORD library holding the fixture as module "Fixture" (KJV versification)
// and a commentary module "Notes" (not a Bible; it has no data).
class ImporterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        library_ = new TempDir;
        // The fixture as plain text (RawText) and compressed (zText, ZIP).
        std::string data = *library_ / "modules/texts/rawtext/fixture/";
        std::string zdata = *library_ / "modules/texts/ztext/fixture/";
        std::string osis = std::string("'") + LECTORAN_IMPORT_FIXTURES + "/fixture.osis.xml'";
        std::string command = "mkdir -p '" + data + "' '" + zdata + "' '" + (*library_ / "mods.d") +
                              "' && '" + LECTORAN_OSIS2MOD + "' '" + data + "' " + osis +
                              " -v KJV >/dev/null 2>&1 && '" + LECTORAN_OSIS2MOD + "' '" + zdata +
                              "' " + osis + " -v KJV -z z >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        write_file(*library_ / "mods.d/fixture.conf",
                   "[Fixture]\nDataPath=./modules/texts/rawtext/fixture/\nModDrv=RawText\n"
                   "SourceType=OSIS\nEncoding=UTF-8\nVersification=KJV\n"
                   "Description=Lectoran test fixture\n");
        write_file(*library_ / "mods.d/notes.conf",
                   "[Notes]\nDataPath=./modules/comments/rawcom/notes/\nModDrv=RawCom\n"
                   "Description=Notes, not a Bible\n");
    }

    // A SWORD library of its own at `dir` holding one module, "Case", with
    // the conf lines `conf` (DataPath, ModDrv, ...); its folders fixture/
    // and zfixture/ are the fixture's plain and compressed data.
    static std::string case_library(const TempDir& dir, const std::string& conf) {
        std::string lib = dir / "library";
        std::filesystem::create_directories(lib + "/mods.d");
        std::filesystem::create_directory_symlink(*library_ / "modules/texts/rawtext/fixture",
                                                  lib + "/fixture");
        std::filesystem::create_directory_symlink(*library_ / "modules/texts/ztext/fixture",
                                                  lib + "/zfixture");
        write_file(lib + "/mods.d/case.conf",
                   "[Case]\n" + conf + "SourceType=OSIS\nEncoding=UTF-8\nVersification=KJV\n");
        return lib;
    }

    // A copy of the compressed fixture's data as the case library's damaged/,
    // with the bytes `patch` (offset, value) written into its file `name`.
    static void damaged_copy(const std::string& lib, const char* name,
                             std::vector<std::pair<long, unsigned char>> patch) {
        std::filesystem::copy(*library_ / "modules/texts/ztext/fixture", lib + "/damaged");
        std::string path = lib + "/damaged/" + name;
        std::string bytes = read_file(path);
        for (auto [offset, value] : patch)
            bytes.at(static_cast<size_t>(offset)) = static_cast<char>(value);
        write_file(path, bytes);
    }

    // The names of the entries under `folder`, sorted, folders with a '/'.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(std::filesystem::relative(e.path(), folder).string() +
                            (e.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    // Runs the importer in `cwd`, SWORD_PATH unset unless `env` sets it.
    static RunResult import(const std::string& cwd, std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {}) {
        RunOptions o;
        o.program = LECTORAN_IMPORTER;
        o.argv0 = "lectoran-import";
        o.args = std::move(args);
        o.cwd = cwd;
        o.env = std::move(env);
        o.unset_env.push_back("SWORD_PATH");
        return run_program(o);
    }
    // The importer with files limited to `bytes` (a multiple of 512): writes
    // past the limit fail with "File too large", as on a disk that fills
    // (SIGXFSZ, which would end it without a word, it ignores itself).
    static RunResult import_limited(const std::string& cwd, int bytes,
                                    std::vector<std::string> args) {
        RunOptions o;
        o.program = "/bin/sh";
        o.argv0 = "sh";
        o.args = {"-c", "ulimit -f " + std::to_string(bytes / 512) + " && exec \"$0\" \"$@\"",
                  LECTORAN_IMPORTER};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.cwd = cwd;
        return run_program(o);
    }
    static RunResult import_fixture(const std::string& cwd, const char* edition) {
        return import(cwd, {"--sword-path", library_->path, "Fixture", edition});
    }
    static RunResult read(const std::string& texts, const char* argv0,
                          std::vector<std::string> args) {
        RunOptions o;
        o.argv0 = argv0;
        o.args = std::move(args);
        o.env = {{"LECTORAN_TEXTS", texts}};
        return run_program(o);
    }

    // "C:V     | " lines for verses first..last of a chapter left empty.
    static std::string empty_verses(int chapter, int first, int last) {
        std::string out;
        for (int v = first; v <= last; ++v) {
            char line[32];
            std::snprintf(line, sizeof line, "%d:%-6d| \n", chapter, v);
            out += line;
        }
        return out;
    }

    // The names of the books of `t` other than those listed, joined by ", ".
    static std::string other_books(Translation t, std::vector<std::string> present) {
        std::string names;
        const BookList& list = profile_of(t).books;
        for (int p = 1; p <= list.count; ++p) {
            bool found = false;
            for (const std::string& name : present)
                found = found || name == list.names[p];
            if (found) continue;
            if (!names.empty()) names += ", ";
            names += list.names[p];
        }
        return names;
    }

    static TempDir* library_;
};

TempDir* ImporterTest::library_ = nullptr;

TEST_F(ImporterTest, SingleFileSourceSplitsAndReadsBack) {
    TempDir dir;
    RunResult imported = import_fixture(dir.path, "web");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "WEB.GBF: 3 books, 201 chapters, 4008 verses, 1 notes written; 63 books missing\n");
    EXPECT_EQ(imported.err, "lectoran-import: module Fixture lacks 63 books of the web list: " +
                                other_books(Translation::Web, {"Genesis", "Psalm", "3John"}) +
                                "\n");

    RunOptions split;
    split.argv0 = "snowler";
    split.args = {"SPLIT"};
    split.cwd = dir.path;
    RunResult s = run_program(split);
    std::string making = "breaking up World English Bible into Directory\n";
    for (int b = 1; b <= 66; ++b)
        making += "making >web.dir/" + std::to_string(b) + ".web\n";
    EXPECT_EQ(s.out, making);  // every book keeps its number, missing ones too

    EXPECT_EQ(read_file(dir / "web.dir/1.web").substr(0, 37),
              "<SB1>The First Book, Called Genesis\n<");
    EXPECT_EQ(read(dir.path, "snowler", {"genesis", "1"}).out,
              "Looking for Genesis \n"
              "1:0     \n"
              "1:1     | In the beginning God { Note: Hebrew: Elohim. }  created the heaven and "
              "the earth.\n"
              "1:2     | And the earth was without form, and void (\xE2\x80\xB9sic>).\n" +
                  empty_verses(1, 3, 31));
    // The psalm title is on the chapter line; the first reading of verse 1.
    EXPECT_EQ(read(dir.path, "snowler", {"psalm", "3"}).out,
              "Looking for Psalm \n"
              "3:0     A Psalm of David, when he fled from Absalom his son.\n"
              "3:1     | LORD, how are they increased that trouble me!\n"
              "3:2     | Many there be which say of my soul, There is no help.\n" +
                  empty_verses(3, 3, 8));
    // Verses the module leaves empty keep their places: 13 and 14 stay 13 and 14.
    EXPECT_EQ(read(dir.path, "snowler", {"3john", "1", "12", "14"}).out,
              "Looking for 3John \n"
              "1:12    | \n"
              "1:13    | I had many things to write, but I will not with ink and pen write unto "
              "thee:\n"
              "1:14    | But I trust I shall shortly see thee. Peace BE to thee.\n");
    // A book the module lacks is its title line only.
    EXPECT_EQ(read(dir.path, "snowler", {"exodus"}).out, "Looking for Exodus \n0:0     Exodus\n");
}

TEST_F(ImporterTest, BookNamedFilesWithBothPsalters) {
    TempDir dir;
    RunResult imported = import_fixture(dir.path, "lat");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "vul.dir: 4 books, 351 chapters, 6469 verses, 1 notes written; 74 books missing\n");
    EXPECT_EQ(imported.err,
              "lectoran-import: module Fixture lacks 74 books of the lat list: " +
                  other_books(Translation::Lat, {"Genesis", "PsalmsH", "PsalmsG", "3John"}) + "\n");
    const std::string running = "[Running Corvane : Latin Vulgate Bible Lectoran ]\n";
    EXPECT_EQ(read(dir.path, "corvane", {"psalmsg", "3", "1"}).out,
              running +
                  "Looking for PsalmsG \n"
                  "3:1     | LORD, how are they increased that trouble me!\n");
    EXPECT_EQ(read(dir.path, "corvane", {"psalmsh", "3", "1"}).out,
              running + "Looking for PsalmsH \n3:1     | O LORD, how many are my foes!\n");
    EXPECT_FALSE(std::ifstream(dir / "vul.dir/Exodus.gbf")) << "no file for a missing book";
}

TEST_F(ImporterTest, FailuresAreReported) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--sword-path", library_->path, "Nonesuch", "web"},
         1,
         "lectoran-import: opening module Nonesuch: no such module in the SWORD library at " +
             library_->path + " (its Bible modules: Fixture)\n"},
        {{"--sword-path", library_->path, "Notes", "web"},
         1,
         "lectoran-import: opening module Notes: not a Bible text module (Commentaries)\n"},
        {{"--sword-path", dir / "nowhere", "Fixture", "web"},
         1,
         "lectoran-import: opening the SWORD library: no SWORD library at " + (dir / "nowhere") +
             " (no mods.d folder in it)\n"},
        {{"--sword-path", library_->path, "Fixture", "esv"},
         2,
         "lectoran-import: edition esv: not one of web, kjv, drv, lat\n"},
    };
    for (const Case& c : cases) {
        RunResult r = import(dir.path, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[2] << " " << c.args[1];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // The output cannot be written: a folder in the way of WEB.GBF, a file in
    // the way of drv.dir.
    write_file(dir / "drv.dir", "not a folder\n");
    RunResult r = import_fixture(dir.path, "drv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lectoran-import: making folder drv.dir: Not a directory\n");
    ASSERT_EQ(std::system(("mkdir '" + (dir / "WEB.GBF") + "'").c_str()), 0);
    r = import_fixture(dir.path, "web");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lectoran-import: writing WEB.GBF: Is a directory\n");
    EXPECT_EQ(r.out, "");
}

// Started with its standard descriptors closed, the importer writes what it
// writes with them open: no file it opens takes one of their numbers.
TEST_F(ImporterTest, ClosedStandardDescriptorsTakeNoFile) {
    TempDir open_dir;
    ASSERT_EQ(import_fixture(open_dir.path, "web").status, 0);
    TempDir dir;
    RunOptions o;
    o.program = "/bin/sh";
    o.argv0 = "sh";
    o.args = {"-c",
              "exec \"$0\" \"$@\" <&- >&- 2>&-",
              LECTORAN_IMPORTER,
              "--sword-path",
              library_->path,
              "Fixture",
              "web"};
    o.cwd = dir.path;
    RunResult r = run_program(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(entries(dir.path), entries(open_dir.path));
    EXPECT_TRUE(read_file(dir / "WEB.GBF") == read_file(open_dir / "WEB.GBF"));
}

// The names and bytes of every file under `folder`.
std::map<std::string, std::string> files_under(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[std::filesystem::relative(e.path(), folder).string()] =
            e.is_directory() ? "/" : read_file(e.path().string());
    return files;
}

// A disk that fills while a file is written, or a full device: the error is
// said, and the files of the import before stay whole, with no temporary file
// left beside them.
TEST_F(ImporterTest, FullDiskKeepsTheFilesOfTheImportBefore) {
    struct Case {
        const char* edition;
        const char* err;
    } cases[] = {
        {"web", "lectoran-import: writing WEB.GBF: File too large\n"},
        {"drv", "lectoran-import: writing drv.dir/genesis.gbf: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        TempDir dir;
        ASSERT_EQ(import_fixture(dir.path, c.edition).status, 0);
        std::map<std::string, std::string> before = files_under(dir.path);
        RunResult r =
            import_limited(dir.path, 4096, {"--sword-path", library_->path, "Fixture", c.edition});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(files_under(dir.path) == before) << "the files of the import before changed";
    }
    TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "WEB.GBF");
    RunResult r = import_fixture(dir.path, "web");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lectoran-import: writing WEB.GBF: No space left on device\n");
    EXPECT_EQ(r.out, "");
}

// A module that gives no verse of text is an error, and the books already
// imported stay as they were.
TEST_F(ImporterTest, ModuleWithoutTextReplacesNothing) {
    struct Case {
        const char* what;
        const char* conf;
        const char* folder;  // the data folder under the case's library
        const char* why;     // after "no verse of text could be read"
    } cases[] = {
        {"data files missing", "DataPath=./empty/\nModDrv=RawText\n", "empty/",
         " from data folder "},
        {"DataPath pointing nowhere", "DataPath=./nowhere/\nModDrv=RawText\n", "nowhere/",
         ": data folder "},
        {"RawText over compressed data", "DataPath=./zfixture/\nModDrv=RawText\n", "zfixture/",
         " from data folder "},
        {"zText over plain data",
         "DataPath=./fixture/\nModDrv=zText\nCompressType=ZIP\nBlockType=BOOK\n", "fixture/",
         " from data folder "},
    };
    for (const Case& c : cases) {
        for (const char* edition : {"web", "drv"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + edition);
            TempDir dir;
            std::string lib = case_library(dir, c.conf);
            std::filesystem::create_directory(lib + "/empty");
            std::string out = dir / "out";
            std::filesystem::create_directories(out + "/drv.dir");
            write_file(out + "/WEB.GBF", "<SB1>good\n");
            write_file(out + "/drv.dir/Genesis.gbf", "<SB1>good\n");
            RunResult r = import(out, {"--sword-path", lib, "Case", edition});
            EXPECT_EQ(r.status, 1);
            std::string folder = lib + "/" + c.folder;
            std::string why = c.why + folder;
            if (std::string(c.why) == ": data folder ") why += ": No such file or directory";
            EXPECT_EQ(r.err,
                      "lectoran-import: reading module Case: no verse of text could be read" + why +
                          "\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(entries(out),
                      (std::vector<std::string>{"WEB.GBF", "drv.dir/", "drv.dir/Genesis.gbf"}));
            EXPECT_EQ(read_file(out + "/WEB.GBF"), "<SB1>good\n");
            EXPECT_EQ(read_file(out + "/drv.dir/Genesis.gbf"), "<SB1>good\n");
        }
    }
    // The compressed fixture itself imports.
    TempDir dir;
    std::string lib =
        case_library(dir, "DataPath=./zfixture/\nModDrv=zText\nCompressType=ZIP\nBlockType=BOOK\n");
    std::filesystem::create_directory(dir / "out");
    RunResult r = import(dir / "out", {"--sword-path", lib, "Case", "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "WEB.GBF: 3 books, 201 chapters, 4008 verses, 1 notes written; 63 books missing\n");
}

const char* const usage_text =
    "usage: lectoran-import [--sword-path DIR] MODULE EDITION\n"
    "       lectoran-import [--sword-path DIR] --list\n"
    "       lectoran-import --version\n"
    "  EDITION: web or kjv (writes WEB.GBF or KJV.GBF for SPLIT),\n"
    "           drv or lat (writes drv.dir/*.gbf or vul.dir/*.gbf)\n"
    "  --list:  the Bible modules of the SWORD library read\n"
    "  The SWORD library read: DIR, else $SWORD_PATH, else libsword's own\n"
    "  (the system's library and ~/.sword).\n";

TEST_F(ImporterTest, HelpOnStdoutUsageErrorsOnStderr) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, usage_text, ""},
        {{"-h"}, 0, usage_text, ""},
        {{"--sword-path", library_->path, "--help", "Fixture"}, 0, usage_text, ""},
        {{"--version"}, 0, "lectoran-import (Lectoran) 4.0\n", ""},
        {{"Fixture", "--version"}, 0, "lectoran-import (Lectoran) 4.0\n", ""},
        {{}, 2, "", usage_text},
        {{"Fixture"}, 2, "", usage_text},
        {{"Fixture", "web", "extra"}, 2, "", usage_text},
        {{"--list", "Fixture"}, 2, "", usage_text},
        {{"--bogus", "Fixture", "web"},
         2,
         "",
         std::string("lectoran-import: option --bogus: unknown\n") + usage_text},
        {{"Fixture", "web", "--sword-path"},
         2,
         "",
         std::string("lectoran-import: option --sword-path: needs a folder\n") + usage_text},
    };
    for (const Case& c : cases) {
        RunResult r = import(dir.path, c.args);
        std::string words;
        for (const std::string& a : c.args)
            words += a + " ";
        EXPECT_EQ(r.status, c.status) << words;
        EXPECT_EQ(r.out, c.out) << words;
        EXPECT_EQ(r.err, c.err) << words;
    }
}

// A module with books that the edition's list has no place for: they are
// named, and the import succeeds (the list is the edition's). Over the test
// modules: the King James with Apocrypha imported as the World English.
TEST_F(ImporterTest, BooksTheListHasNoPlaceForAreNamed) {
    const std::string modules = LECTORAN_TEST_MODULES;
    if (modules.empty() || !std::filesystem::exists(modules + "/mods.d/kjva.conf"))
        GTEST_SKIP() << "no test-module library with KJVA: configure with "
                        "-DLECTORAN_TEST_MODULES=DIR";
    TempDir dir;
    RunResult web = import(dir.path, {"--sword-path", modules, "KJVA", "web"});
    EXPECT_EQ(web.status, 0);
    EXPECT_EQ(web.out,
              "WEB.GBF: 66 books, 1189 chapters, 31102 verses, 6959 notes written; 0 books "
              "missing\n");
    EXPECT_EQ(web.err,
              "lectoran-import: 14 books of the module are not in the World English list: 1 "
              "Esdras, 2 Esdras, Tobit, Judith, Additions to Esther, Wisdom, Sirach, Baruch, "
              "Prayer of Azariah, Susanna, Bel and the Dragon, Prayer of Manasseh, 1 Maccabees, "
              "2 Maccabees\n");
    // The King James list has a place for every one of them.
    RunResult kjv = import(dir.path, {"--sword-path", modules, "KJVA", "kjv"});
    EXPECT_EQ(kjv.status, 0);
    EXPECT_EQ(kjv.err, "");
}

TEST_F(ImporterTest, ListsTheBibleModulesOfALibrary) {
    TempDir dir;
    RunResult r = import(dir.path, {"--sword-path", library_->path, "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Fixture  KJV    3 books  Lectoran test fixture\n");  // not Notes
    EXPECT_EQ(r.err, "");

    ASSERT_EQ(std::system(("mkdir -p '" + (dir / "empty/mods.d") + "'").c_str()), 0);
    r = import(dir.path, {"--list", "--sword-path=" + (dir / "empty")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lectoran-import: the SWORD library at " + (dir / "empty") +
                         " has no Bible modules\n");
}

// A module's .conf is not ours: on a terminal the list shows its controls as
// the reader shows those of a book file; in a pipe every byte is as it is.
TEST_F(ImporterTest, TheListShowsTheControlsOfADescriptionOnATerminal) {
    TempDir dir;
    const std::string lib =
        case_library(dir,
                     "DataPath=./fixture/\nModDrv=RawText\nDescription=Bad \x1b]2;owned\x07 \x9b"
                     "31mred\xc2\x9d \xe2\x80\x9cquoted\xe2\x80\x9d\n");
    RunOptions o;
    o.program = LECTORAN_IMPORTER;
    o.argv0 = "lectoran-import";
    o.args = {"--sword-path", lib, "--list"};
    o.cwd = dir.path;
    o.unset_env.push_back("SWORD_PATH");
    const RunResult shown = run_on_terminal(o);
    EXPECT_EQ(shown.out,
              "Case  KJV    3 books  Bad ^[]2;owned^G <9B>31mred<U+009D> "
              "\xe2\x80\x9cquoted\xe2\x80\x9d\n");
    EXPECT_EQ(shown.status, 0);
    const RunResult piped = run_program(o);
    EXPECT_EQ(piped.out,
              "Case  KJV    3 books  Bad \x1b]2;owned\x07 \x9b"
              "31mred\xc2\x9d \xe2\x80\x9cquoted\xe2\x80\x9d\n");
    EXPECT_EQ(piped.status, 0);
}

// The library read: --sword-path, else SWORD_PATH, else libsword's own order,
// which reads the system's library and adds the user's ~/.sword. Here the
// "system's" library is the fixture library, named by the DataPath of a
// sword.conf in ~/.sword (which libsword prefers to /etc/sword.conf), and
// ~/.sword holds a module of its own, "Personal".
TEST_F(ImporterTest, TheLibraryReadComesFromTheOptionTheEnvironmentOrLibsword) {
    TempDir home;
    const std::string own = home / ".sword";
    std::string command = "mkdir -p '" + own + "/mods.d' && ln -s '" + (*library_ / "modules") +
                          "' '" + own + "/modules'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    write_file(own + "/sword.conf", "[Install]\nDataPath=" + library_->path + "\n");
    write_file(own + "/mods.d/personal.conf",
               "[Personal]\nDataPath=./modules/texts/rawtext/fixture/\nModDrv=RawText\n"
               "SourceType=OSIS\nEncoding=UTF-8\nVersification=KJV\n"
               "Description=Installed by the user\n");
    const std::string fixture_line = "Fixture   KJV    3 books  Lectoran test fixture\n";
    const std::string personal_line = "Personal  KJV    3 books  Installed by the user\n";
    const std::string no_such =
        "lectoran-import: opening module Nonesuch: no such module in the SWORD library at ";

    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::pair<std::string, std::string>> env;
        std::string list;
        std::string unknown;
    } cases[] = {
        {"libsword's own order",
         {},
         {},
         fixture_line + personal_line,
         no_such + library_->path + "/ and " + own + "/ (its Bible modules: Fixture, Personal)\n"},
        {"SWORD_PATH alone, without ~/.sword",
         {},
         {{"SWORD_PATH", library_->path}},
         "Fixture  KJV    3 books  Lectoran test fixture\n",
         no_such + library_->path + " (its Bible modules: Fixture)\n"},
        {"--sword-path over SWORD_PATH",
         {"--sword-path", own},
         {{"SWORD_PATH", library_->path}},
         "Personal  KJV    3 books  Installed by the user\n",
         no_such + own + " (its Bible modules: Personal)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto env = c.env;
        env.push_back({"HOME", home.path});
        std::vector<std::string> args = c.options;
        args.push_back("--list");
        RunResult r = import(dir.path, args, env);
        EXPECT_EQ(r.out, c.list) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;

        args = c.options;
        args.insert(args.end(), {"Nonesuch", "drv"});
        r = import(dir.path, args, env);
        EXPECT_EQ(r.err, c.unknown) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
    }
    // A module the user installed is imported by default.
    TempDir dir;
    RunResult r = import(dir.path, {"Personal", "drv"}, {{"HOME", home.path}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "drv.dir: 3 books, 201 chapters, 4008 verses, 1 notes written; 70 books missing\n");
}

// A module whose entries are not text (read with the wrong CompressType)
// makes each of its books an error: named on stderr, nothing written, and a
// failed import; the good files of the import before stay.
TEST_F(ImporterTest, EntriesThatAreNotTextAreErrors) {
    const std::regex fault_line(
        "lectoran-import: reading (\\w+) from module Case: entry \\d+:\\d+ "
        "is (not valid UTF-8|a control character) at byte \\d+ \\(a "
        "wrong CompressType or a damaged module\\?\\)");
    for (const char* edition : {"web", "drv"}) {
        SCOPED_TRACE(edition);
        TempDir dir;
        std::string lib = case_library(
            dir, "DataPath=./zfixture/\nModDrv=zText\nCompressType=LZSS\nBlockType=BOOK\n");
        std::string out = dir / "out";
        std::filesystem::create_directories(out + "/drv.dir");
        write_file(out + "/WEB.GBF", "<SB1>good\n");
        write_file(out + "/drv.dir/genesis.gbf", "<SB1>good\n");
        RunResult r = import(out, {"--sword-path", lib, "Case", edition});
        EXPECT_EQ(r.status, 1);
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(r.err.substr(start, end - start));
        ASSERT_GE(lines.size(), 3u) << r.err;
        std::vector<std::string> books;
        for (size_t i = 0; i < 3; ++i) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(lines[i], match, fault_line)) << lines[i];
            books.push_back(match[1]);
        }
        bool web = std::string(edition) == "web";
        const std::vector<std::string> named =
            web ? std::vector<std::string>{"Genesis", "Psalm", "3John"}
                : std::vector<std::string>{"genesis", "psalms", "3john"};
        EXPECT_EQ(books, named);
        EXPECT_EQ(lines.size(), 4u) << r.err;
        EXPECT_EQ(lines.back(), std::string("lectoran-import: writing ") +
                                    (web ? "WEB.GBF" : "drv.dir") +
                                    ": not written, since 3 books could not be read");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(entries(out),
                  (std::vector<std::string>{"WEB.GBF", "drv.dir/", "drv.dir/genesis.gbf"}));
        EXPECT_EQ(read_file(out + "/WEB.GBF"), "<SB1>good\n");
        EXPECT_EQ(read_file(out + "/drv.dir/genesis.gbf"), "<SB1>good\n");
    }
}

// The lines of `err` that are ours (libsword writes its own as well).
std::vector<std::string> our_lines(const std::string& err) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
        if (err.compare(start, 17, "lectoran-import: ") == 0)
            lines.push_back(err.substr(start, end - start));
    return lines;
}

// A copy of Debian's World English module damaged as a cut-off download, a
// zeroed stretch of a file or stray bytes do it: books that the module's
// index says hold text cannot be read, or the index itself is cut or
// zeroed. Each is an error, and nothing is written: the books of the import
// before stay.
TEST_F(ImporterTest, DamagedModuleReplacesNothing) {
    const std::string system = "/usr/share/sword";
    const std::string data = system + "/modules/texts/ztext/engWEB2015eb";
    if (!std::filesystem::exists(data + "/ot.bzz"))
        GTEST_SKIP() << "no engWEB2015eb in " << system << " (Debian's sword-text-web)";
    enum Damage { Cut, Zeroed, Overwritten };
    const std::regex book_line(
        "lectoran-import: reading [\\w ]+ from module engWEB2015eb: entry "
        "\\d+:\\d+ reads as nothing, though the module's index gives it "
        "\\d+ bytes \\(a damaged module\\?\\)");
    struct Case {
        const char* file;
        Damage damage;
        std::string index_line;  // the one line of a damaged index; "" for damaged books
    } cases[] = {
        {"ot.bzz", Cut, ""},
        {"ot.bzz", Overwritten, ""},
        {"ot.bzs", Cut, ""},
        {"ot.bzs", Zeroed, ""},
        {"ot.bzv", Cut,
         "its index LIB/ot.bzv is cut short \\(\\d+ of 310270 bytes; a damaged module\\?\\)"},
        {"ot.bzv", Zeroed,
         "no entry of its index refers to \\d+ of the 95 blocks of LIB/ot.bzs \\(\\d+% of the "
         "text; a damaged index\\?\\)"},
    };
    for (const Case& c : cases) {
        // A folder of book files (drv) is shown unreplaced for the first damage.
        for (const char* edition : {"web", "drv"}) {
            if (&c != &cases[0] && std::string(edition) == "drv") continue;
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.damage) + " " + edition);
            TempDir dir;
            std::string lib = dir / "library";
            std::string copy = lib + "/modules/texts/ztext/engWEB2015eb";
            std::filesystem::create_directories(lib + "/mods.d");
            std::filesystem::create_directories(copy);
            std::filesystem::copy(system + "/mods.d/engWEB2015eb.conf", lib + "/mods.d");
            std::filesystem::copy(data, copy);
            std::string path = copy + "/" + c.file;
            std::string bytes = read_file(path);
            size_t size = bytes.size();
            if (c.damage == Cut) bytes.resize(size * 2 / 3);
            if (c.damage == Zeroed)
                std::fill(bytes.begin() + size / 4, bytes.begin() + size * 3 / 4, '\0');
            if (c.damage == Overwritten)
                for (size_t i = 0; i < 4096; ++i)
                    bytes[size / 2 + i] = static_cast<char>(i * 7 + 3);
            write_file(path, bytes);

            std::string out = dir / "out";
            std::filesystem::create_directories(out + "/drv.dir");
            write_file(out + "/WEB.GBF", "<SB1>good\n");
            write_file(out + "/drv.dir/Genesis.gbf", "<SB1>good\n");
            RunResult r = import(out, {"--sword-path", lib, "engWEB2015eb", edition});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            std::vector<std::string> lines = our_lines(r.err);
            ASSERT_FALSE(lines.empty()) << r.err;
            if (c.index_line.empty()) {
                for (size_t i = 0; i + 1 < lines.size(); ++i)
                    EXPECT_TRUE(std::regex_match(lines[i], book_line)) << lines[i];
                size_t books = lines.size() - 1;
                EXPECT_EQ(lines.back(),
                          std::string("lectoran-import: writing ") +
                              (std::string(edition) == "web" ? "WEB.GBF" : "drv.dir") +
                              ": not written, since " + std::to_string(books) +
                              (books == 1 ? " book" : " books") + " could not be read");
            } else {
                std::string expected = c.index_line;
                expected.replace(expected.find("LIB"), 3, copy);
                EXPECT_EQ(lines.size(), 1u) << r.err;
                EXPECT_TRUE(std::regex_match(
                    lines[0],
                    std::regex("lectoran-import: reading module engWEB2015eb: " + expected)))
                    << lines[0];
            }
            EXPECT_EQ(entries(out),
                      (std::vector<std::string>{"WEB.GBF", "drv.dir/", "drv.dir/Genesis.gbf"}));
            EXPECT_EQ(read_file(out + "/WEB.GBF"), "<SB1>good\n");
            EXPECT_EQ(read_file(out + "/drv.dir/Genesis.gbf"), "<SB1>good\n");
        }
    }
}

// A garbled block index (a block of 1.4 GB) on which libsword runs away:
// the limit on memory or on processor time ends the import with one line,
// and nothing is left behind.
TEST_F(ImporterTest, RunawayModuleIsStoppedByItsLimits) {
    const std::string conf =
        "DataPath=./damaged/\nModDrv=zText\nCompressType=ZIP\nBlockType=BOOK\n";
    const std::string may_be_damaged = "; the module may be damaged\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        std::string err;
    } cases[] = {
        {"the default limits",
         {},
         1,
         "lectoran-import: reading module Case: the import crashed (Segmentation fault) under the "
         "memory limit of 1024 MB (LECTORAN_IMPORT_MEGABYTES)" +
             may_be_damaged},
        {"a limit on processor time only",
         {{"LECTORAN_IMPORT_MEGABYTES", "0"}, {"LECTORAN_IMPORT_SECONDS", "1"}},
         1,
         "lectoran-import: reading module Case: stopped after 1 second of processor time "
         "(LECTORAN_IMPORT_SECONDS)" +
             may_be_damaged},
        {"a setting that is no number",
         {{"LECTORAN_IMPORT_SECONDS", "1m"}},
         2,
         "lectoran-import: LECTORAN_IMPORT_SECONDS=1m: not a whole number (0 for no limit)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        if (c.env.empty()) continue;  // no memory limit under AddressSanitizer
#endif
        TempDir dir;
        std::string lib = case_library(dir, conf);
        damaged_copy(lib, "ot.bzs", {{19, 0x56}});
        std::string out = dir / "out";
        std::filesystem::create_directory(out);
        write_file(out + "/WEB.GBF", "<SB1>good\n");
        RunResult r = import(out, {"--sword-path", lib, "Case", "web"}, c.env);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        // Before our one line libsword may say "Error reading compressed
        // text" or not, as the limit falls: its lines are its own.
        EXPECT_EQ(lines_starting(r.err, "lectoran-import:"), std::vector<std::string>{c.err})
            << r.err;
        EXPECT_TRUE(r.err.ends_with(c.err)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(entries(out), std::vector<std::string>{"WEB.GBF"});
        EXPECT_EQ(read_file(out + "/WEB.GBF"), "<SB1>good\n");
    }
}

// The module list reads every module, so a damaged one can make it run away
// too: it runs under the same limits, and says so in one line.
TEST_F(ImporterTest, ModuleListIsStoppedByTheLimits) {
    TempDir dir;
    std::string lib =
        case_library(dir, "DataPath=./damaged/\nModDrv=zText\nCompressType=ZIP\nBlockType=BOOK\n");
    damaged_copy(lib, "ot.bzs", {{19, 0x56}});
    RunResult r = import(dir.path, {"--sword-path", lib, "--list"},
                         {{"LECTORAN_IMPORT_MEGABYTES", "0"}, {"LECTORAN_IMPORT_SECONDS", "1"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    const std::string line =
        "lectoran-import: listing the Bible modules: stopped after 1 second of processor time "
        "(LECTORAN_IMPORT_SECONDS); a module may be damaged\n";
    EXPECT_EQ(lines_starting(r.err, "lectoran-import:"), std::vector<std::string>{line}) << r.err;
    EXPECT_TRUE(r.err.ends_with(line)) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace lectoran::testing
