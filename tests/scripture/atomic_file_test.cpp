// Files replaced whole or not at all: the old file stays until the new one is
// written, flushed, closed and renamed over it, and no temporary file is left
// behind, whichever step fails.
#include "scripture/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The names in `folder` (not below it), sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The order in which a directory is read is unspecified, so the names are sorted to be
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

bool write_all(AtomicFile& f, const std::string& text) {
    return atomic_write(f, text.data(), text.size());
}

// The permission bits with setuid, setgid and sticky, without the file type. stat follows a link,
// so the mode is that of the file it names.
mode_t mode_of(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process's umask for the guard's lifetime.
struct UmaskGuard {
    mode_t old;
    // umask sets the new mask and returns the previous one in the same call, so no separate read
    // is needed.
    explicit UmaskGuard(mode_t mask) : old(umask(mask)) {}
    ~UmaskGuard() { umask(old); }
};

// Limits the size of files this process writes to `bytes` (writes past it
// fail with EFBIG instead of raising SIGXFSZ) for the guard's lifetime.
struct FileSizeLimit {
    rlimit old{};
    struct sigaction old_action {};
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal is ignored before the limit is lowered, since by default SIGXFSZ ends the
        // process at the first write past the limit.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the limit is lifted first, so the signal's old action is not back
    // while the low limit still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &old_action, nullptr);
    }
};

TEST(AtomicFile, ReplacesTheOldFileWhenCommitted) {
    TempDir dir;
    std::string target = dir / "book";
    write_file(target, "old\n");
    AtomicFile f;
    ASSERT_TRUE(atomic_open(f, target));
    ASSERT_TRUE(write_all(f, "new\n"));
    EXPECT_EQ(read_file(target), "old\n") << "the old file stays while the new one is written";
    // The two names are the target and the temporary file, which has to be in the same folder
    // because a rename does not work across file systems.
    EXPECT_EQ(names_in(dir.path).size(), 2u) << "a temporary file in the same folder";
    ASSERT_TRUE(atomic_commit(f));
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
}

TEST(AtomicFile, ModesAsAPlainOpenForWriting) {
    TempDir dir;
    // With this mask 0666 becomes 0640. Creating a file with 0604 would give only 0600, so the
    // mode of "kept" can survive only when it is set explicitly; chmod does not apply the umask.
    UmaskGuard mask(027);
    for (const char* name : {"new", "kept"}) {
        std::string target = dir / name;
        if (std::string(name) == "kept") {
            write_file(target, "old\n");
            ASSERT_EQ(chmod(target.c_str(), 0604), 0);
        }
        AtomicFile f;
        ASSERT_TRUE(atomic_open(f, target));
        ASSERT_TRUE(write_all(f, "text\n"));
        ASSERT_TRUE(atomic_commit(f));
    }
    EXPECT_EQ(mode_of(dir / "new"), 0640u) << "0666 less the umask";
    EXPECT_EQ(mode_of(dir / "kept"), 0604u) << "a replaced file keeps its mode";
}

