// Files that are replaced whole or not at all: the new contents are written
// under a temporary name in the target's folder and renamed over the target
// only once they were written, flushed and closed without error.
#pragma once

#include <cstdio>
#include <string>

namespace lectoran {

// The owner, group and permission bits of a file.
struct FileAttributes {
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
    bool operator==(const FileAttributes&) const = default;
};

// One regular file: which it is, and its attributes.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    FileAttributes attributes;
};

// A file being written. `file` is the stream to write to (with fwrite and
// the like), or nullptr when it was opened with atomic_open_unbuffered; the
// target keeps its old contents until atomic_commit succeeds.
struct AtomicFile {
    std::FILE* file = nullptr;
    int fd = -1;            // the descriptor being written; -1 when none is open
    std::string target;     // the name the contents are for, as given
    std::string temporary;  // the file being written; "" when writing to the target itself
    std::string replaced;   // the file the temporary one is renamed over
    int error = 0;          // errno of the first failure

    // For a series of files written one after another (set before the first
    // open): a commit swaps the new file and the old one's names, and the old
    // file, now under the temporary name, is the spare that the next open
    // truncates and writes instead of creating a file (when it sits in the
    // same folder, has the next target's owner, group and mode, and no other
    // process has it open: a reader's file stays whole). No file is created
    // or deleted per file of the series; the spare is removed by
    // atomic_remove_spare or at the end of the AtomicFile.
    bool reuse_replaced = false;
    std::string spare;             // "" when there is none
    FileIdentity spare_identity;   // the file that should be there
    bool exchange = false;         // this commit may swap names with the target
    FileIdentity old;              // the target this commit replaces
    bool cannot_exchange = false;  // the file system cannot swap names: plain renames

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // discards whatever was not committed and removes the spare
};

// Starts writing `target` in `out` (which must not be open). A new file gets
// the mode a plain fopen "w" would give it (0666 less the umask); a regular
// file that is replaced keeps its mode. The temporary file sits next to the
// file the target names (next to the file a symbolic link points to). A
// target that exists but is no regular file (a device, a FIFO, a folder) is
// opened for writing as it is, since it cannot be replaced. False, with
// `out.error` set, when nothing could be opened; the target is then untouched.
bool atomic_open(AtomicFile& out, const std::string& target);

// atomic_open without a stream: `out.file` stays nullptr and each
// atomic_write goes to the file at once, in one write(2) where it can, so
// that callers writing large blocks pay no copy and no buffering.
bool atomic_open_unbuffered(AtomicFile& out, const std::string& target);

// Writes `size` bytes to the stream (or the descriptor); false, with
// `f.error` set, when they could not all be written.
bool atomic_write(AtomicFile& f, const char* data, size_t size);

// Flushes and closes the stream and renames the temporary file over the
// target. False, with `f.error` set to the first failure of the writing or
// of these steps, when any failed: the temporary file is then removed and
// the target keeps its old contents.
bool atomic_commit(AtomicFile& f);

// Closes the stream and removes the temporary file; the target keeps its old
// contents (what was written to a target opened as it is stays written).
void atomic_discard(AtomicFile& f);

// Removes the spare file kept for reuse_replaced, if there is one.
void atomic_remove_spare(AtomicFile& f);

// Removes the temporary file of every AtomicFile still being written, and
// every spare (a few at most are tracked). Safe in a signal handler, for a
// program that must end at once.
void atomic_remove_unfinished();

// For a program that writes files this way: SIGINT, SIGTERM and SIGHUP
// (each one not ignored at the call) first remove the unfinished files, then
// end the program as they would have; SIGXFSZ is ignored, so that a write
// past the file size limit fails with EFBIG and is reported like a full disk.
void remove_unfinished_on_signals();

}  // namespace lectoran
