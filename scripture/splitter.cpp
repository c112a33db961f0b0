#include "scripture/splitter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "scripture/ascii.h"
#include "scripture/atomic_file.h"
#include "scripture/book_files.h"
#include "scripture/file_status.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// Prints the heading of a split that makes the book files of `made`:
// "breaking up World English Bible into Directory".
void print_heading(Translation made) {
    std::printf("breaking up %s into Directory\n", profile_of(made).name);
}

// The book file being written, under a temporary name until it is complete
// (an old book file of the name stays until then). After a failure (reported
// once) the book's remaining pieces are dropped until the next marker.
struct BookFile {
    AtomicFile out;
    std::string name;
    bool failed = false;              // this book lost pieces
    bool any_lost = false;            // some book of the split lost pieces
    SplitFailureSink tell = nullptr;  // told what failed
};

void fail_book(BookFile& book, const char* what, int error) {
    book.tell(file_failure(what, book.name, error_or_eio(error)));
    book.failed = true;
    book.any_lost = true;
    atomic_discard(book.out);
}

// Names book file `number` and prints its "making" line.
void name_book(BookFile& book, Translation made, int number) {
    book.name = relative_book_path(made, number);
    std::printf("making >%s\n", book.name.c_str());
}

// Starts writing the named book file.
void start_book(BookFile& book) {
    book.failed = false;
    if (!atomic_open_unbuffered(book.out, book.name)) fail_book(book, "create", book.out.error);
}

// Pieces not yet written to the book file: they lie one after another in the
// piece reader's buffer, so a run of them is written in one go, straight from
// there, before the reader moves its buffer.
struct PendingBytes {
    const char* start = nullptr;
    size_t size = 0;
};

// Writes the pending bytes to the open book file, if there is one.
void write_pending(BookFile& book, PendingBytes& pending) {
    if (pending.size != 0 && book.out.fd >= 0 &&
        !atomic_write(book.out, pending.start, pending.size)) {
        fail_book(book, "write", book.out.error);
    }
    pending = PendingBytes{};
}

// Adds `piece` to the bytes for the open book file.
void add_piece(BookFile& book, PendingBytes& pending, std::string_view piece) {
    if (book.out.fd < 0) return;
    if (pending.size != 0 && pending.start + pending.size != piece.data()) {
        write_pending(book, pending);
        if (book.out.fd < 0) return;
    }
    if (pending.size == 0) pending.start = piece.data();
    pending.size += piece.size();
}

// Writes what is pending, closes the open book file and puts it in place,
// reporting what could not be written.
void finish_book(BookFile& book, PendingBytes& pending) {
    write_pending(book, pending);
    if (book.out.fd < 0) return;
    if (!atomic_commit(book.out)) fail_book(book, "write", book.out.error);
}

// The next book marker in the piece reader's buffer, searched for once over
// all that is buffered rather than piece by piece.
struct MarkerSearch {
    const char* at = nullptr;    // the first marker at or after `from`, or nullptr
    const char* from = nullptr;  // where the search began; nullptr to search again
};

// Makes `search` say where the first marker at or after `start` is, among
// the buffered bytes from `start` to `end`. A marker it finds ends before
// the buffered bytes do, so no piece, which lies within them, holds a marker
// that this misses.
void search_from(MarkerSearch& search, const char* start, const char* end) {
    if (search.from != nullptr && (search.at == nullptr || search.at >= start)) return;
    int found = find_marker(std::string_view(start, static_cast<size_t>(end - start)), "<SB");
    search.at = found >= 0 ? start + found : nullptr;
    search.from = start;
}

// Whether `piece`, the last one `reader` returned, holds a book marker, as
// find_marker says of it.
bool holds_marker(MarkerSearch& search, const PieceReader& reader, std::string_view piece) {
    const char* end = piece.data() + piece.size();
    search_from(search, piece.data(), end + buffered_unread_bytes(reader).size());
    if (search.at == nullptr || search.at >= end) return false;
    return find_marker(piece, "<SB") >= 0;
}