// The loop offers 100 lines of 100 bytes, 10000 in all, against a limit of 4096, so a write fails
// on the way. The commit is still called afterwards and has to refuse, with the error of the
// failed write kept in `f`.
TEST(AtomicFile, FailureMidWriteKeepsTheOldFile) {
    TempDir dir;
    std::string target = dir / "book";
    const std::string old_text(6000, 'o');
    write_file(target, old_text);
    const std::string line = std::string(99, 'n') + "\n";
    bool written = true;
    bool committed = true;
    int error = 0;
    {
        // The limit holds for the whole process, so the 6000 bytes of the old file are written
        // before it. The results are carried out of the block and checked there, where the test's
        // own output is no longer limited.
        FileSizeLimit limit(4096);
        AtomicFile f;
        ASSERT_TRUE(atomic_open(f, target));
        for (int i = 0; i < 100 && written; ++i)
            written = write_all(f, line);
        committed = atomic_commit(f);
        error = f.error;
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(read_file(target), old_text);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
}

TEST(AtomicFile, FailureAtTheLastFlushKeepsTheOldFile) {
    // Everything fits the stream's buffer: only the flush at the end fails.
    TempDir dir;
    std::string target = dir / "book";
    write_file(target, "old\n");
    bool written = false;
    bool committed = true;
    {
        FileSizeLimit limit(10);
        AtomicFile f;
        ASSERT_TRUE(atomic_open(f, target));
        // These are 29 bytes against a limit of 10. The write still succeeds because it only fills
        // the buffer, so a caller that checks its writes but not the commit would miss the
        // failure.
        written = write_all(f, "a line longer than ten bytes\n");
        committed = atomic_commit(f);
    }
    EXPECT_TRUE(written);
    EXPECT_FALSE(committed);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
}

TEST(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
    TempDir dir;
    std::string target = dir / "book";
    AtomicFile f;
    ASSERT_TRUE(atomic_open(f, target));
    ASSERT_TRUE(write_all(f, "text\n"));
    // The folder has to appear after the open, because atomic_open itself refuses a target that is
    // a folder. Renaming a file over a folder fails with EISDIR.
    fs::create_directory(target);  // something else took the name meanwhile
    EXPECT_FALSE(atomic_commit(f));
    EXPECT_EQ(f.error, EISDIR);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
    EXPECT_TRUE(fs::is_directory(target));
}

TEST(AtomicFile, DiscardKeepsTheOldFile) {
    TempDir dir;
    std::string target = dir / "book";
    write_file(target, "old\n");
    {
        AtomicFile f;
        ASSERT_TRUE(atomic_open(f, target));
        ASSERT_TRUE(write_all(f, "new\n"));
        // Not committed: the end of `f` discards it.
    }
    EXPECT_EQ(read_file(target), "old\n");
    AtomicFile g;
    ASSERT_TRUE(atomic_open(g, target));
    // The folder is listed while `g` still exists, so it is this call, not the end of `g`, that
    // has to remove the temporary file.
    atomic_discard(g);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
}

TEST(AtomicFile, TargetsThatCannotBeOpened) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    write_file(dir / "plain", "x\n");
    struct Case {
        std::string target;
        int error;
    } cases[] = {
        {dir / "missing/book", ENOENT},
        {dir / "plain/book", ENOTDIR},
        {dir / "folder", EISDIR},
    };
    // Each refusal leaves its reason in `error` and no open stream in `file`.
    for (const Case& c : cases) {
        AtomicFile f;
        EXPECT_FALSE(atomic_open(f, c.target)) << c.target;
        EXPECT_EQ(f.error, c.error) << c.target;
        EXPECT_EQ(f.file, nullptr);
    }
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"folder", "plain"}));
    // names_in does not look below the folder it is given, so a temporary file left inside
    // "folder" needs this check of its own.
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(AtomicFile, ALinkToARegularFileReplacesTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir / "real");
    write_file(dir / "real/book", "old\n");
    // The link's text is relative to the folder that holds the link. A rename onto the link's own
    // name would turn it into a plain file and leave real/book old, which the checks below rule
    // out.
    fs::create_symlink("real/book", dir / "link");
    AtomicFile f;
    ASSERT_TRUE(atomic_open(f, dir / "link"));
    ASSERT_TRUE(write_all(f, "new\n"));
    ASSERT_TRUE(atomic_commit(f));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_file(dir / "real/book"), "new\n");
    EXPECT_EQ(names_in(dir / "real"), std::vector<std::string>{"book"});
}

TEST(AtomicFile, ADeviceIsWrittenAsItIsAndItsFailureSaid) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    fs::create_symlink("/dev/full", dir / "book");
    AtomicFile f;
    ASSERT_TRUE(atomic_open(f, dir / "book"));
    // No temporary file is used for a device: a rename would put a plain file in place of it.
    // /dev/full fails every write with ENOSPC, which shows only when the commit flushes the
    // buffer.
    EXPECT_TRUE(f.temporary.empty());
    ASSERT_TRUE(write_all(f, "text\n"));  // buffered
    EXPECT_FALSE(atomic_commit(f));
    EXPECT_EQ(f.error, ENOSPC);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"book"});
}

// --- A series of files, each replacing an old one (reuse_replaced) ---------------

// How a series opens its files.
using Opener = bool (*)(AtomicFile&, const std::string&);

// Runs each test of a series once for every opener given at the end of the file. One AtomicFile is
// used for all the targets of a series; with reuse_replaced set, the old file that a commit
// replaces may be kept and written again for the next target.
class Series : public ::testing::TestWithParam<Opener> {
  protected:
    // Writes `text` as `target` in the series `f`; false when any step failed.
    bool put(AtomicFile& f, const std::string& target, const std::string& text) {
        if (!GetParam()(f, target)) return false;
        bool written = write_all(f, text);
        // The commit stands first so that it runs after a failed write too; with `written` first,
        // it would be skipped and the file left open.
        return atomic_commit(f) && written;
    }
};

