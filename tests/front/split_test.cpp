// SPLIT on the command line: the heading, the book folder, one "making"
// line and one file per book marker, the bytes of each book file, and the
// reports when the source or a book file cannot be used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scripture/translation.h"
#include "support/run_program.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::reader_binary;
using testing::run_program;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

// Everything under a folder: relative path -> bytes; a folder is listed as
// "path/" with no bytes, a symbolic link as "-> target" (never followed).
using Files = std::map<std::string, std::string>;

Files files_under(const std::string& root) {
    Files files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string name = it->path().lexically_relative(root).string();
        if (it->is_symlink()) {
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            files[name + "/"] = "";
        } else {
            files[name] = read_file(it->path().string());
        }
    }
    return files;
}

// Compares two listings name by name; a difference in bytes is shown by
// sizes and the first differing offset, not by megabytes of text.
void expect_files(const Files& actual, const Files& expected) {
    std::vector<std::string> actual_names, expected_names;
    for (const auto& entry : actual)
        actual_names.push_back(entry.first);
    for (const auto& entry : expected)
        expected_names.push_back(entry.first);
    EXPECT_EQ(actual_names, expected_names);
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end() || found->second == bytes) continue;
        const std::string& got = found->second;
        size_t at = 0;
        while (at < got.size() && at < bytes.size() && got[at] == bytes[at])
            ++at;
        ADD_FAILURE() << name << ": " << got.size() << " bytes, expected " << bytes.size()
                      << "; first difference at offset " << at << ", got \"" << got.substr(at, 40)
                      << "\", expected \"" << bytes.substr(at, 40) << "\"";
    }
}

void make_files(const std::string& root, const Files& files) {
    for (const auto& [name, bytes] : files) {
        fs::path path = fs::path(root) / name;
        if (name.back() == '/') {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            write_file(path.string(), bytes);
        }
    }
}

// The reader's stderr without the lines of the shell's own mkdir (an
// existing folder makes mkdir complain, in words the reader does not own).
std::string without_mkdir_lines(const std::string& err) {
    std::string kept;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, 7, "mkdir: ") != 0) kept += err.substr(at, end - at);
        at = end;
    }
    return kept;
}

RunResult run_in(const std::string& cwd, const std::string& argv0, std::vector<std::string> args) {
    RunOptions options;
    options.argv0 = argv0;
    options.args = std::move(args);
    options.cwd = cwd;
    return run_program(options);
}

const std::string web_heading = "breaking up World English Bible into Directory\n";
const std::string kjv_heading = "breaking up King James Bible into Directory\n";

std::string making(const std::string& folder, int from, int to) {
    std::string lines;
    std::string ext = folder.substr(0, 3);
    for (int n = from; n <= to; ++n) {
        lines += "making >" + folder + "/" + std::to_string(n) + "." + ext + "\n";
    }
    return lines;
}

std::string chars(size_t n, char c) {
    return std::string(n, c);
}

// --- Splits that write everything -------------------------------------------

