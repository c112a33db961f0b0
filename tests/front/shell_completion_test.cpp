// The bash completion script: what a Tab offers after each command's words,
// with the built reader first in PATH (its --book-names lists the books,
// its --help the editions' words) and a stand-in importer that lists two
// modules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

std::string completion_script() {
    return testing::fixtures_dir() + "/../../completion/lectoran.bash";
}

std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// The words the completion function offers for `words`, the last of them
// the one being completed, sorted as bash lists them.
std::vector<std::string> offered(const std::string& function, const std::string& words,
                                 const std::string& path) {
    RunOptions options;
    options.program = "/bin/bash";
    options.argv0 = "bash";
    options.args = {
        "--norc",
        "-c",
        "source \"$1\"; eval \"COMP_WORDS=($2)\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "$3; printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash",
        completion_script(),
        words,
        function};
    options.env = {{"PATH", path}};
    RunResult r = testing::run_program(options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> choices;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) choices.push_back(line);
    }
    std::sort(choices.begin(), choices.end());
    return choices;
}

struct CompletionCase {
    const char* words;
    std::vector<std::string> choices;
};

TEST(ShellCompletion, ReaderWords) {
    const std::string path = folder_of(testing::reader_binary()) + ":/usr/bin:/bin";
    const CompletionCase cases[] = {
        {"snowler jo", {"Job", "Joel", "John", "Jonah", "Joshua"}},
        {"pikrel JOH", {"John"}},
        // A name of several words is one word, its blanks escaped.
        {"snowler so", {"Song\\ of\\ Songs"}},
        {"pikrel 'Song\\ o'", {"Song\\ of\\ Songs"}},
        // Each name's own list: the Douay-Rheims and the Vulgate spell them
        // their way (and the Vulgate's announcement is no book).
        {"mildon mal", {"malachias"}},
        {"corvane Song", {"SongofSongs"}},
        {"corvane '['", {}},
        // After the book, and after a first number, nothing.
        {"snowler john 3", {}},
        {"snowler 43 ", {}},
        // Options, and the book after them.
        {"snowler --with=kjv jo", {"Job", "Joel", "John", "Jonah", "Joshua"}},
        {"snowler --with kjv -w40 ez", {"Ezekiel", "Ezra"}},
        {"snowler --v", {"--version"}},
        {"snowler --m", {"--make-index"}},
        {"snowler --ex", {"--exact"}},
        {"snowler --i", {"--in="}},
        // A search's one book, numbered ones too; bash splits at the "=".
        {"snowler --in 1j", {"1John"}},
        {"snowler --in = 1j", {"1John"}},
        {"pikrel --exact --in = 2p", {"2Peter"}},
        {"snowler --with=d", {"--with=drv"}},
        {"snowler --with=drv,",
         {"--with=drv,drv", "--with=drv,kjv", "--with=drv,lat", "--with=drv,web"}},
        {"snowler --with=drv,l", {"--with=drv,lat"}},
        {"snowler --with w", {"web"}},
        // Bash splits "--with=k" at the "=".
        {"snowler --with = k", {"kjv"}},
    };
    for (const CompletionCase& c : cases)
        EXPECT_EQ(offered("_lectoran", c.words, path), c.choices) << c.words;
}

TEST(ShellCompletion, ImporterWords) {
    TempDir bin;
    testing::write_file(bin / "lectoran-import",
                        "#!/bin/sh\n"
                        "[ \"$1\" = --sword-path ] && { echo \"$2 \"; shift 2; }\n"
                        "[ \"$1\" = --list ] && printf '%s\\n' "
                        "'DRC             Vulg   73 books  Douay-Rheims Bible' "
                        "'Vulgate         Vulg   78 books  Latin Vulgate'\n");
    ASSERT_EQ(::chmod((bin / "lectoran-import").c_str(), 0755), 0);
    // The editions' words come from the reader found beside the importer's
    // name: PATH's, and a folder's for a path.
    const std::string path =
        bin.path + ":" + folder_of(testing::reader_binary()) + ":/usr/bin:/bin";
    const CompletionCase cases[] = {
        {"lectoran-import ''", {"DRC", "Vulgate"}},
        {"lectoran-import V", {"Vulgate"}},
        // The library named is the one listed.
        {"lectoran-import --sword-path /x ''", {"/x", "DRC", "Vulgate"}},
        {"lectoran-import DRC ''", {"drv", "kjv", "lat", "web"}},
        {"lectoran-import DRC d", {"drv"}},
        {"lectoran-import DRC drv ''", {}},
        {"lectoran-import --l", {"--list"}},
    };
    for (const CompletionCase& c : cases)
        EXPECT_EQ(offered("_lectoran_import", c.words, path), c.choices) << c.words;
    // An importer named by its path asks the reader in its folder, which
    // PATH need not hold.
    const std::string by_path =
        "'" + folder_of(testing::reader_binary()) + "/lectoran-import' Vulgate l";
    EXPECT_EQ(offered("_lectoran_import", by_path, bin.path + ":/usr/bin:/bin"),
              std::vector<std::string>{"lat"});
}

}  // namespace
}  // namespace lectoran
