#include "scripture/piece_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scripture/interrupt.h"

namespace lectoran {

namespace {

// Waits until `fd` can be read; false with errno set when the wait fails,
// and with EINTR when an interrupt was requested before or during it.
// SIGINT is held back until the wait has begun, so one that comes between
// the look at the request and the wait still ends it.
bool wait_readable(int fd) {
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    int result = 0;
    for (;;) {
        if (interrupted()) {
            result = EINTR;
            break;
        }
        pollfd ready{fd, POLLIN, 0};
        if (::ppoll(&ready, 1, nullptr, &before) >= 0) break;
        if (errno != EINTR) {
            result = errno;
            break;
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = result;
    return result == 0;
}

// Reads until at least max_piece bytes are buffered or the file ends.
void fill(PieceReader& r) {
    if (r.begin > 0) {
        std::memmove(r.buffer.get(), r.buffer.get() + r.begin, r.end - r.begin);
        r.end -= r.begin;
        r.base += static_cast<long long>(r.begin);
        r.begin = 0;
    }
    while (!r.at_eof && r.end < max_piece) {
        size_t want = r.block + max_piece - r.end;
        if (r.left >= 0 && static_cast<unsigned long long>(r.left) < want)
            want = static_cast<size_t>(r.left);
        if (want == 0) {
            r.at_eof = true;
            break;
        }
        // A regular file is read where the buffer ends, wherever a seek put
        // it, with no seek of its own.
        ssize_t got = r.regular
                          ? ::pread(r.fd, r.buffer.get() + r.end, want,
                                    static_cast<off_t>(r.base + static_cast<long long>(r.end)))
                          : ::read(r.fd, r.buffer.get() + r.end, want);
        if (got > 0) {
            r.end += static_cast<size_t>(got);
            if (r.left >= 0) r.left -= got;
        } else if (got == 0) {
            r.at_eof = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A FIFO whose writer has not written yet: wait for it. The wait,
            // unlike a read, ends at any signal, so Ctrl-C ends the reading
            // there, as at the end of the file.
            if (!wait_readable(r.fd)) {
                if (errno != EINTR) r.read_errno = errno;
                r.at_eof = true;
            }
        } else {
            r.read_errno = errno;
            r.at_eof = true;
        }
    }
}

}  // namespace

bool stamp_settled(const FileStamp& stamp, long long now_ns) {
    constexpr long long second_ns = 1000000000LL;
    constexpr long long coarse_ns = 2 * second_ns;
    const long long change_step = stamp.changed_ns % second_ns == 0 ? coarse_ns : coarse_ns / 100;
    return stamp.modified_ns + coarse_ns < now_ns && stamp.changed_ns + change_step < now_ns;
}

void attach_pieces(PieceReader& reader, int fd) {
    // A reader opened again lets go of the file it held.
    if (reader.fd >= 0 && reader.fd != fd) ::close(reader.fd);
    reader.fd = fd;
    if (!reader.buffer || reader.capacity != reader.block + max_piece) {
        reader.capacity = reader.block + max_piece;
        reader.buffer.reset(new char[reader.capacity]);
    }
    reader.begin = reader.end = 0;
    reader.at_eof = false;
    reader.read_errno = 0;
    reader.base = 0;
    reader.left = -1;
    reader.regular = false;
}

std::unique_ptr<char[]> release_block(PieceReader& reader) {
    reader.begin = reader.end = 0;
    return std::move(reader.buffer);
}

bool seek_pieces(PieceReader& reader, long long from, long long to) {
    // What is not a regular file is read from where it stands: it must seek.
    if (!reader.regular && ::lseek(reader.fd, static_cast<off_t>(from), SEEK_SET) < 0) return false;
    if (!reader.buffer) {
        reader.capacity = reader.block + max_piece;
        reader.buffer.reset(new char[reader.capacity]);
    }
    reader.begin = reader.end = 0;
    reader.at_eof = false;
    reader.read_errno = 0;
    reader.base = from;
    reader.left = to < 0 ? -1 : to > from ? to - from : 0;
    return true;
}

bool open_pieces(PieceReader& reader, const char* path) {
    // O_NONBLOCK keeps a FIFO with no writer from hanging the open.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        // A directory cannot be read; a device may never end (/dev/zero) or
        // wait on a terminal.
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    attach_pieces(reader, fd);
    if (known && S_ISREG(st.st_mode)) {
        // O_NONBLOCK does not change how a regular file reads.
        reader.regular = true;
        reader.stamp.device = static_cast<unsigned long long>(st.st_dev);
        reader.stamp.inode = static_cast<unsigned long long>(st.st_ino);
        reader.stamp.size = static_cast<long long>(st.st_size);
        reader.stamp.modified_ns =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        reader.stamp.changed_ns =
            static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    }
    // A FIFO stays without blocking: with no writer it reads as empty, and a
    // writer that has not written yet is waited for in fill.
    return true;
}

std::string_view unread_bytes(PieceReader& r) {
    if (r.end - r.begin < max_piece && !r.at_eof) fill(r);
    return std::string_view(r.buffer.get() + r.begin, r.end - r.begin);
}

bool next_piece(PieceReader& r, std::string_view& piece) {
    if (next_piece_moves_buffer(r)) fill(r);
    size_t available = r.end - r.begin;
    if (available == 0) return false;
    size_t limit = available < max_piece ? available : max_piece;
    const char* start = r.buffer.get() + r.begin;
    const void* newline = std::memchr(start, '\n', limit);
    size_t length =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) + 1 : limit;
    piece = std::string_view(start, length);
    r.begin += length;
    return true;
}

bool rest_holds(PieceReader& r, std::string_view text) {
    if (text.empty()) return true;
    const size_t keep = text.size() - 1;  // a match may straddle two reads
    // Found by its last character: in a book file "B" is far rarer than the
    // "<" that every tag begins with.
    const char last = text.back();
    for (;;) {
        const size_t held = r.end - r.begin;
        const char* const end = r.buffer.get() + r.end;
        // The first place it can end.
        const char* at = r.buffer.get() + r.begin + (held < keep ? held : keep);
        while (at < end) {
            const void* found = std::memchr(at, last, static_cast<size_t>(end - at));
            if (found == nullptr) break;
            const char* const hit = static_cast<const char*>(found);
            if (std::memcmp(hit - keep, text.data(), keep) == 0) {
                r.begin = r.end;
                return true;
            }
            at = hit + 1;
        }
        if (r.at_eof) {
            r.begin = r.end;
            return false;
        }
        // A file of any length is read through: Ctrl-C stops it, with the
        // answer that keeps the caller reading (where it stops at its own check).
        if (interrupted()) return true;
        r.begin = r.end - (held < keep ? held : keep);
        fill(r);
    }
}

size_t pieces_before(const PieceReader& r, size_t at) {
    const char* start = r.buffer.get() + r.begin;
    const void* newline = at == 0 ? nullptr : ::memrchr(start, '\n', at);
    size_t line = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) + 1 : 0;
    return line + (at - line) / max_piece * max_piece;
}

PieceReader::~PieceReader() {
    close_pieces(*this);
}

void close_pieces(PieceReader& reader) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
}

}  // namespace lectoran
