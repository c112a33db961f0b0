// The manual pages: they format without warnings, and `cmake --install` puts
// the reader's in man1 under all four edition names and the importer's beside
// it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

// The source of manual page `name` ("snowler.1") in the source tree.
std::string manual_source(const std::string& name = "snowler.1") {
    // Climbs two levels from the fixtures folder to reach man.
    return testing::fixtures_dir() + "/../../man/" + name;
}

std::string link_target(const std::string& path) {
    char buffer[4096];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

TEST(Manual, FormatsWithoutWarnings) {
    // Without groff the test is skipped, not failed.
    if (::access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "groff is not installed";
    for (const char* page : {"snowler.1", "lectoran-import.1"}) {
        RunOptions options;
        options.program = "/usr/bin/groff";
        options.argv0 = "groff";
        // -ww turns on all warnings and -z drops the formatted page, leaving only diagnostics, on
        // stderr.
        options.args = {"-man", "-ww", "-z", manual_source(page)};
        RunResult r = testing::run_program(options);
        // groff can warn and still exit with 0, so the status alone would not show a warning.
        EXPECT_EQ(r.err, "") << page;
        EXPECT_EQ(r.status, 0) << page;
    }
}

TEST(Manual, InstalledInMan1) {
    TempDir root;
    std::string build = testing::reader_binary();
    build = build.substr(0, build.rfind('/'));
    RunOptions options;
    options.program = "/bin/sh";
    options.argv0 = "sh";
    // The build folder is $1, since "sh" fills $0. The prefix is the real /usr; DESTDIR below is
    // what keeps the install inside the temporary folder.
    options.args = {"-c", "exec cmake --install \"$1\" --prefix /usr", "sh", build};
    options.env = {{"DESTDIR", root.path}};
    options.timeout_seconds = 120;
    RunResult r = testing::run_program(options);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::string man1 = root / "usr/share/man/man1";
    struct stat st;
    // Fatal on failure, because st is read next and would otherwise hold nothing valid.
    ASSERT_EQ(::lstat((man1 + "/snowler.1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(testing::read_file(man1 + "/snowler.1"), testing::read_file(manual_source()));
    for (const char* alias : {"pikrel", "mildon", "corvane"}) {
        // Each link names its target without a folder, so pikrel.1 resolves to the snowler.1
        // beside it wherever man1 ends up.
        EXPECT_EQ(link_target(man1 + "/" + alias + ".1"), "snowler.1") << alias;
    }
    // Refills the same st, so the check after it concerns the importer's page, which must be a
    // file of its own and not a link.
    ASSERT_EQ(::lstat((man1 + "/lectoran-import.1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(testing::read_file(man1 + "/lectoran-import.1"),
              testing::read_file(manual_source("lectoran-import.1")));
}

}  // namespace
}  // namespace lectoran