struct SplitCase {
    const char* name;
    std::string argv0;
    std::vector<std::string> args;
    Files before;  // the folder's files before the split
    std::string out;
    Files after;  // the folder's files after it, sources included
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, PrintsAndWritesTheBooks) {
    const SplitCase& c = GetParam();
    TempDir dir;
    make_files(dir.path, c.before);
    RunResult r = run_in(dir.path, c.argv0, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_files(files_under(dir.path), c.after);
}

const std::string lat_announce =
    std::string("[Running ") + profile_of(Translation::Lat).title + " ]\n";

// A small source in both editions' names, to show which one is read.
const std::string web_source = "<SB>web one\n<SB>web two\n";
const std::string kjv_source = "<SB>kjv one\n<SB>kjv two\n<SB>kjv three\n";
const Files both_sources = {{"WEB.GBF", web_source}, {"KJV.GBF", kjv_source}};
const Files web_split = {{"WEB.GBF", web_source},
                         {"KJV.GBF", kjv_source},
                         {"web.dir/", ""},
                         {"web.dir/1.web", "<SB>web one\n"},
                         {"web.dir/2.web", "<SB>web two\n"}};

SplitCase web(const char* name, const std::string& source, const std::string& out, Files books) {
    books["WEB.GBF"] = source;
    books["web.dir/"] = "";
    return {name, "snowler", {"SPLIT"}, {{"WEB.GBF", source}}, web_heading + out, books};
}

SplitCase web_args(const char* name, std::string argv0, std::vector<std::string> args,
                   std::string out_before = "") {
    return {name,
            std::move(argv0),
            std::move(args),
            both_sources,
            out_before + web_heading + making("web.dir", 1, 2),
            web_split};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(
        web("upper_and_lower_case_markers_first_line_dropped",
            "preface, no book\n<SB>Genesis\n<SV>a\n<sb>Exodus\n<SV>b\n<sB>Leviticus",
            making("web.dir", 1, 3),
            {{"web.dir/1.web", "<SB>Genesis\n<SV>a\n"},
             {"web.dir/2.web", "<sb>Exodus\n<SV>b\n"},
             {"web.dir/3.web", "<sB>Leviticus"}}),
        web("marker_in_the_middle_of_a_piece", "<SB>one\ntext <Sb> more\nend\n",
            making("web.dir", 1, 2),
            {{"web.dir/1.web", "<SB>one\n"}, {"web.dir/2.web", "text <Sb> more\nend\n"}}),
        web("two_markers_in_one_piece_start_one_book", "<SB>a<SB>b\nmore a\n<SB>c\n<sb>d\n",
            making("web.dir", 1, 3),
            {{"web.dir/1.web", "<SB>a<SB>b\nmore a\n"},
             {"web.dir/2.web", "<SB>c\n"},
             {"web.dir/3.web", "<sb>d\n"}}),
        web("final_marker_without_newline_is_not_seen", "<SB>a\n<SB", making("web.dir", 1, 1),
            {{"web.dir/1.web", "<SB>a\n<SB"}}),
        web("final_marker_with_newline_is_seen", "<SB>a\n<SB\n", making("web.dir", 1, 2),
            {{"web.dir/1.web", "<SB>a\n"}, {"web.dir/2.web", "<SB\n"}}),
        web("empty_lines_and_short_pieces_start_no_book", "<SB>a\n\n<S\nSB\n\r\n",
            making("web.dir", 1, 1), {{"web.dir/1.web", "<SB>a\n\n<S\nSB\n\r\n"}}),
        // 1996 characters and the marker make a 1999-character piece that ends
        // in it (not seen); its newline is a piece of its own.
        web("line_of_1999_characters_ending_in_the_marker",
            "<SB>a\n" + chars(1996, 'x') + "<SB\n\nab\n<SB>b\n", making("web.dir", 1, 2),
            {{"web.dir/1.web", "<SB>a\n" + chars(1996, 'x') + "<SB\n\nab\n"},
             {"web.dir/2.web", "<SB>b\n"}}),
        web("line_of_1999_characters_with_the_marker_inside",
            "<SB>a\n" + chars(1995, 'x') + "<SB>\n", making("web.dir", 1, 2),
            {{"web.dir/1.web", "<SB>a\n"}, {"web.dir/2.web", chars(1995, 'x') + "<SB>\n"}}),
        // Longer lines are cut every 1999 characters: a marker just after a
        // cut starts a book, one across a cut is not seen.
        web("long_lines_cut_every_1999_characters",
            "<SB>a\n" + chars(1999, 'y') + "<SB>z\n" + chars(1997, 'x') + "<SB>w\n" +
                chars(3998, 'v') + "<sb>u\n",
            making("web.dir", 1, 3),
            {{"web.dir/1.web", "<SB>a\n" + chars(1999, 'y')},
             {"web.dir/2.web", "<SB>z\n" + chars(1997, 'x') + "<SB>w\n" + chars(3998, 'v')},
             {"web.dir/3.web", "<sb>u\n"}}),
        SplitCase{"kjv_current_reads_kjv_gbf",
                  "pikrel",
                  {"SPLIT"},
                  both_sources,
                  kjv_heading + making("kjv.dir", 1, 3),
                  {{"WEB.GBF", web_source},
                   {"KJV.GBF", kjv_source},
                   {"kjv.dir/", ""},
                   {"kjv.dir/1.kjv", "<SB>kjv one\n"},
                   {"kjv.dir/2.kjv", "<SB>kjv two\n"},
                   {"kjv.dir/3.kjv", "<SB>kjv three\n"}}},
        web_args("web_current", "snowler", {"SPLIT"}),
        web_args("drv_current_reads_web_gbf", "mildon", {"SPLIT"}),
        web_args("lat_current_reads_web_gbf", "corvane", {"SPLIT"}, lat_announce),
        web_args("wrap_option_before", "snowler", {"-w40", "SPLIT"}),
        web_args("wrap_options_around", "snowler", {"-W40", "-w50", "SPLIT", "-w3"}),
        web_args("further_arguments_ignored", "snowler", {"SPLIT", "john", "3", "16"})),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// --- Sources that hold no book -------------------------------------------------

// The heading, the folder as the split makes it, and one line: books split
// before stay as they were.
TEST(SplitNoBook, StatusOneAndOneLine) {
    const struct {
        const char* what;
        std::string source;
        std::string err;
    } cases[] = {
        {"no marker", "just a preface\n<S\nB\n",
         "snowler: no book in WEB.GBF: it holds no book marker (<SB)\n"},
        {"a marker no piece holds", "<SB",
         "snowler: no book in WEB.GBF: it holds no book marker (<SB)\n"},
        {"empty", "", "snowler: no book in WEB.GBF: it is empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Files before = {
            {"WEB.GBF", c.source}, {"web.dir/", ""}, {"web.dir/1.web", "<SB>old\n"}};
        make_files(dir.path, before);
        RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
        EXPECT_EQ(r.out, web_heading);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        expect_files(files_under(dir.path), before);
    }
}

// --- SPLIT is matched exactly -------------------------------------------------

TEST(SplitWord, OtherSpellingsAreBookLookups) {
    TempDir dir;
    make_files(dir.path, both_sources);
    RunResult screen = run_in(dir.path, "snowler", {"-w40"});  // the book-list screen
    ASSERT_NE(screen.out.find("Genesis"), std::string::npos);
    for (const char* word : {"split", "Split", "SPLITS", "xSPLIT"}) {
        SCOPED_TRACE(word);
        RunResult r = run_in(dir.path, "snowler", {word});
        EXPECT_EQ(r.out, screen.out);
        EXPECT_EQ(r.err, std::string("snowler: no book of the World English Bible begins with \"") +
                             word + "\"\n");
        expect_files(files_under(dir.path), both_sources);
    }
}

// --- The book folder ------------------------------------------------------------

TEST(SplitFolder, MadeWithoutAShell) {
    // A mkdir of our own ahead on PATH, which would print to stdout: the
    // folder is made without it, and stdout holds only the reader's lines.
    TempDir dir;
    make_files(dir.path, both_sources);
    TempDir bin;
    write_file(bin / "mkdir", "#!/bin/sh\necho \"shell mkdir $*\"\nexec /bin/mkdir \"$@\"\n");
    fs::permissions(bin / "mkdir", fs::perms::owner_all);
    RunOptions options;
    options.argv0 = "snowler";
    options.args = {"SPLIT"};
    options.cwd = dir.path;
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", bin.path + ":" + (path ? path : "/usr/bin:/bin")}};
    RunResult r = run_program(options);
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 2));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_files(files_under(dir.path), web_split);
}

