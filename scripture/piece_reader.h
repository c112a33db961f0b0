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

// The bytes a reader asks for in one read unless told otherwise.
inline constexpr size_t default_read_block = 64 * 1024;

// What a passage's reader asks for: a request reads its book once, and a
// block's fresh pages cost more than the further reads of a smaller one (a
// verse, a chapter and a whole book run faster with 16 KiB, at 11 fewer page
// faults). A search, which scans whole blocks, keeps the default.
inline constexpr size_t passage_read_block = 16 * 1024;

// What identifies one version of a regular file: a file that is rewritten,
// replaced or touched gets a different stamp.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modified_ns = 0;  // modification time
    long long changed_ns = 0;   // status change time
    bool operator==(const FileStamp&) const = default;
};

// True when any later change of the file is sure to give it another stamp
// than `stamp`, taken at `now_ns` (the real-time clock): its modification
// lies at least 2 s back (a time can be set back to anything, and the
// coarsest file systems keep it in 2 s steps), and its status change, which
// cannot be set back, at least one step of the file system's clock: 20 ms
// where the times have fractions of a second, 2 s where they are whole
// seconds (ext2 and ext3, ext4 with 128-byte inodes), since a change in the
// same second would then keep the stamp.
bool stamp_settled(const FileStamp& stamp, long long now_ns);

// An open file being cut into pieces; the descriptor is closed by
// close_pieces or, at the latest, when the reader goes.
struct PieceReader {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    size_t begin = 0;  // first unread byte in buffer
    size_t end = 0;    // one past the last byte read into buffer
    bool at_eof = false;
    int read_errno = 0;    // errno of a failed read; reading stops there
    long long base = 0;    // file offset of buffer[0]
    long long left = -1;   // bytes still to read before the stop, or -1 for no stop
    bool regular = false;  // the file is a regular file, described by `stamp`
    FileStamp stamp;
    // How much one read asks for; set before the reader is opened (a smaller
    // block touches fewer pages of memory, a larger one makes fewer reads).
    size_t block = default_read_block;
    size_t capacity = 0;  // of `buffer`: block + max_piece

    PieceReader() = default;
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    ~PieceReader();
};

// Opens `path` for reading; returns false with errno set when it cannot.
// Directories are refused (EISDIR), and so are devices (ENODEV), which may
// never end; a FIFO without a writer never blocks, and one whose writer
// has written nothing more is waited for until it does, closes it, or an
// interrupt is requested (which ends the reading as the end of the file does).
bool open_pieces(PieceReader& reader, const char* path);

// Starts reading from an already open descriptor, which the reader then owns.
void attach_pieces(PieceReader& reader, int fd);

// The next piece, valid until the next call; false at the end or on a read
// error (see read_errno).
bool next_piece(PieceReader& reader, std::string_view& piece);

// The bytes not yet cut into pieces, after reading more when fewer than
// max_piece are buffered, as next_piece does; valid until the next call.
// Empty at the end or on a read error (see read_errno).
std::string_view unread_bytes(PieceReader& reader);

// Takes the first `length` unread bytes as read. They must end where a piece
// that next_piece would cut ends: after whole lines no longer than max_piece,
// or where pieces_before says.
inline void skip_bytes(PieceReader& reader, size_t length) {
    reader.begin += length;
}

// How many of the buffered unread bytes come before the piece that
// next_piece would cut around unread byte `at` (which must be buffered):
// whole lines, then whole max_piece-character pieces of the line holding it.
size_t pieces_before(const PieceReader& reader, size_t at);

// Whether the next call to next_piece (or unread_bytes) may move or overwrite
// the buffer, and with it the pieces returned so far (which stay valid, one
// after another, as long as it does not).
inline bool next_piece_moves_buffer(const PieceReader& reader) {
    return reader.end - reader.begin < max_piece && !reader.at_eof;
}

// The unread bytes already in the buffer (unread_bytes without reading
// more); they follow the last piece returned and stay valid as long as that
// piece does.
inline std::string_view buffered_unread_bytes(const PieceReader& reader) {
    return std::string_view(reader.buffer.get() + reader.begin, reader.end - reader.begin);
}

// The file offset at which `piece`, the last one returned, begins.
inline long long piece_offset(const PieceReader& reader, std::string_view piece) {
    return reader.base + (piece.data() - reader.buffer.get());
}

// Lets go of the reader's buffer, which another reader of the same block
// may take (by moving it into its `buffer` before it is opened); the reader
// reads again only after seek_pieces, which gives it a buffer anew.
std::unique_ptr<char[]> release_block(PieceReader& reader);

// Goes on reading from file offset `from` and ends the pieces at offset
// `to` (or at the end of the file when `to` is below 0), as if the file
// began and ended there; for a regular file, whose
// pieces are then cut as a reading from the start cuts them as long as
// `from` is where one of those begins. Returns false with errno set when the
// file cannot seek.
bool seek_pieces(PieceReader& reader, long long from, long long to);

// Reads on from the end of the last piece and tells whether `text` (a few
// characters) occurs in the rest of the file; what it read is used up (all
// of the rest when `text` is not there). A read error stops it (see
// read_errno); so does an interrupt request, after a block, answering true.
bool rest_holds(PieceReader& reader, std::string_view text);

// Closes the descriptor.
void close_pieces(PieceReader& reader);

}  // namespace lectoran