TEST_P(Series, EachTargetGetsItsContentsAndNothingElseIsLeft) {
    TempDir dir;
    for (const char* name : {"1", "2", "3"})
        write_file(dir / name, std::string("old ") + name + "\n");
    AtomicFile f;
    f.reuse_replaced = true;
    // "new" has no old file to replace, so the series also has to get past a step that yields
    // nothing to reuse.
    for (const char* name : {"1", "2", "new", "3"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(put(f, dir / name, std::string(5000, name[0]) + "\n"));
        EXPECT_EQ(read_file(dir / name), std::string(5000, name[0]) + "\n");
    }
    // Read again at the end, because a later step that reused the wrong file would change a target
    // that was right when it was written.
    EXPECT_EQ(read_file(dir / "1"), std::string(5000, '1') + "\n");
    EXPECT_EQ(read_file(dir / "2"), std::string(5000, '2') + "\n");
    // The last replaced file is still kept for a next target that does not come, so it has to be
    // removed before the folder is listed.
    atomic_remove_spare(f);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"1", "2", "3", "new"}));
}

TEST_P(Series, AnOldFileWithAnotherNameKeepsItsTextThere) {
    // The old "1" is also "kept": writing "2" must not reuse (and empty) it.
    TempDir dir;
    write_file(dir / "1", "old 1\n");
    write_file(dir / "2", "old 2\n");
    // A hard link is a second name for the same file, not a copy, so emptying the old "1" would
    // empty "kept" as well.
    fs::create_hard_link(dir / "1", dir / "kept");
    {
        AtomicFile f;
        f.reuse_replaced = true;
        ASSERT_TRUE(put(f, dir / "1", "new 1\n"));
        ASSERT_TRUE(put(f, dir / "2", "new 2\n"));
    }
    EXPECT_EQ(read_file(dir / "kept"), "old 1\n");
    EXPECT_EQ(read_file(dir / "1"), "new 1\n");
    EXPECT_EQ(read_file(dir / "2"), "new 2\n");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"1", "2", "kept"}));
}

// The one name in `folder` that is not among `known`.
std::string other_name(const std::string& folder, const std::vector<std::string>& known) {
    std::string found;
    for (const std::string& name : names_in(folder)) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        // Fails from the second unknown name on; with none, the result stays empty.
        EXPECT_EQ(found, "") << "more than one other name";
        found = name;
    }
    return found;
}

// Between two files of the series, the kept old file gets a second name, a
// reader opens it, or another file comes to its name (as the swap of names
// of a second series writing the same targets leaves it there): none is
// emptied, and the kept name goes, so nothing is left behind.
TEST_P(Series, WhatBecameOfTheOldFileMeanwhileIsLeftWhole) {
    for (const char* what : {"linked", "open", "replaced"}) {
        SCOPED_TRACE(what);
        TempDir dir;
        write_file(dir / "1", "old 1\n");
        write_file(dir / "2", "old 2\n");
        AtomicFile f;
        f.reuse_replaced = true;
        ASSERT_TRUE(put(f, dir / "1", "new 1\n"));
        // After the first commit, the old "1" is still in the folder under a name of its own,
        // which is the one unknown name here.
        std::string spare = other_name(dir.path, {"1", "2"});
        ASSERT_NE(spare, "") << "the old file is kept";
        int held = -1;
        if (std::string(what) == "linked") {
            fs::create_hard_link(dir / spare, dir / "linked");
        } else if (std::string(what) == "open") {
            // The descriptor keeps the old file readable even after its last name is removed, so
            // its contents can be checked at the end.
            held = open((dir / spare).c_str(), O_RDONLY);
            ASSERT_GE(held, 0);
        } else {
            write_file(dir / "other", "other\n");
            // The kept name now leads to a different file from the one the series put there, so
            // the name alone does not show what may be reused. The descriptor is opened after the
            // rename and so holds "other".
            fs::rename(dir / "other", dir / spare);
            held = open((dir / spare).c_str(), O_RDONLY);
            ASSERT_GE(held, 0);
        }
        // This is the step that would reuse the kept file if nothing had happened to it.
        ASSERT_TRUE(put(f, dir / "2", "new 2\n"));
        atomic_remove_spare(f);
        EXPECT_EQ(read_file(dir / "1"), "new 1\n");
        EXPECT_EQ(read_file(dir / "2"), "new 2\n");
        if (std::string(what) == "linked") {
            EXPECT_EQ(read_file(dir / "linked"), "old 1\n");
            EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"1", "2", "linked"}));
        } else {
            char text[16] = {};
            // Both texts are 6 bytes long; an emptied file would give 0. A reused one would hold
            // "new 2\n", also 6 bytes, so the text is compared as well. The last byte of the
            // buffer stays zero and ends the string.
            EXPECT_EQ(pread(held, text, sizeof text - 1, 0), 6);
            EXPECT_STREQ(text, std::string(what) == "open" ? "old 1\n" : "other\n");
            close(held);
            EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"1", "2"}));
        }
    }
}