// Takes as read, and adds to the open book, the buffered pieces that come
// before the next marker (or before the last buffered piece), none of which
// holds a marker: they need not be cut one by one.
void skip_pieces_without_marker(BookFile& book, PendingBytes& pending, MarkerSearch& search,
                                PieceReader& reader) {
    std::string_view unread = buffered_unread_bytes(reader);
    if (unread.empty()) return;
    search_from(search, unread.data(), unread.data() + unread.size());
    size_t holding =
        search.at != nullptr ? static_cast<size_t>(search.at - unread.data()) : unread.size() - 1;
    size_t skipped = pieces_before(reader, holding);
    if (skipped == 0) return;
    add_piece(book, pending, unread.substr(0, skipped));
    skip_bytes(reader, skipped);
}

// Makes the folder the book files go into, as "mkdir" would; one that exists
// already is fine. Any other failure is noted once; the book files that
// then cannot be created are noted one by one.
void make_book_folder(const char* folder, SplitFailureSink tell) {
    if (::mkdir(folder, 0777) != 0 && errno != EEXIST) tell(file_failure("make", folder, errno));
}

}  // namespace

int find_marker(std::string_view piece, std::string_view marker) {
    if (piece.size() <= marker.size()) return -1;
    if (marker.empty()) return 0;
    const char* start = piece.data();
    const char* stop = start + (piece.size() - marker.size());  // first position not tried
    const unsigned char first = static_cast<unsigned char>(marker[0]);
    if (ascii_lower(first) == first && !(first >= 'a' && first <= 'z')) {
        // The first character has no case: let memchr find the candidates.
        const char* at = start;
        while (at < stop) {
            at = static_cast<const char*>(std::memchr(at, first, static_cast<size_t>(stop - at)));
            if (at == nullptr) return -1;
            if (equal_nocase_n(at + 1, marker.data() + 1, marker.size() - 1)) {
                return static_cast<int>(at - start);
            }
            ++at;
        }
        return -1;
    }
    for (const char* at = start; at < stop; ++at) {
        if (equal_nocase_n(at, marker.data(), marker.size())) return static_cast<int>(at - start);
    }
    return -1;
}

SplitResult split_source(Translation current, SplitFailureSink tell) {
    const Translation made = split_translation(current);
    const char* source = single_source_name(current);
    SplitResult result;
    result.source = source;
    print_heading(made);

    PieceReader reader;
    if (!open_pieces(reader, source)) {
        tell(file_failure("open", source, errno));
        result.status = 1;
        return result;
    }
    make_book_folder(profile_of(made).book_folder, tell);

    int book_number = 0;
    bool read_any = false;
    BookFile book;
    // The books replace one another's old files: no file is made or removed
    // per book.
    book.out.reuse_replaced = true;
    book.tell = tell;
    PendingBytes pending;
    MarkerSearch search;
    std::string_view piece;
    for (;;) {
        skip_pieces_without_marker(book, pending, search, reader);
        if (next_piece_moves_buffer(reader)) {
            write_pending(book, pending);
            search = MarkerSearch{};
        }
        if (!next_piece(reader, piece)) break;
        read_any = true;
        if (holds_marker(search, reader, piece)) {
            finish_book(book, pending);
            ++book_number;
            name_book(book, made, book_number);
            start_book(book);
        }
        add_piece(book, pending, piece);
    }
    finish_book(book, pending);
    atomic_remove_spare(book.out);
    bool all_written = !book.any_lost;
    if (reader.read_errno != 0) {
        tell(file_failure("read", source, reader.read_errno));
        all_written = false;
    } else if (book_number == 0) {
        // A source that made nothing is no source of books; the folder may
        // have older ones, which stay.
        result.no_book = read_any ? "it holds no book marker (<SB)" : "it is empty";
        all_written = false;
    }
    close_pieces(reader);
    result.status = all_written ? 0 : 1;
    return result;
}

}  // namespace lectoran
