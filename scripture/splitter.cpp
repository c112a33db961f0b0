#include "scripture/splitter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "scripture/ascii.h"
#include "scripture/atomic_file.h"
#include "scripture/book_files.h"
#include "scripture/diagnostics.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The heading the split prints for the translation whose files it makes.
const char* heading_of(Translation made) {
    return made == Translation::Kjv ? "breaking up King James Bible into Directory\n"
                                    : "breaking up World English Bible into Directory\n";
}

// Book files are written through one large buffer, reused from book to book
// (only one book file is open at a time).
constexpr size_t book_buffer_size = 256 * 1024;

// The book file being written, under a temporary name until it is complete
// (an old book file of the name stays until then). After a failure (reported
// once) the book's remaining pieces are dropped until the next marker.
struct BookFile {
    AtomicFile out;
    std::string name;
    bool failed = false;    // this book lost pieces
    bool any_lost = false;  // some book of the split lost pieces
};

void fail_book(BookFile& book, const char* what, int error) {
    report_error("cannot %s %s: %s", what, book.name.c_str(), std::strerror(error_or_eio(error)));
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
void start_book(BookFile& book, char* buffer) {
    book.failed = false;
    if (!atomic_open(book.out, book.name)) {
        fail_book(book, "create", book.out.error);
        return;
    }
    std::setvbuf(book.out.file, buffer, _IOFBF, book_buffer_size);
}

void write_piece(BookFile& book, std::string_view piece) {
    if (book.out.file == nullptr) return;
    if (!atomic_write(book.out, piece.data(), piece.size())) fail_book(book, "write", book.out.error);
}

// Flushes and closes the open book file and puts it in place, reporting what
// could not be written.
void finish_book(BookFile& book) {
    if (book.out.file == nullptr) return;
    if (!atomic_commit(book.out)) fail_book(book, "write", book.out.error);
}

// Makes the folder the book files go into, as "mkdir" would; one that exists
// already is fine. Any other failure is said once; the book files that then
// cannot be created are reported one by one.
void make_book_folder(const char* folder) {
    if (::mkdir(folder, 0777) != 0 && errno != EEXIST) {
        report_error("cannot make %s: %s", folder, std::strerror(errno));
    }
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

int split_source() {
    const Translation made = split_translation(current_translation());
    const char* source = single_source_name(current_translation());
    std::fputs(heading_of(made), stdout);

    PieceReader reader;
    if (!open_pieces(reader, source)) {
        int error = errno;
        report_error("cannot open %s: %s", source, std::strerror(error));
        return 1;
    }
    make_book_folder(profile_of(made).book_folder);

    std::unique_ptr<char[]> buffer(new char[book_buffer_size]);
    int book_number = 0;
    BookFile book;
    std::string_view piece;
    while (next_piece(reader, piece)) {
        if (find_marker(piece, "<SB") >= 0) {
            finish_book(book);
            ++book_number;
            name_book(book, made, book_number);
            start_book(book, buffer.get());
        }
        write_piece(book, piece);
    }
    finish_book(book);
    bool all_written = !book.any_lost;
    if (reader.read_errno != 0) {
        report_error("cannot read %s: %s", source, std::strerror(reader.read_errno));
        all_written = false;
    }
    close_pieces(reader);
    return all_written ? 0 : 1;
}

}  // namespace lectoran
