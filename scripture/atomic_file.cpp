#include "scripture/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "scripture/file_status.h"

namespace lectoran {

namespace {

// Which file a write to `target` changes: `target` itself, or the regular file
// a symbolic link points to. `replaceable` is false for a target that exists
// and is no regular file; `old` is set when a regular file is there.
struct Destination {
    std::string path;
    bool replaceable = true;
    bool exists = false;
    struct stat old = {};
};

Destination destination_of(const std::string& target) {
    Destination d;
    d.path = target;
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return d;  // a new file (or a path that fails on create)
    if (S_ISLNK(st.st_mode)) {
        char* resolved = realpath(target.c_str(), nullptr);
        if (resolved == nullptr || stat(resolved, &st) != 0) {
            // A dangling link: fopen "w" would create the file it names.
            std::free(resolved);
            d.replaceable = false;
            return d;
        }
        d.path = resolved;
        std::free(resolved);
    }
    d.replaceable = S_ISREG(st.st_mode);
    d.exists = d.replaceable;
    d.old = st;
    return d;
}

// The folder part of `path`, with its slash ("" for a bare name).
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Creates a fresh temporary file next to `path`; returns its descriptor, or -1.
// Its name holds the process id and the number of the attempt: a name that
// is taken (by another file of this process for the same path, or one left
// by an earlier process of the same id) is passed over.
int create_temporary(const std::string& path, std::string& name) {
    std::string folder = folder_of(path);
    std::string base = path.substr(folder.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name =
            folder + "." + base + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file the mode (and, where allowed, the owner) of the old one.
void keep_attributes(int fd, const struct stat& old) {
    if (fchmod(fd, old.st_mode & 07777) != 0) return;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        int ignored = fchown(fd, old.st_uid, old.st_gid);  // not allowed for most users
        (void)ignored;
    }
}

FileAttributes attributes_of(const struct stat& st) {
    return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
            static_cast<unsigned>(st.st_gid)};
}

FileIdentity identity_of(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            attributes_of(st)};
}

// Whether a new file of this process, given `old`'s mode and owner by
// keep_attributes, surely ends with exactly these attributes: it does for
// the superuser, and for files of the process's own user and group.
bool attributes_reachable(const FileAttributes& old) {
    static const unsigned uid = geteuid();
    static const unsigned gid = getegid();
    return uid == 0 || (old.uid == uid && old.gid == gid);
}

// The names of the temporary and spare files that exist, for
// atomic_remove_unfinished.
constexpr int tracked_count = 8;
std::atomic<const char*> unfinished[tracked_count];

void track(const std::string& temporary) {
    for (std::atomic<const char*>& slot : unfinished) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, temporary.c_str())) return;
    }
}

void untrack(const std::string& temporary) {
    for (std::atomic<const char*>& slot : unfinished) {
        const char* mine = temporary.c_str();
        if (slot.compare_exchange_strong(mine, nullptr)) return;
    }
}

// While the tracked names change, an ending signal waits: its handler only
// notes it, and the change, once made, removes the unfinished files and
// raises the signal again.
volatile std::sig_atomic_t changing_names = 0;
volatile std::sig_atomic_t waiting_signal = 0;

struct NameChange {
    NameChange() {
        changing_names = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~NameChange() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        changing_names = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        int signal = waiting_signal;
        if (signal == 0) return;
        atomic_remove_unfinished();
        raise(signal);
    }
    NameChange(const NameChange&) = delete;
    NameChange& operator=(const NameChange&) = delete;
};

void note_error(AtomicFile& f, int error) {
    if (f.error == 0) f.error = error_or_eio(error);
}

// Whether a process other than this one has the file of `fd` open (or
// mapped): a write lease is granted only on a file nobody else holds. When
// leases cannot be had (another file system, another owner), the answer is
// yes, so that the file is not reused.
bool held_elsewhere(int fd) {
    // A lease broken meanwhile is said by SIGURG, which ends nothing, not by
    // SIGIO, which would end the program.
    if (fcntl(fd, F_SETSIG, SIGURG) != 0) return true;
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return true;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return false;
}

// Opens the spare, emptied, for writing the contents for `d`, when it fits:
// same folder, the old target's attributes (which the new contents keep),
// and no reader has it open (a reader's book stays whole). The spare then
// becomes the temporary file. A spare that does not fit is removed: the name
// is this process's own, and whatever file the swap of names left there (the
// book of another split that replaced the old one meanwhile) is not wanted.
// A spare that got another name meanwhile is never emptied.
int open_spare(AtomicFile& out, const Destination& d) {
    if (out.spare.empty()) return -1;
    if (!d.exists || !(out.spare_identity.attributes == attributes_of(d.old)) ||
        folder_of(out.spare) != folder_of(d.path)) {
        atomic_remove_spare(out);
        return -1;
    }
    // O_NONBLOCK: what is there may be a FIFO (for a regular file it changes nothing).
    int fd = open(out.spare.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        if (fd < 0 && errno == ENOENT) {
            untrack(out.spare);
            out.spare.clear();
        } else {
            atomic_remove_spare(out);
        }
        return -1;
    }
    if (static_cast<unsigned long long>(st.st_dev) != out.spare_identity.device ||
        static_cast<unsigned long long>(st.st_ino) != out.spare_identity.inode ||
        st.st_nlink != 1 || held_elsewhere(fd) || ftruncate(fd, 0) != 0) {
        close(fd);
        atomic_remove_spare(out);
        return -1;
    }
    untrack(out.spare);
    out.temporary = std::move(out.spare);
    out.spare.clear();
    track(out.temporary);
    return fd;
}