// A folder that exists already is no error: stdout, stderr and the files are
// those of a split that made it.
TEST(SplitFolder, ExistingFolderIsNoError) {
    TempDir made, existing;
    make_files(made.path, both_sources);
    make_files(existing.path, both_sources);
    fs::create_directory(existing / "web.dir");
    RunResult first = run_in(made.path, "snowler", {"SPLIT"});
    RunResult again = run_in(existing.path, "snowler", {"SPLIT"});
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.out, web_heading + making("web.dir", 1, 2));
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.status, 0);
    expect_files(files_under(existing.path), files_under(made.path));
    expect_files(files_under(existing.path), web_split);
}

// --- A second split -------------------------------------------------------------

TEST(SplitAgain, OverwritesBooksAndKeepsHigherOnes) {
    TempDir dir;
    make_files(dir.path, {{"WEB.GBF", "<SB>old 1\n<SB>old 2\n<SB>old 3\n"}});
    ASSERT_EQ(run_in(dir.path, "snowler", {"SPLIT"}).status, 0);
    write_file(dir / "WEB.GBF", "<SB>new 1\nmore\n<SB>new 2\n");
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 2));
    EXPECT_EQ(without_mkdir_lines(r.err), "");
    EXPECT_EQ(r.status, 0);
    expect_files(files_under(dir.path), (Files{{"WEB.GBF", "<SB>new 1\nmore\n<SB>new 2\n"},
                                               {"web.dir/", ""},
                                               {"web.dir/1.web", "<SB>new 1\nmore\n"},
                                               {"web.dir/2.web", "<SB>new 2\n"},
                                               {"web.dir/3.web", "<SB>old 3\n"}}));
}

