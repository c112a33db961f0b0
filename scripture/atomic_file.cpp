#include "scripture/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "scripture/diagnostics.h"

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

// Creates a fresh temporary file next to `path`; returns its descriptor, or -1.
int create_temporary(const std::string& path, std::string& name) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "." + base + ".tmp" + std::to_string(getpid()) + "-" +
               std::to_string(counter++);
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

// The names of the temporary files being written, for atomic_remove_unfinished.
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

void note_error(AtomicFile& f, int error) {
    if (f.error == 0) f.error = error_or_eio(error);
}

}  // namespace

AtomicFile::~AtomicFile() {
    atomic_discard(*this);
}

bool atomic_open(AtomicFile& out, const std::string& target) {
    out.target = target;
    out.temporary.clear();
    out.replaced.clear();
    out.error = 0;
    Destination d = destination_of(target);
    errno = 0;
    if (!d.replaceable) {
        out.file = std::fopen(target.c_str(), "w");
        if (out.file == nullptr) note_error(out, errno);
        return out.file != nullptr;
    }
    // Writing is refused where fopen "w" would refuse it.
    if (d.exists && access(d.path.c_str(), W_OK) != 0) {
        note_error(out, errno);
        return false;
    }
    int fd = create_temporary(d.path, out.temporary);
    if (fd < 0) {
        note_error(out, errno);
        out.temporary.clear();
        return false;
    }
    if (d.exists) keep_attributes(fd, d.old);
    out.file = fdopen(fd, "w");
    if (out.file == nullptr) {
        note_error(out, errno);
        close(fd);
        unlink(out.temporary.c_str());
        out.temporary.clear();
        return false;
    }
    out.replaced = d.path;
    track(out.temporary);
    return true;
}

bool atomic_write(AtomicFile& f, const char* data, size_t size) {
    if (f.file == nullptr) return false;
    errno = 0;
    if (std::fwrite(data, 1, size, f.file) == size) return true;
    note_error(f, errno);
    return false;
}

bool atomic_commit(AtomicFile& f) {
    if (f.file == nullptr) return f.error == 0;
    errno = 0;
    if (std::ferror(f.file) != 0) note_error(f, errno);
    errno = 0;
    if (std::fflush(f.file) != 0) note_error(f, errno);
    errno = 0;
    if (std::fclose(f.file) != 0) note_error(f, errno);
    f.file = nullptr;
    if (f.temporary.empty()) return f.error == 0;
    untrack(f.temporary);
    if (f.error == 0 && std::rename(f.temporary.c_str(), f.replaced.c_str()) != 0) note_error(f, errno);
    if (f.error != 0) unlink(f.temporary.c_str());
    f.temporary.clear();
    return f.error == 0;
}

void atomic_discard(AtomicFile& f) {
    if (f.file != nullptr) std::fclose(f.file);
    f.file = nullptr;
    if (!f.temporary.empty()) {
        untrack(f.temporary);
        unlink(f.temporary.c_str());
    }
    f.temporary.clear();
}

void atomic_remove_unfinished() {
    for (std::atomic<const char*>& slot : unfinished) {
        const char* name = slot.load();
        if (name != nullptr) unlink(name);
    }
}

}  // namespace lectoran
