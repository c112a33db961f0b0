// The texts step of the set-up, scripts/setup-texts, run as a user would run
// it: the reader and the importer installed into a temporary prefix, a
// temporary home for the user's SWORD library, the SWORD modules from the
// test-module library (or none), and a stand-in installmgr where the network
// is the question. Afterwards the installed editions are read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran::testing {
namespace {

// Drives scripts/setup-texts from the outside: a test gives it options and an environment,
// compares its "setup: " lines with exact text, then runs the installed reader to see that the
// book files really work. The fixture installs the build anew for each test, so nothing carries
// over between tests. john_3_16, editions and folders are parallel arrays under one index, and
// first_books in stamps() follows the same order: reorder one and the others must follow.
const std::string john_3_16[] = {
    // snowler
    "Looking for John \n3:16    | For God so loved the world, that he gave his only born { Note: "
    "The phrase \xE2\x80\x9Conly born\xE2\x80\x9D is from the Greek word "
    "\xE2\x80\x9C\xCE\xBC\xCE\xBF\xCE\xBD\xCE\xBF\xCE\xB3\xCE\xB5\xCE\xBD\xCE\xB7\xE2\x80\x9D, "
    "which is sometimes translated \xE2\x80\x9Conly begotten\xE2\x80\x9D or \xE2\x80\x9C"
    "one and only\xE2\x80\x9D. } Son, that whoever believes in him should not perish, but have "
    "eternal life.\n",
    // pikrel
    "Looking for John \n3:16    | \xC2\xB6 For God so loved the world, that he gave his only "
    "begotten Son, that whosoever believeth in him should not perish, but have everlasting "
    "life.\n",
    // mildon
    "Looking for john \n3:16    | For God so loved the world, as to give his only begotten Son: "
    "that whosoever believeth in him may not perish, but may have life everlasting.\n",
    // corvane
    "[Running Corvane : Latin Vulgate Bible Lectoran ]\nLooking for John \n3:16    | sic enim "
    "dilexit Deus mundum ut Filium suum unigenitum daret ut omnis qui credit in eum non pereat sed "
    "habeat vitam aeternam\n",
};
// Names under which read() starts the reader. It is the same installed file each time, so the name
// alone picks the edition.
const char* const editions[] = {"snowler", "pikrel", "mildon", "corvane"};
// Also the order in which the step reports the folders; the loops that build the expected output
// depend on it.
const char* const folders[] = {"web.dir", "kjv.dir", "drv.dir", "vul.dir"};

// Read through pikrel, and there only once KJVA has been imported. Without it the reader prints
// just the "Looking for Tobit" line.
const std::string tobit_1_1 =
    "Looking for Tobit \n1:1     | The book of the words of Tobit, son of Tobiel, the son of "
    "Ananiel, the son of Aduel, the son of Gabael, of the seed of Asael, of the tribe of "
    "Nephthali;\n";

// stat follows links, so a dangling link counts as absent, and so does a path that cannot be
// reached for another reason.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The lines of the step's own ("setup: ...") among everything it printed.
std::string setup_lines(const std::string& out) {
    std::istringstream in(out);
    std::string lines;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // getline drops the newline and it is put back, so "x\nsetup: done" gives "setup: done\n" even
    // though the input had no final newline.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("setup: ", 0) == 0) lines += line + "\n";
    return lines;
}

// The inode and modification time of every installed folder and of its first
// book file, to see that a second run touched nothing.
std::string stamps(const std::string& texts) {
    // Same order as folders, since both are indexed by i below.
    const char* const first_books[] = {"web.dir/1.web", "kjv.dir/1.kjv", "drv.dir/genesis.gbf",
                                       "vul.dir/Genesis.gbf"};
    std::string all;
    for (int i = 0; i < 4; ++i) {
        for (const std::string& path : {texts + "/" + folders[i], texts + "/" + first_books[i]}) {
            struct stat st;
            // A missing path is recorded, not reported as a failure, so a file that disappears
            // between two calls makes the two strings differ.
            if (::stat(path.c_str(), &st) != 0) {
                all += path + " missing\n";
                continue;
            }
            // The inode gives away a file replaced by a new one, the time a file rewritten in
            // place. The nanoseconds are not padded with zeros (5 s and 7 ns reads "5.7"), which
            // does no harm because the strings are only compared for equality.
            all += path + " " + std::to_string(st.st_ino) + " " +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                   "\n";
        }
    }
    return all;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own root_, an
// empty home and a prefix without texts.
class SetupTextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The offline test expects web.dir and kjv.dir with no library given, so these two modules
        // have to come from the system's own SWORD folder. A skip here in SetUp keeps the test
        // body from running.
        for (const char* conf : {"engWEB2015eb.conf", "engKJV2006eb.conf"})
            if (!exists(std::string("/usr/share/sword/mods.d/") + conf))
                GTEST_SKIP() << "Debian's sword-text-web and sword-text-kjv are not installed";
        std::string build = reader_binary();
        // Cuts the file name off to get the build folder that cmake --install wants: "/b/snowler"
        // becomes "/b".
        build = build.substr(0, build.rfind('/'));
        RunOptions install;
        install.program = "/bin/sh";
        install.argv0 = "sh";
        // The "sh" after the script becomes $0, so build is $1 and the prefix $2. Passed as
        // arguments and quoted, paths with spaces stay whole.
        install.args = {"-c", "exec cmake --install \"$1\" --prefix \"$2\"", "sh", build, prefix()};
        install.timeout_seconds = 120;
        RunResult r = run_program(install);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The step gets this folder as HOME. The single quotes allow for spaces, but a path
        // containing a single quote would break the command.
        ASSERT_EQ(std::system(("mkdir -p '" + home() + "'").c_str()), 0);
    }