// The new books replace the old files one by one: a book file that has a
// second name leaves its old text under that name, and every book keeps its
// own mode.
TEST(SplitAgain, OldBooksWithOtherNamesOrModes) {
    TempDir dir;
    const std::string source = "<SB>new 1\n<SB>new 2\n<SB>new 3\n<SB>new 4\n";
    make_files(dir.path, {{"WEB.GBF", source},
                          {"web.dir/1.web", "old 1\n"},
                          {"web.dir/2.web", "old 2\n"},
                          {"web.dir/3.web", "old 3\n"},
                          {"web.dir/4.web", "old 4\n"}});
    fs::create_hard_link(dir / "web.dir/1.web", dir / "kept.web");
    fs::create_hard_link(dir / "web.dir/3.web", dir / "web.dir/kept.web");
    const fs::perms modes[] = {
        fs::perms::owner_read | fs::perms::owner_write,
        fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read};
    for (int n = 1; n <= 4; ++n)
        fs::permissions(dir / ("web.dir/" + std::to_string(n) + ".web"), modes[n - 1]);
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 4));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expect_files(files_under(dir.path), (Files{{"WEB.GBF", source},
                                               {"kept.web", "old 1\n"},
                                               {"web.dir/", ""},
                                               {"web.dir/1.web", "<SB>new 1\n"},
                                               {"web.dir/2.web", "<SB>new 2\n"},
                                               {"web.dir/3.web", "<SB>new 3\n"},
                                               {"web.dir/4.web", "<SB>new 4\n"},
                                               {"web.dir/kept.web", "old 3\n"}}));
    for (int n = 1; n <= 4; ++n) {
        fs::perms mode = fs::status(dir / ("web.dir/" + std::to_string(n) + ".web")).permissions();
        EXPECT_EQ(mode, modes[n - 1]) << n;
    }
}

