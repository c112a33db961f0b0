// Installation: one program file and the three other edition names as
// symlinks to it, in the build folder and in the installed bin folder.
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

// Cuts at the last slash, so "/b/snowler" gives "/b"; a path without a slash comes back whole.
std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// readlink writes no terminating zero, so the string is built from the returned length. A missing
// path or a regular file gives an empty string, which fails the comparison with "snowler".
std::string link_target(const std::string& path) {
    char buffer[4096];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// lstat does not follow links, so a symlink to the program doesn't pass as the program itself.
bool is_program_file(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

const char* const aliases[] = {"pikrel", "mildon", "corvane"};

// Every name starts its own edition: the first line of its book-list screen.
void expect_editions(const std::string& bin) {
    // Paired by index with the names below; the Corvane title has its own bracketed form.
    const char* const titles[] = {
        "Snowler : World English Bible Lectoran\n",
        "Pikrel : King James Bible Lectoran\n",
        "Mildon : Douay Rheims Bible Lectoran\n",
        "[Running Corvane : Latin Vulgate Bible Lectoran ]\n",
    };
    const char* const names[] = {"snowler", "pikrel", "mildon", "corvane"};
    for (int i = 0; i < 4; ++i) {
        RunOptions options;
        options.program = bin + "/" + names[i];
        // All four paths lead to one file, so the edition has to follow from the name it is
        // started under.
        options.argv0 = names[i];
        options.args = {"0"};
        RunResult r = testing::run_program(options);
        std::string title = titles[i];
        // Only the start of the output is compared; output shorter than the title simply compares
        // unequal.
        EXPECT_EQ(r.out.substr(0, title.size()), title) << options.program;
        EXPECT_EQ(r.status, 2) << options.program;
    }
}

TEST(Install, BuildFolderHoldsTheSymlinks) {
    const std::string build = folder_of(testing::reader_binary());
    EXPECT_TRUE(is_program_file(build + "/snowler"));
    for (const char* alias : aliases)
        EXPECT_EQ(link_target(build + "/" + alias), "snowler") << alias;
}

// Runs `cmake --install` of the build folder with the given prefix and DESTDIR.
RunResult install(const std::string& prefix, const std::string& destdir) {
    RunOptions options;
    options.program = "/bin/sh";
    options.argv0 = "sh";
    // The "sh" after the script becomes $0, which makes the build folder $1 and the prefix $2. The
    // quotes keep paths with spaces whole, and exec makes the exit status that of cmake.
    options.args = {"-c", "exec cmake --install \"$1\" --prefix \"$2\"", "sh",
                    folder_of(testing::reader_binary()), prefix};
    if (!destdir.empty()) options.env = {{"DESTDIR", destdir}};
    options.timeout_seconds = 120;
    return testing::run_program(options);
}

TEST(Install, DestdirGetsTheProgramAndTheSymlinks) {
    TempDir root;
    // DESTDIR goes in front of the prefix, so /usr/bin lands in usr/bin under the temporary
    // folder.
    RunResult r = install("/usr", root.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string bin = root / "usr/bin";
    EXPECT_TRUE(is_program_file(bin + "/snowler"));
    // The target must be the bare name: a link holding an absolute path would point outside the
    // staged tree.
    for (const char* alias : aliases)
        EXPECT_EQ(link_target(bin + "/" + alias), "snowler") << alias;
    expect_editions(bin);
}

TEST(Install, PrefixGivenAtInstallTime) {
    TempDir root;
    // With no DESTDIR the prefix itself must lie in the temporary folder.
    RunResult r = install(root / "opt", "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string bin = root / "opt/bin";
    EXPECT_TRUE(is_program_file(bin + "/snowler"));
    for (const char* alias : aliases)
        EXPECT_EQ(link_target(bin + "/" + alias), "snowler") << alias;
    expect_editions(bin);
    // The bash completion, under every command's name, where bash-completion
    // looks for a prefix's completions.
    const std::string completions = root / "opt/share/bash-completion/completions";
    EXPECT_EQ(testing::read_file(completions + "/snowler"),
              testing::read_file(testing::fixtures_dir() + "/../../completion/lectoran.bash"));
    for (const char* name : {"pikrel", "mildon", "corvane", "lectoran-import"})
        EXPECT_EQ(link_target(completions + "/" + name), "snowler") << name;
}

}  // namespace
}  // namespace lectoran