    std::string prefix() const { return root_ / "prefix"; }
    std::string home() const { return root_ / "home"; }
    // Where the step puts the edition folders inside the prefix; read() hands the same path to the
    // reader as LECTORAN_TEXTS.
    std::string texts() const { return prefix() + "/share/lectoran"; }

    // Runs the step with the given arguments (the prefix last) and environment.
    RunResult setup_texts(std::vector<std::string> args,
                          std::vector<std::pair<std::string, std::string>> env = {}) const {
        RunOptions o;
        o.program = LECTORAN_SETUP_TEXTS;
        o.argv0 = "setup-texts";
        o.args = std::move(args);
        o.args.push_back(prefix());
        o.env = std::move(env);
        // Keeps the user's real ~/.sword out of the test: whatever the step installs there lands
        // under root_.
        o.env.push_back({"HOME", home()});
        // A library set in the developer's own environment would change which modules are found.
        // One test passes LECTORAN_MODULES through env while it is also listed here, so it relies
        // on run_program letting env win over unset_env.
        o.unset_env.push_back("LECTORAN_MODULES");
        o.unset_env.push_back("SWORD_PATH");
        o.cwd = root_.path;
        o.timeout_seconds = 300;
        return run_program(o);
    }

    // What edition `name` prints for the request.
    RunResult read(const char* name, std::vector<std::string> request) const {
        RunOptions o;
        // Always this one file, whatever the edition: read("corvane", ...) runs bin/snowler with
        // "corvane" as its argv[0].
        o.program = prefix() + "/bin/snowler";
        o.argv0 = name;
        o.args = std::move(request);
        o.env = {{"LECTORAN_TEXTS", texts()}};
        return run_program(o);
    }

    // The lines with which the step ends when something is missing.
    std::string missing_lines(const std::string& what) const {
        // Callers join several missing items with "; " in the order Apocrypha, Douay-Rheims,
        // Vulgate. The command suggested at the end is the script path exactly as setup_texts()
        // started it, with the prefix and no options.
        return "setup: missing: " + what + "\n" +
               "setup: to add them later (online, or with --modules DIR naming a SWORD library "
               "that has them), run: " +
               LECTORAN_SETUP_TEXTS + " " + prefix() + "\n";
    }
    // Expected even when editions are missing or an import failed, so this line alone does not
    // mean success. The missing_lines() text, if any, comes after it.
    std::string done_line() const {
        return "setup: done; try: LECTORAN_TEXTS=" + texts() + " snowler john 3 16\n";
    }

    TempDir root_;
};

// Whether the test-module library is there; the reason to skip when not.
bool test_modules(std::string& why) {
    // Set by the build, and empty when no library was configured. `why` is written only when the
    // result is false.
    std::string library = LECTORAN_TEST_MODULES;
    if (library.empty()) {
        why =
            "no test-module library: configure with -DLECTORAN_TEST_MODULES=DIR (a SWORD "
            "library holding DRC, Vulgate and KJVA)";
        return false;
    }
    // Looks at the .conf files alone. A library whose data files are gone passes here and fails
    // later, in the tests that import from it.
    for (const char* conf : {"drc.conf", "vulgate.conf", "kjva.conf"}) {
        if (!exists(library + "/mods.d/" + conf)) {
            why = "the test-module library " + library + " has no " + conf;
            return false;
        }
    }
    return true;
}