// A reader that has a book file open while a split replaces it goes on
// reading the old book, whole: the file it holds is neither emptied nor
// rewritten with another book.
TEST(SplitAgain, BooksThatReadersHoldStayWhole) {
    TempDir dir;
    std::string old_source, new_source;
    for (int n = 1; n <= 5; ++n) {
        old_source += "<SB>old " + std::to_string(n) + "\n" + chars(100 * n, 'o') + "\n";
        new_source += "<SB>new " + std::to_string(n) + "\n" + chars(700 - 100 * n, 'n') + "\n";
    }
    make_files(dir.path, {{"WEB.GBF", old_source}});
    ASSERT_EQ(run_in(dir.path, "snowler", {"SPLIT"}).status, 0);
    Files old_books = files_under(dir / "web.dir");
    std::vector<int> held;
    for (int n = 1; n <= 5; ++n) {
        held.push_back(::open((dir / ("web.dir/" + std::to_string(n) + ".web")).c_str(), O_RDONLY));
        ASSERT_GE(held.back(), 0);
    }
    write_file(dir / "WEB.GBF", new_source);
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 5));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    for (int n = 1; n <= 5; ++n) {
        std::string text(2000, '\0');
        ssize_t got = ::pread(held[n - 1], text.data(), text.size(), 0);
        ::close(held[n - 1]);
        text.resize(got < 0 ? 0 : static_cast<size_t>(got));
        EXPECT_EQ(text, old_books[std::to_string(n) + ".web"]) << n;
        EXPECT_EQ(read_file(dir / ("web.dir/" + std::to_string(n) + ".web")),
                  "<SB>new " + std::to_string(n) + "\n" + chars(700 - 100 * n, 'n') + "\n");
    }
    EXPECT_EQ(files_under(dir / "web.dir").size(), 5u) << "no other file is left";
}

// --- Sources that cannot be opened ----------------------------------------------

struct NoSourceCase {
    const char* name;
    std::string argv0;
    Files before;
    std::string out, err;
};

class SplitNoSource : public ::testing::TestWithParam<NoSourceCase> {};

TEST_P(SplitNoSource, HeadingThenOneReport) {
    const NoSourceCase& c = GetParam();
    TempDir dir;
    make_files(dir.path, c.before);
    RunResult r = run_in(dir.path, c.argv0, {"SPLIT"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    expect_files(files_under(dir.path), c.before);  // no folder made, nothing written
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitNoSource,
    ::testing::Values(NoSourceCase{"web_missing",
                                   "snowler",
                                   {{"KJV.GBF", kjv_source}},
                                   web_heading,
                                   "snowler: cannot open WEB.GBF: No such file or directory\n"},
                      NoSourceCase{"kjv_missing",
                                   "pikrel",
                                   {{"WEB.GBF", web_source}, {"kjv.gbf", kjv_source}},
                                   kjv_heading,
                                   "pikrel: cannot open KJV.GBF: No such file or directory\n"},
                      NoSourceCase{"source_is_a_folder",
                                   "snowler",
                                   {{"WEB.GBF/", ""}},
                                   web_heading,
                                   "snowler: cannot open WEB.GBF: Is a directory\n"}),
    [](const ::testing::TestParamInfo<NoSourceCase>& info) { return info.param.name; });

TEST(SplitSourceRead, ReadErrorIsReported) {
    // The process's own memory opens for reading, and reading it from
    // offset 0 (never mapped) fails with EIO.
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir / "WEB.GBF");
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading);
    EXPECT_EQ(r.err, "snowler: cannot read WEB.GBF: Input/output error\n");
    EXPECT_EQ(r.status, 1);
    expect_files(files_under(dir.path), {{"WEB.GBF", "-> /proc/self/mem"}, {"web.dir/", ""}});
}

// --- Book files that cannot be created or written -------------------------------

const std::string three_books = "front\n<SB>one\n<SB>two\n<SB>three\n";

TEST(SplitBookFiles, FolderThatIsAPlainFile) {
    TempDir dir;
    const Files before = {{"KJV.GBF", three_books}, {"kjv.dir", "not a folder\n"}};
    make_files(dir.path, before);
    RunResult r = run_in(dir.path, "pikrel", {"SPLIT", "more"});
    EXPECT_EQ(r.out, kjv_heading + making("kjv.dir", 1, 3));
    EXPECT_EQ(without_mkdir_lines(r.err),
              "pikrel: cannot create kjv.dir/1.kjv: Not a directory\n"
              "pikrel: cannot create kjv.dir/2.kjv: Not a directory\n"
              "pikrel: cannot create kjv.dir/3.kjv: Not a directory\n");
    EXPECT_EQ(r.status, 1);
    expect_files(files_under(dir.path), before);
}