// Closes the descriptor that was opened, noting a failure of the close.
void close_descriptor(AtomicFile& f) {
    if (f.fd < 0) return;
    errno = 0;
    if (close(f.fd) != 0) note_error(f, errno);
    f.fd = -1;
}

bool open_file(AtomicFile& out, const std::string& target, bool with_stream) {
    out.target = target;
    out.temporary.clear();
    out.replaced.clear();
    out.error = 0;
    out.exchange = false;
    Destination d = destination_of(target);
    errno = 0;
    if (!d.replaceable) {
        // As fopen "w" opens it.
        out.fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out.fd < 0) {
            note_error(out, errno);
            return false;
        }
    } else {
        // Writing is refused where fopen "w" would refuse it.
        if (d.exists && access(d.path.c_str(), W_OK) != 0) {
            note_error(out, errno);
            return false;
        }
        NameChange change;  // until the file being written is tracked
        out.fd = open_spare(out, d);
        if (out.fd < 0) {
            out.fd = create_temporary(d.path, out.temporary);
            if (out.fd < 0) {
                note_error(out, errno);
                out.temporary.clear();
                return false;
            }
            if (d.exists) keep_attributes(out.fd, d.old);
            track(out.temporary);
        }
        out.replaced = d.path;
        if (d.exists) {
            out.old = identity_of(d.old);
            // A file with other names could not be reused as the spare.
            out.exchange = out.reuse_replaced && !out.cannot_exchange && d.old.st_nlink == 1 &&
                           attributes_reachable(out.old.attributes);
        }
    }
    if (!with_stream) return true;
    out.file = fdopen(out.fd, "w");
    if (out.file == nullptr) {
        note_error(out, errno);
        atomic_discard(out);
        return false;
    }
    return true;
}

// Puts the written temporary file in place: swaps names with the old target
// when allowed (the old file is then the spare), else renames over it.
void put_in_place(AtomicFile& f) {
    if (f.exchange) {
        if (renameat2(AT_FDCWD, f.temporary.c_str(), AT_FDCWD, f.replaced.c_str(),
                      RENAME_EXCHANGE) == 0) {
            NameChange change;
            untrack(f.temporary);
            f.spare = std::move(f.temporary);
            f.temporary.clear();
            f.spare_identity = f.old;
            track(f.spare);
            return;
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) f.cannot_exchange = true;
        // Anything else (the target gone meanwhile, say): the rename says it.
    }
    if (std::rename(f.temporary.c_str(), f.replaced.c_str()) != 0) note_error(f, errno);
}

}  // namespace

AtomicFile::~AtomicFile() {
    atomic_discard(*this);
    atomic_remove_spare(*this);
}

bool atomic_open(AtomicFile& out, const std::string& target) {
    return open_file(out, target, true);
}

bool atomic_open_unbuffered(AtomicFile& out, const std::string& target) {
    return open_file(out, target, false);
}

bool atomic_write(AtomicFile& f, const char* data, size_t size) {
    if (f.file != nullptr) {
        errno = 0;
        if (std::fwrite(data, 1, size, f.file) == size) return true;
        note_error(f, errno);
        return false;
    }
    if (f.fd < 0) return false;
    while (size > 0) {
        ssize_t wrote = write(f.fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            note_error(f, errno);
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

bool atomic_commit(AtomicFile& f) {
    if (f.fd < 0) return f.error == 0;
    if (f.file != nullptr) {
        errno = 0;
        if (std::ferror(f.file) != 0) note_error(f, errno);
        errno = 0;
        if (std::fflush(f.file) != 0) note_error(f, errno);
    }
    if (f.exchange && f.error == 0) {
        // Writing out starts before the new contents take the name, as a
        // rename over an old file starts it on file systems that care.
        sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (f.file != nullptr) {
        errno = 0;
        if (std::fclose(f.file) != 0) note_error(f, errno);
        f.file = nullptr;
        f.fd = -1;
    } else {
        close_descriptor(f);
    }
    if (f.temporary.empty()) return f.error == 0;
    if (f.error == 0) put_in_place(f);
    if (!f.temporary.empty()) {
        // Removed before it is forgotten: a signal between the two finds it gone.
        if (f.error != 0) unlink(f.temporary.c_str());
        untrack(f.temporary);
    }
    f.temporary.clear();
    return f.error == 0;
}

void atomic_discard(AtomicFile& f) {
    if (f.file != nullptr) {
        std::fclose(f.file);
    } else if (f.fd >= 0) {
        close(f.fd);
    }
    f.file = nullptr;
    f.fd = -1;
    if (!f.temporary.empty()) {
        unlink(f.temporary.c_str());
        untrack(f.temporary);
    }
    f.temporary.clear();
}

void atomic_remove_spare(AtomicFile& f) {
    if (f.spare.empty()) return;
    unlink(f.spare.c_str());
    untrack(f.spare);
    f.spare.clear();
}

void atomic_remove_unfinished() {
    for (std::atomic<const char*>& slot : unfinished) {
        const char* name = slot.load();
        if (name != nullptr) unlink(name);
    }
}

namespace {

void on_ending_signal(int signal) {
    if (changing_names != 0) {
        waiting_signal = signal;  // acted on when the change is made
        return;
    }
    atomic_remove_unfinished();
    // SA_RESETHAND put the default action back: raised again, the signal
    // ends the program as soon as this handler returns.
    raise(signal);
}

}  // namespace

void remove_unfinished_on_signals() {
    const int ending[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : ending)
        sigaddset(&action.sa_mask, signal);
    for (int signal : ending) {
        struct sigaction old;
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace lectoran
