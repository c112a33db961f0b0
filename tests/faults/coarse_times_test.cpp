// A book file rewritten in place during a session, with the same size and
// modification time, on a file system whose times are whole seconds (ext4
// with 128-byte inodes, as ext2 and ext3): its status change falls in the
// same second as the one the session saw, so the stamp is the same, and the
// session must not answer from what it remembered of the old text. The file
// system is a loop-mounted image, which needs root; elsewhere the test is
// skipped, saying why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

// An ext4 image with 128-byte inodes, mounted on `root` while it lives.
struct CoarseFileSystem {
    TempDir dir;
    std::string root = dir / "mnt";
    bool mounted = false;
    std::string why_not;  // why it could not be mounted

    CoarseFileSystem() {
        if (::geteuid() != 0) {
            why_not = "mounting a file system image needs root";
            return;
        }
        const std::string image = dir / "fs.img";
        std::filesystem::create_directory(root);
        if (::truncate(image.c_str(), 0) != 0) write_file(image, "");
        if (::truncate(image.c_str(), 8 << 20) != 0) {
            why_not = "cannot make an image file";
            return;
        }
        if (std::system(("mkfs.ext4 -q -F -I 128 '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
            why_not = "mkfs.ext4 cannot make an ext4 image here (is e2fsprogs installed?)";
            return;
        }
        const std::string said = dir / "mount.err";
        if (std::system(
                ("mount -o loop '" + image + "' '" + root + "' 2>'" + said + "'").c_str()) != 0) {
            why_not = "cannot mount a loop device here: " + read_file(said);
            return;
        }
        mounted = true;
    }
    ~CoarseFileSystem() {
        if (mounted) (void)!std::system(("umount '" + root + "'").c_str());
    }
};

long long ns_of(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long changed_ns(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? ns_of(st.st_ctim) : -1;
}

// Genesis in three chapters; the new text has the same size, its first
// chapter tag a verse tag, so every chapter is one lower: 2:1 is "three".
const std::string old_text = "<SB>Genesis\n<SC>\n<SV>one\n<SC>\n<SV>two\n<SC>\n<SV>three\n";
const std::string new_text = "<SB>Genesis\n<SV>\n<SV>one\n<SC>\n<SV>two\n<SC>\n<SV>three\n";

TEST(CoarseTimes, ABookRewrittenInTheSameSecondIsReadAgain) {
    CoarseFileSystem fs;
    if (!fs.mounted) GTEST_SKIP() << fs.why_not;
    const std::string book = fs.root + "/kjv.dir/1.kjv";
    std::filesystem::create_directory(fs.root + "/kjv.dir");
    write_file(fs.root + "/new.txt", new_text);
    // Installed an hour ago, in whole seconds, as a rewrite keeps it.
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long installed = now.tv_sec - 3600;
    write_file(fs.root + "/rewrite", "#!/bin/sh\ncat new.txt >kjv.dir/1.kjv && touch -m -d @" +
                                         std::to_string(installed) + " kjv.dir/1.kjv\n");
    ::chmod((fs.root + "/rewrite").c_str(), 0755);

    const std::string want =
        session({looking + "2:1     | two\n", "", looking + "2:1     | three\n"});
    // The case holds only when the session reads the book past the first
    // clock tick of the second of its change, and the rewrite falls in that
    // same second; a try that misses it is made again.
    // The book is written just past the start of a second, so that the
    // session reads it past the clock tick of the change and has the rest of
    // the second for the rewrite.
    int tries = 0;
    for (;; ++tries) {
        ASSERT_LT(tries, 20) << "no try had the rewrite in the second of the change";
        ::clock_gettime(CLOCK_REALTIME, &now);
        const struct timespec start = {now.tv_sec + 1, 50000000};
        while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &start, nullptr) == EINTR) {
        }
        write_file(book, old_text);
        const struct timespec times[2] = {{installed, 0}, {installed, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), times, 0), 0);
        const long long changed = changed_ns(book);
        ASSERT_EQ(changed % 1000000000LL, 0) << "the file system keeps fractions of a second";
        if (changed != start.tv_sec * 1000000000LL) continue;  // written in the next second

        // Run as it is, never under a wrapper (valgrind), which would take
        // longer than the second the case needs.
        RunOptions o;
        o.program = "/bin/bash";
        o.argv0 = "bash";
        o.args = {"-c", "exec -a pikrel \"$0\"", testing::reader_binary()};
        o.cwd = fs.root;
        o.input = "gen 2 1\n!./rewrite\ngen 2 1\n*quit\n";
        const RunResult r = testing::run_program(o);
        ASSERT_EQ(read_file(book), new_text);
        if (changed_ns(book) != changed) continue;  // the rewrite fell in the next second
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        break;
    }
}

}  // namespace
}  // namespace lectoran::faults