TEST_F(SetupTextsTest, AllFourEditionsFromALocalLibraryAndASecondRunChangesNothing) {
    std::string why;
    if (!test_modules(why)) GTEST_SKIP() << why;
    const std::string library = LECTORAN_TEST_MODULES;
    RunResult r = setup_texts({"--modules", library});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string expected;
    // Modules are installed in the order DRC, Vulgate, KJVA, which is not the order of the edition
    // folders below.
    for (const char* m : {"DRC", "Vulgate", "KJVA"})
        expected += "setup: installing " + std::string(m) + " from " + library + " into " + home() +
                    "/.sword\n";
    expected += "setup: making the book files in " + texts() + "\n";
    for (const char* folder : folders)
        expected += "setup: installing " + texts() + "/" + folder + "\n";
    expected += done_line();
    EXPECT_EQ(setup_lines(r.out), expected);
    // Neither the step nor the importer said anything went wrong; what
    // libsword may print there is its own. The importer names the books of
    // a module that an edition's list has no place for: no failure.
    EXPECT_EQ(setup_lines(r.err), "") << r.err;
    // Two messages, in the order the editions are made: World English first, Vulgate last. The
    // wording follows the count ("14 books ... are", "1 book ... is"), and the whole list is
    // compared, so any further importer line fails the test.
    EXPECT_EQ(lines_starting(r.err, "lectoran-import:"),
              (std::vector<std::string>{
                  "lectoran-import: 14 books of the module are not in the World English list: "
                  "Tobit, Judith, Esther (Greek), Wisdom, Sirach, Baruch, 1 Maccabees, 2 "
                  "Maccabees, 1 Esdras, Prayer of Manasseh, Psalm 151, III Maccabees, 2 Esdras, "
                  "IV Maccabees\n",
                  "lectoran-import: 1 book of the module is not in the Latin Vulgate list: Prayer "
                  "of Manasseh\n"}))
        << r.err;

    for (int i = 0; i < 4; ++i) {
        RunResult john = read(editions[i], {"john", "3", "16"});
        EXPECT_EQ(john.out, john_3_16[i]) << editions[i];
        EXPECT_EQ(john.status, 0) << editions[i];
    }
    // There is no fifth folder for KJVA: its books are read as part of pikrel's edition.
    EXPECT_EQ(read("pikrel", {"tobit", "1", "1"}).out, tobit_1_1);  // the Apocrypha from KJVA

    // Again: the modules are in ~/.sword, the book files are right.
    std::string before = stamps(texts());
    r = setup_texts({"--modules", library});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Assigned afresh, not appended to: although --modules is given again, no line about
    // installing a module may appear, because all three are already in the home.
    expected = "setup: making the book files in " + texts() + "\n";
    for (const char* folder : folders)
        expected += "setup: " + texts() + "/" + folder + " is up to date\n";
    expected += done_line();
    EXPECT_EQ(setup_lines(r.out), expected);
    // The printed lines could say "up to date" while files were being rewritten with the same
    // content; the stamps would show that.
    EXPECT_EQ(stamps(texts()), before);
}

TEST_F(SetupTextsTest, ALibraryFromTheEnvironmentWithOneModule) {
    std::string why;
    if (!test_modules(why)) GTEST_SKIP() << why;
    const std::string library = LECTORAN_TEST_MODULES;
    // A library holding DRC alone.
    std::string partial = root_ / "partial";
    // Copies DRC's .conf file and only links to its data. The commands are chained with &&, so
    // whichever fails, the assertion below stops the test and prints the whole command.
    std::string command = "mkdir -p '" + partial + "/mods.d' '" + partial +
                          "/modules/texts/ztext' && cp '" + library + "/mods.d/drc.conf' '" +
                          partial + "/mods.d/' && ln -s '" + library +
                          "/modules/texts/ztext/drc' '" + partial + "/modules/texts/ztext/drc'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    RunResult r = setup_texts({}, {{"LECTORAN_MODULES", partial}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Each absent module gets a line of its own, yet the status stays 0. kjv.dir is still made
    // without KJVA, lacking just the Apocrypha, while vul.dir is not made at all.
    EXPECT_EQ(setup_lines(r.out),
              "setup: installing DRC from " + partial + " into " + home() + "/.sword\n" +
                  "setup: " + partial + " has no module Vulgate\n" + "setup: " + partial +
                  " has no module KJVA\n" + "setup: making the book files in " + texts() + "\n" +
                  "setup: installing " + texts() + "/web.dir\n" + "setup: installing " + texts() +
                  "/kjv.dir\n" + "setup: installing " + texts() + "/drv.dir\n" + done_line() +
                  missing_lines("the King James Apocrypha, books 40 to 54 (module KJVA); the "
                                "Latin Vulgate (module Vulgate)"));
    // Stops at 3 because index 3 is the Vulgate, which this library lacks.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read(editions[i], {"john", "3", "16"}).out, john_3_16[i]) << editions[i];
    EXPECT_EQ(read("pikrel", {"tobit", "1", "1"}).out, "Looking for Tobit \n");  // no Apocrypha
    EXPECT_FALSE(exists(texts() + "/vul.dir"));
}

