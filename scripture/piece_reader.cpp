#include "scripture/piece_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lectoran {

namespace {

constexpr size_t block_size = 64 * 1024;
constexpr size_t buffer_size = block_size + max_piece;

// Reads until at least max_piece bytes are buffered or the file ends.
void fill(PieceReader& r) {
    if (r.begin > 0) {
        std::memmove(r.buffer.get(), r.buffer.get() + r.begin, r.end - r.begin);
        r.end -= r.begin;
        r.begin = 0;
    }
    while (!r.at_eof && r.end < max_piece) {
        ssize_t got = ::read(r.fd, r.buffer.get() + r.end, buffer_size - r.end);
        if (got > 0) {
            r.end += static_cast<size_t>(got);
        } else if (got == 0) {
            r.at_eof = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A FIFO whose writer has not written: treat as the end.
            r.at_eof = true;
        } else {
            r.read_errno = errno;
            r.at_eof = true;
        }
    }
}

}  // namespace

void attach_pieces(PieceReader& reader, int fd) {
    reader.fd = fd;
    if (!reader.buffer) reader.buffer.reset(new char[buffer_size]);
    reader.begin = reader.end = 0;
    reader.at_eof = false;
    reader.read_errno = 0;
}

bool open_pieces(PieceReader& reader, const char* path) {
    // O_NONBLOCK keeps a FIFO with no writer from hanging the open.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        // A directory cannot be read; a device may never end (/dev/zero) or
        // wait on a terminal.
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    // Reads block as usual; a FIFO that has no writer reads as empty.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    attach_pieces(reader, fd);
    return true;
}

bool next_piece(PieceReader& r, std::string_view& piece) {
    if (r.end - r.begin < max_piece && !r.at_eof) fill(r);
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

PieceReader::~PieceReader() {
    close_pieces(*this);
}

void close_pieces(PieceReader& reader) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
}

}  // namespace lectoran
