#include "scripture/splitter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripture/ascii.h"
#include "scripture/diagnostics.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

struct SplitPlan {
    const char* heading;
    const char* source;
    const char* directory_command;
    const char* book_file_format;
};

const SplitPlan kjv_plan = {"breaking up King James Bible into Directory\n", "KJV.GBF",
                            "mkdir kjv.dir", "kjv.dir/%d.kjv"};
const SplitPlan web_plan = {"breaking up World English Bible into Directory\n", "WEB.GBF",
                            "mkdir web.dir", "web.dir/%d.web"};

// One book file being written. A file that failed to open or write is
// reported once and then ignored until the next marker.
struct BookFile {
    FILE* file = nullptr;
    std::string name;
    bool failed = false;
};

void report_book_error(BookFile& book, int error) {
    if (!book.failed) report_error("cannot write %s: %s", book.name.c_str(), std::strerror(error));
    book.failed = true;
}

// Closes the open book file; false when anything written to it was lost.
bool close_book(BookFile& book) {
    if (book.file == nullptr) return !book.failed;
    errno = 0;
    bool ok = !std::ferror(book.file);
    int error = errno;
    if (std::fclose(book.file) != 0) {
        ok = false;
        error = errno;
    }
    book.file = nullptr;
    if (!ok) report_book_error(book, error ? error : EIO);
    return !book.failed;
}

}  // namespace

int find_marker(std::string_view piece, std::string_view marker) {
    if (piece.size() <= marker.size()) return -1;
    const size_t last = piece.size() - marker.size();
    for (size_t i = 0; i < last; ++i) {
        if (equal_nocase_n(piece.data() + i, marker.data(), marker.size())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int split_source() {
    const SplitPlan& plan = current_translation() == Translation::Kjv ? kjv_plan : web_plan;
    std::fputs(plan.heading, stdout);

    PieceReader reader;
    if (!open_pieces(reader, plan.source)) {
        report_error("cannot open %s: %s", plan.source, std::strerror(errno));
        return 1;
    }
    std::fflush(stdout);
    int ignored = std::system(plan.directory_command);
    (void)ignored;

    bool all_written = true;
    int book_number = 0;
    BookFile book;
    char name[64];
    std::string_view piece;
    while (next_piece(reader, piece)) {
        if (find_marker(piece, "<SB") >= 0) {
            ++book_number;
            if (!close_book(book)) all_written = false;
            std::snprintf(name, sizeof name, plan.book_file_format, book_number);
            std::printf("making >%s\n", name);
            book.name = name;
            book.failed = false;
            book.file = std::fopen(name, "w");
            if (book.file == nullptr) report_book_error(book, errno);
        }
        if (book.file != nullptr && std::fwrite(piece.data(), 1, piece.size(), book.file) != piece.size()) {
            report_book_error(book, errno);
            std::fclose(book.file);
            book.file = nullptr;
        }
    }
    if (!close_book(book)) all_written = false;
    if (reader.read_errno != 0) {
        report_error("cannot read %s: %s", plan.source, std::strerror(reader.read_errno));
        all_written = false;
    }
    close_pieces(reader);
    return all_written ? 0 : 1;
}

}  // namespace lectoran