// A stand-in for installmgr, first in PATH, that logs its SWORD_PATH and
// arguments to installmgr.calls in `root` and then runs `body`.
std::string fake_installmgr(const TempDir& root, const std::string& body) {
    std::string bin = root / "bin";
    std::string script = bin + "/installmgr";
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(std::system(("mkdir -p '" + bin + "'").c_str()), 0);
    // $SWORD_PATH and $* are expanded when the script runs, the log's path is fixed now. Appending
    // with >> keeps several calls in order, which the repository test compares.
    write_file(script, "#!/bin/sh\necho \"SWORD_PATH=$SWORD_PATH $*\" >>'" +
                           (root / "installmgr.calls") + "'\n" + body);
    EXPECT_EQ(std::system(("chmod +x '" + script + "'").c_str()), 0);
    const char* path = std::getenv("PATH");
    return bin + ":" + (path ? path : "/usr/bin:/bin");
}

// The call that connects: installmgr's own flag for connecting unattended,
// installing into ~/.sword.
std::string connect_call(const std::string& home, const std::string& commands) {
    // The flag is the script's $1, so the command is $2. For "-ri CrossWire DRC", $3 is CrossWire
    // and $4 is DRC.
    return "SWORD_PATH=" + home +
           "/.sword --allow-internet-access-and-risk-tracing-and-jail-or-martyrdom " + commands +
           "\n";
}

