// Reads a file in large blocks and cuts it into pieces: a line with its
// newline, or the first max_piece characters of a longer line.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace lectoran {

// The longest piece a file is cut into: a line with its newline, or the first
// this-many characters of a longer line.
inline constexpr size_t max_piece = 1999;

// An open file being cut into pieces; the descriptor is closed by
// close_pieces or, at the latest, when the reader goes.
struct PieceReader {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    size_t begin = 0;  // first unread byte in buffer
    size_t end = 0;    // one past the last byte read into buffer
    bool at_eof = false;
    int read_errno = 0;  // errno of a failed read; reading stops there

    PieceReader() = default;
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    ~PieceReader();
};

// Opens `path` for reading; returns false with errno set when it cannot.
// Directories are refused (EISDIR), and so are devices (ENODEV), which may
// never end; a FIFO without a writer never blocks.
bool open_pieces(PieceReader& reader, const char* path);

// Starts reading from an already open descriptor, which the reader then owns.
void attach_pieces(PieceReader& reader, int fd);

// The next piece, valid until the next call; false at the end or on a read
// error (see read_errno).
bool next_piece(PieceReader& reader, std::string_view& piece);

// Closes the descriptor.
void close_pieces(PieceReader& reader);

}  // namespace lectoran