// A failure is said when the split meets it: into one file with the
// "making" lines, it comes right after its book's line, not after them all.
TEST(SplitBookFiles, MessageComesAfterItsBooksLine) {
    TempDir dir;
    make_files(dir.path, {{"WEB.GBF", three_books}, {"web.dir/2.web/", ""}});
    RunOptions options;
    options.program = "/bin/bash";
    options.argv0 = "bash";
    options.args = {"-c", "exec -a snowler \"$0\" SPLIT 2>&1", reader_binary()};
    options.cwd = dir.path;
    RunResult r = run_program(options);
    EXPECT_EQ(r.out, web_heading +
                         "making >web.dir/1.web\n"
                         "making >web.dir/2.web\n"
                         "snowler: cannot create web.dir/2.web: Is a directory\n"
                         "making >web.dir/3.web\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

TEST(SplitBookFiles, BookThatIsAFolderIsSkipped) {
    TempDir dir;
    make_files(dir.path, {{"WEB.GBF", three_books}, {"web.dir/2.web/", ""}});
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 3));
    EXPECT_EQ(without_mkdir_lines(r.err), "snowler: cannot create web.dir/2.web: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    expect_files(files_under(dir.path), (Files{{"WEB.GBF", three_books},
                                               {"web.dir/", ""},
                                               {"web.dir/1.web", "<SB>one\n"},
                                               {"web.dir/2.web/", ""},
                                               {"web.dir/3.web", "<SB>three\n"}}));
}

// A full disk: the book file is a link to /dev/full, which opens for writing
// and fails every write. Book 2 is larger than any stdio buffer, so its
// failure shows while writing; books 1 and 3 fail only when flushed (book 3
// is the last one, flushed at the end of the split).
class SplitFullDisk : public ::testing::TestWithParam<int> {};

TEST_P(SplitFullDisk, ReportsTheBookAndWritesTheOthers) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const int full = GetParam();
    const std::string books[] = {"<SB>one\n", "<SB>two\n" + chars(1990, 'z') + "\n", "<SB>three\n"};
    std::string book2 = books[1];
    while (book2.size() < 1024 * 1024)
        book2 += books[1].substr(4);
    const std::string bytes[] = {books[0], book2, books[2]};
    const std::string source = "front\n" + bytes[0] + bytes[1] + bytes[2];

    TempDir dir;
    make_files(dir.path, {{"WEB.GBF", source}, {"web.dir/", ""}});
    std::string full_name = "web.dir/" + std::to_string(full) + ".web";
    fs::create_symlink("/dev/full", dir / full_name);
    RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
    EXPECT_EQ(r.out, web_heading + making("web.dir", 1, 3));
    EXPECT_EQ(without_mkdir_lines(r.err),
              "snowler: cannot write " + full_name + ": No space left on device\n");
    EXPECT_EQ(r.status, 1);
    Files after = {{"WEB.GBF", source}, {"web.dir/", ""}};
    for (int n = 1; n <= 3; ++n) {
        std::string name = "web.dir/" + std::to_string(n) + ".web";
        after[name] = n == full ? "-> /dev/full" : bytes[n - 1];
    }
    expect_files(files_under(dir.path), after);
}

INSTANTIATE_TEST_SUITE_P(Books, SplitFullDisk, ::testing::Values(1, 2, 3));

// --- Large sources ------------------------------------------------------------------

// The books of `source` by the rules, worked out plainly: pieces are lines
// with their newline, or 1999 characters of a longer line; a piece holds a
// marker when "<SB" (any case) begins at one of its positions 0 up to, not
// including, its length less 3; such a piece begins the next book.
std::vector<std::string> books_by_the_rules(const std::string& source) {
    std::vector<std::string> books;
    size_t at = 0;
    while (at < source.size()) {
        size_t length = 0;
        while (at + length < source.size() && length < 1999) {
            ++length;
            if (source[at + length - 1] == '\n') break;
        }
        bool marker = false;
        for (size_t p = 0; p + 3 < length && !marker; ++p) {
            marker = source[at + p] == '<' && (source[at + p + 1] | 0x20) == 's' &&
                     (source[at + p + 2] | 0x20) == 'b';
        }
        if (marker) books.emplace_back();
        if (!books.empty()) books.back() += source.substr(at, length);
        at += length;
    }
    return books;
}