TEST_F(SetupTextsTest, AnUnreachableRepositoryIsNoFailure) {
    struct Case {
        const char* what;
        std::string body;
        std::string said;
    } cases[] = {
        // As installmgr does without a network: status 0, an empty cache.
        {"no network",
         "mkdir -p \"$HOME/.sword/InstallMgr/ftp.crosswire.org/mods.d\"\n"
         "touch \"$HOME/.sword/InstallMgr/ftp.crosswire.org/mods.d/globals.conf\"\n"
         "printf '\\nFailed to sync config file with master remote source list.\\n\\n'\n"
         "printf 'Error Refreshing Remote Source\\n'\n",
         "Error Refreshing Remote Source"},
        {"refused", "echo 'FTPTransport: could not connect to ftp.crosswire.org'\nexit 1\n",
         "FTPTransport: could not connect to ftp.crosswire.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so that installmgr.calls holds the calls of this case only.
        TempDir root;
        std::string path = fake_installmgr(root, c.body);
        // Home and texts belong to the fixture and outlive a case. Left alone, the second case
        // would find the folders of the first and report them "up to date" instead of
        // "installing".
        ASSERT_EQ(
            std::system(
                ("rm -rf '" + home() + "' '" + texts() + "' && mkdir '" + home() + "'").c_str()),
            0);
        RunResult r = setup_texts({}, {{"PATH", path}});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(setup_lines(r.out),
                  "setup: downloading DRC Vulgate KJVA from CrossWire's SWORD repository "
                  "(crosswire.org) into " +
                      home() +
                      "/.sword with installmgr (scripts/setup --offline skips this)\n"
                      "setup: CrossWire's repository could not be reached: " +
                      c.said + "\n" + "setup: making the book files in " + texts() + "\n" +
                      "setup: installing " + texts() + "/web.dir\n" + "setup: installing " +
                      texts() + "/kjv.dir\n" + done_line() +
                      missing_lines("the King James Apocrypha, books 40 to 54 (module KJVA); the "
                                    "Douay-Rheims Bible (module DRC); the Latin Vulgate (module "
                                    "Vulgate)"));
        // The refresh is the only call: once it fails, no module is asked for with -ri.
        EXPECT_EQ(read_file(root / "installmgr.calls"), connect_call(home(), "-sc -r CrossWire"));
        EXPECT_EQ(read("snowler", {"john", "3", "16"}).out, john_3_16[0]);
        EXPECT_EQ(read("pikrel", {"john", "3", "16"}).out, john_3_16[1]);
    }
}

// A repository that answers: the stand-in lists the test modules as the
// repository's and installs them from there with the real installmgr.
TEST_F(SetupTextsTest, TheModulesFromTheRepository) {
    std::string why;
    if (!test_modules(why)) GTEST_SKIP() << why;
    const std::string library = LECTORAN_TEST_MODULES;
    // -sc fills the cache with the library's .conf files, as a refresh would; -ri turns into a
    // local install of module $4. The real installmgr inherits SWORD_PATH, so the module ends up
    // in the temporary ~/.sword.
    std::string path =
        fake_installmgr(root_,
                        "cache=\"$HOME/.sword/InstallMgr/ftp.crosswire.org/mods.d\"\n"
                        "case $2 in\n"
                        "-sc) mkdir -p \"$cache\" && cp '" +
                            library + "'/mods.d/*.conf \"$cache\" ;;\n" + "-ri) exec '" +
                            LECTORAN_INSTALLMGR + "' -li '" + library + "' \"$4\" ;;\n" + "esac\n");
    RunResult r = setup_texts({}, {{"PATH", path}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A download is announced in one line for all three modules, without the line per module that
    // a local library gets.
    std::string expected =
        "setup: downloading DRC Vulgate KJVA from CrossWire's SWORD repository (crosswire.org) "
        "into " +
        home() + "/.sword with installmgr (scripts/setup --offline skips this)\n" +
        "setup: making the book files in " + texts() + "\n";
    for (const char* folder : folders)
        expected += "setup: installing " + texts() + "/" + folder + "\n";
    EXPECT_EQ(setup_lines(r.out), expected + done_line());
    // One refresh, then one install call per module, in the order the modules were announced.
    EXPECT_EQ(read_file(root_ / "installmgr.calls"),
              connect_call(home(), "-sc -r CrossWire") + connect_call(home(), "-ri CrossWire DRC") +
                  connect_call(home(), "-ri CrossWire Vulgate") +
                  connect_call(home(), "-ri CrossWire KJVA"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read(editions[i], {"john", "3", "16"}).out, john_3_16[i]) << editions[i];
    EXPECT_EQ(read("pikrel", {"tobit", "1", "1"}).out, tobit_1_1);

    // Everything there: no connection the second time.
    std::string before = read_file(root_ / "installmgr.calls");
    r = setup_texts({}, {{"PATH", path}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(root_ / "installmgr.calls"), before);
}

TEST_F(SetupTextsTest, OfflineConnectsToNothing) {
    // Would fail if called, but the log is what gives a call away, since the step takes a failing
    // installmgr for an unreachable repository and still ends with 0.
    std::string path = fake_installmgr(root_, "exit 1\n");
    RunResult r = setup_texts({"--offline"}, {{"PATH", path}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(setup_lines(r.out),
              "setup: making the book files in " + texts() + "\n" + "setup: installing " + texts() +
                  "/web.dir\n" + "setup: installing " + texts() + "/kjv.dir\n" + done_line() +
                  missing_lines("the King James Apocrypha, books 40 to 54 (module KJVA); the "
                                "Douay-Rheims Bible (module DRC); the Latin Vulgate (module "
                                "Vulgate)"));
    // The first call would create this file, so its absence shows there was none.
    EXPECT_FALSE(exists(root_ / "installmgr.calls"));
    EXPECT_EQ(read("snowler", {"john", "3", "16"}).out, john_3_16[0]);
}

// A module in ~/.sword that does not import (its data files are gone): said,
// the status is 1, and the other editions are made all the same.
TEST_F(SetupTextsTest, AModuleThatDoesNotImportLeavesTheOthers) {
    std::string own = home() + "/.sword/mods.d";
    ASSERT_EQ(std::system(("mkdir -p '" + own + "'").c_str()), 0);
    // Only the description is written, with a DataPath that leads nowhere. The module therefore
    // looks installed but has no text to import.
    write_file(own + "/drc.conf",
               "[DRC]\nDataPath=./modules/texts/ztext/drc/\nModDrv=zText\nCompressType=ZIP\n"
               "BlockType=BOOK\nVersification=Vulg\nDescription=Douay-Rheims, data gone\n");
    RunResult r = setup_texts({"--offline"});
    EXPECT_EQ(r.status, 1);
    // DRC is listed as missing although its .conf file is in the home, because no Douay-Rheims
    // edition was made.
    EXPECT_EQ(setup_lines(r.out),
              "setup: making the book files in " + texts() + "\n" + "setup: installing " + texts() +
                  "/web.dir\n" + "setup: installing " + texts() + "/kjv.dir\n" + done_line() +
                  missing_lines("the King James Apocrypha, books 40 to 54 (module KJVA); the "
                                "Douay-Rheims Bible (module DRC); the Latin Vulgate (module "
                                "Vulgate)"));
    const std::string failed = "setup: importing DRC failed: nothing of it is installed\n";
    // With a shorter r.err the unsigned subtraction below would wrap around and substr would
    // throw, hiding what the step printed.
    ASSERT_GE(r.err.size(), failed.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - failed.size()), failed) << r.err;
    EXPECT_EQ(read("snowler", {"john", "3", "16"}).out, john_3_16[0]);
    EXPECT_FALSE(exists(texts() + "/drv.dir"));
}

// A module in ~/.sword damaged after the texts were installed (its text
// file cut off, as a download that broke off leaves it): the import names
// the books it cannot read, the step says the module failed, the status is
// 1, and the book files installed from the sound module stay as they were.
TEST_F(SetupTextsTest, ADamagedModuleReplacesNoInstalledBook) {
    std::string why;
    if (!test_modules(why)) GTEST_SKIP() << why;
    RunResult r = setup_texts({"--modules", LECTORAN_TEST_MODULES});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string data = home() + "/.sword/modules/texts/ztext/drc/ot.bzz";
    std::string bytes = read_file(data);
    // An empty result would mean there was nothing to damage, and the rest of the test would prove
    // nothing.
    ASSERT_GT(bytes.size(), 0u) << data;
    // Keeps the first two thirds, rounded down: 10 bytes become 6. The start of the file stays
    // intact and the end is lost.
    bytes.resize(bytes.size() * 2 / 3);
    write_file(data, bytes);
    std::string before = stamps(texts());
    // stamps() looks at the folder and at genesis.gbf only, so the content of the book named in
    // the expected error is kept separately.
    std::string book = read_file(texts() + "/drv.dir/malachias.gbf");

    // Offline is enough here: the first run left all three modules in ~/.sword.
    r = setup_texts({"--offline"});
    EXPECT_EQ(r.status, 1);
    std::string expected = "setup: making the book files in " + texts() + "\n";
    // drv.dir is left out on purpose: it is neither installed anew nor up to date. No
    // missing_lines() follow either, because the earlier edition is still in place.
    for (const char* folder : {"web.dir", "kjv.dir", "vul.dir"})
        expected += "setup: " + texts() + "/" + folder + " is up to date\n";
    EXPECT_EQ(setup_lines(r.out), expected + done_line());
    // The step's last word; the Vulgate's import, which follows, may name
    // its books that the list has no place for.
    const std::string failed = "setup: importing DRC failed: nothing of it is installed\n";
    const std::vector<std::string> said = lines_starting(r.err, "setup:");
    // back() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(said.empty()) << r.err;
    EXPECT_EQ(said.back(), failed) << r.err;
    // Matches up to "entry " and leaves the rest of the message open.
    EXPECT_NE(r.err.find("lectoran-import: reading malachias from module DRC: entry "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(stamps(texts()), before);
    EXPECT_EQ(read_file(texts() + "/drv.dir/malachias.gbf"), book);
    EXPECT_EQ(read("mildon", {"john", "3", "16"}).out, john_3_16[2]);
}

TEST_F(SetupTextsTest, UsageErrors) {
    // A wrong option ends with status 2 and the usage line, an unusable library with 1.
    // setup_texts() still appends the prefix, so the first case runs "--bogus PREFIX".
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--bogus"}, 2, "usage: scripts/setup-texts [--modules DIR | --offline] PREFIX\n"},
        {{"--modules", "/nonexistent"},
         1,
         "setup: modules /nonexistent: not a SWORD library (it has no mods.d folder)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = setup_texts(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        // Compares all of the error output, not just the "setup: " lines, so one stray message
        // fails the case. args[0] labels the failure, so a case needs at least one argument.
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    // Both refusals must come before any work: not even the texts folder may have been created.
    EXPECT_FALSE(exists(texts()));
}

}  // namespace
}  // namespace lectoran::testing