TEST_P(Series, EachReplacedFileKeepsItsOwnMode) {
    TempDir dir;
    UmaskGuard mask(022);
    // A reused file brings along the mode of the target before it: for "1" that may be 0600 where
    // 0640 is due. The list has both a change and a repeat of the mode between neighbours.
    const mode_t modes[] = {0600, 0640, 0640, 0604};
    for (int n = 0; n < 4; ++n) {
        write_file(dir / std::to_string(n), "old\n");
        ASSERT_EQ(chmod((dir / std::to_string(n)).c_str(), modes[n]), 0);
    }
    {
        AtomicFile f;
        f.reuse_replaced = true;
        for (int n = 0; n < 4; ++n)
            ASSERT_TRUE(put(f, dir / std::to_string(n), "new\n"));
        // Comes after a file with 0604 and has no old mode to keep, so neither that mode nor that
        // of a reused file may show through.
        ASSERT_TRUE(put(f, dir / "fresh", "new\n"));
    }
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(mode_of(dir / std::to_string(n)), modes[n]) << n;
    EXPECT_EQ(mode_of(dir / "fresh"), 0644u) << "0666 less the umask";
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"0", "1", "2", "3", "fresh"}));
}

TEST_P(Series, AFailedFileKeepsItsOldTextAndTheSeriesGoesOn) {
    TempDir dir;
    const std::string old_text(6000, 'o');
    for (const char* name : {"1", "2", "3"})
        write_file(dir / name, old_text);
    bool second = true;
    {
        AtomicFile f;
        f.reuse_replaced = true;
        ASSERT_TRUE(put(f, dir / "1", "new 1\n"));
        {
            // The limit covers the second file only: its 5000 bytes do not fit in 4096. The third
            // is written with the same `f`, so the next open has to clear away what the failure
            // left.
            FileSizeLimit limit(4096);
            second = put(f, dir / "2", std::string(5000, 'n'));
            EXPECT_EQ(f.error, EFBIG);
        }
        ASSERT_TRUE(put(f, dir / "3", "new 3\n"));
    }
    EXPECT_FALSE(second);
    EXPECT_EQ(read_file(dir / "1"), "new 1\n");
    EXPECT_EQ(read_file(dir / "2"), old_text);
    EXPECT_EQ(read_file(dir / "3"), "new 3\n");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_P(Series, TargetsInTwoFoldersAndThroughALink) {
    TempDir dir;
    for (const char* name : {"x/1", "y/1", "x/2", "y/2"}) {
        fs::create_directories(fs::path(dir / name).parent_path());
        write_file(dir / name, std::string("old ") + name + "\n");
    }
    // Relative to x, so x/3 names y/2, and its temporary file belongs in y.
    fs::create_symlink("../y/2", dir / "x/3");
    // Each file is written next to the file its target names (so that it
    // can take that name), never where the last one was.
    const struct {
        // The targets fall in x, y, x and y in turn, so the file kept from one step is in the
        // wrong folder for the next.
        const char* target;
        const char* folder;
    } series[] = {{"x/1", "x"}, {"y/1", "y"}, {"x/2", "x"}, {"x/3", "y"}};
    {
        AtomicFile f;
        f.reuse_replaced = true;
        for (const auto& s : series) {
            SCOPED_TRACE(s.target);
            size_t names = names_in(dir / s.folder).size();
            ASSERT_TRUE(GetParam()(f, dir / s.target));
            // One name more than before the open shows that the temporary file was made in this
            // folder and not beside the previous target.
            EXPECT_EQ(names_in(dir / s.folder).size(), names + 1);
            ASSERT_TRUE(write_all(f, std::string("new ") + s.target + "\n"));
            ASSERT_TRUE(atomic_commit(f));
        }
    }
    EXPECT_EQ(read_file(dir / "x/1"), "new x/1\n");
    EXPECT_EQ(read_file(dir / "y/1"), "new y/1\n");
    EXPECT_EQ(read_file(dir / "x/2"), "new x/2\n");
    // Written through the link, so y/2 holds the text made for x/3.
    EXPECT_EQ(read_file(dir / "y/2"), "new x/3\n");
    EXPECT_TRUE(fs::is_symlink(dir / "x/3"));
    EXPECT_EQ(names_in(dir / "x"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(names_in(dir / "y"), (std::vector<std::string>{"1", "2"}));
}

// The function names each run after its opener, as in
// Openers/Series.EachReplacedFileKeepsItsOwnMode/stream; without it the runs would only be
// numbered.
INSTANTIATE_TEST_SUITE_P(Openers, Series, ::testing::Values(&atomic_open, &atomic_open_unbuffered),
                         [](const ::testing::TestParamInfo<Opener>& info) {
                             return info.param == &atomic_open ? "stream" : "unbuffered";
                         });

}  // namespace
}  // namespace lectoran