// Sources far larger than any buffer, with markers at every kind of place:
// at the start of a line, in the middle, just before and after a cut of a
// long line, near the end of a piece, and lines of every length.
TEST(SplitLarge, BooksAsTheRulesSay) {
    std::mt19937 random(20240611);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* markers[] = {"<SB>", "<sb", "<Sb", "<sB1>", "<SB"};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::string source;
        while (source.size() < 400 * 1024) {
            int kind = pick(10);
            if (kind == 0) {
                // A long line with a marker placed near a 1999-character cut.
                std::string line(1999 * (1 + pick(3)) + pick(9) - 4, 'x');
                size_t cut = 1999 * (1 + static_cast<size_t>(pick(2)));
                size_t place = cut + static_cast<size_t>(pick(9)) - 5;
                if (place + 3 <= line.size()) line.replace(place, 3, markers[pick(5)], 3);
                source += line + "\n";
            } else if (kind == 1) {
                source += std::string(markers[pick(5)]) + "Book\n";
            } else if (kind == 2) {
                // A marker in the middle, or at the very end of a line.
                std::string line(static_cast<size_t>(pick(200)), 'y');
                line += markers[pick(5)];
                if (pick(2) == 0) line += std::string(static_cast<size_t>(pick(3)), 'z');
                source += line + "\n";
            } else {
                source += "<SV" + std::to_string(pick(200)) + ">" +
                          std::string(static_cast<size_t>(pick(300)), 'v') + "\n";
            }
        }
        if (round % 2 == 1) source += "<SB";  // ends in a marker without newline
        std::vector<std::string> books = books_by_the_rules(source);
        ASSERT_GT(books.size(), 100u);

        TempDir dir;
        make_files(dir.path, {{"WEB.GBF", source}});
        Files expected = {{"WEB.GBF", source}, {"web.dir/", ""}};
        for (size_t n = 1; n <= books.size(); ++n)
            expected["web.dir/" + std::to_string(n) + ".web"] = books[n - 1];
        // Once into an empty folder, then over the books of another source.
        for (int pass = 0; pass < 2; ++pass) {
            RunResult r = run_in(dir.path, "snowler", {"SPLIT"});
            EXPECT_EQ(r.out, web_heading + making("web.dir", 1, static_cast<int>(books.size())));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            expect_files(files_under(dir.path), expected);
            if (pass == 0) {
                for (size_t n = 1; n <= books.size(); ++n)
                    write_file(dir / ("web.dir/" + std::to_string(n) + ".web"), "old\n");
            }
        }
    }
}

// --- The reader reads what the splitter wrote -----------------------------------

TEST(SplitThenRead, VerseFromTheSplitBooks) {
    std::string source = "World English Bible, one file\n";
    for (int book = 1; book <= 42; ++book) {
        source += "<SB" + std::to_string(book) + ">\n<SC1>\n<SV1>book " + std::to_string(book) +
                  " verse 1\n";
    }
    source += "<SB43>John\n";
    for (int chapter = 1; chapter <= 3; ++chapter) {
        source += "<SC" + std::to_string(chapter) + ">\n";
        for (int verse = 1; verse <= 17; ++verse) {
            source += "<SV" + std::to_string(verse) + ">John " + std::to_string(chapter) + ":" +
                      std::to_string(verse) + "\n";
        }
    }
    source += "<SB44>Acts\n<SC1>\n<SV1>acts\n";
    TempDir dir;
    make_files(dir.path, {{"WEB.GBF", source}});
    RunResult split = run_in(dir.path, "snowler", {"SPLIT"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, web_heading + making("web.dir", 1, 44));

    RunResult r = run_in(dir.path, "snowler", {"john", "3", "16"});
    EXPECT_EQ(r.out, "Looking for John \n3:16    | John 3:16\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace lectoran
