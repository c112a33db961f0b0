// Fuzz target: the passage printer on an arbitrary book file and request.
//
// Input: a byte of settings (translation, wrap column, whether the book is
// taken raw or folded into range, whether the file is repeated past the
// reader's 64 KiB block (two bits), whether a second request follows), a book byte, the
// chapter, verse and end verse as signed bytes, then the book file. The file
// is written where the book's path points inside a temporary texts folder
// (LECTORAN_TEXTS). The output must equal what the rules give: the "Looking
// for" line, then every piece (a line, or 1999 characters of a longer one)
// formatted and selected by the counters after it; the last request of a
// process (which may stop reading early) prints the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scripture/book_files.h"
#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"

using namespace lectoran;
using namespace lectoran::fuzzing;

namespace {

// The reading state the code under test reads with; each input starts it afresh.
ReadingState reading;

bool model_selected(const PassageRequest& r, int c, int v) {
    if (r.chapter == 0 && r.verse == 0) return true;
    if (r.chapter == c && r.verse == 0) return true;
    if (r.chapter == c && r.verse == v && r.end_verse == 0) return true;
    if (r.chapter == c && r.verse <= v && v <= r.end_verse) return true;
    return false;
}

// What print_passage must print for `file`, from the counters it starts with.
std::string model_passage(const PassageRequest& r, std::string_view file) {
    std::string out;
    if (!is_book(reading.edition, r.book)) return out;
    out = "Looking for " + std::string(book_name(reading.edition, r.book)) + " \n";
    size_t at = 0;
    while (at < file.size()) {
        size_t length = file.size() - at < max_piece ? file.size() - at : max_piece;
        size_t newline = file.substr(at, length).find('\n');
        if (newline != std::string_view::npos) length = newline + 1;
        std::string_view text = format_line(reading.display, file.substr(at, length),
                                            settle_wrap_column(reading), reading.cursor);
        at += length;
        if (model_selected(r, reading.cursor.chapter, reading.cursor.verse)) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "%d:%-6d", reading.cursor.chapter,
                          reading.cursor.verse);
            out += prefix;
            out.append(text);
        }
    }
    return out;
}

// What `print` prints for `r`; it must say that it printed a piece exactly
// when it printed more than the "Looking for" line.
std::string printed(const PassageRequest& r,
                    FileStatus (*print)(ReadingState&, FILE*, const PassageRequest&, bool*)) {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) fail("open_memstream");
    bool any = false;
    print(reading, out, r, &any);
    std::fclose(out);
    std::string text(buffer, length);
    std::free(buffer);
    const size_t heading = text.find('\n');
    if (any != (heading != std::string::npos && heading + 1 < text.size()))
        fail("whether a piece was printed is said wrongly");
    return text;
}

// Checks print_passage, and print_last_passage (which may stop early and
// leave other counters) from the same counters; leaves those of the first.
void check_request(const PassageRequest& r, std::string_view file) {
    VerseCursor before = reading.cursor;
    std::string got = printed(r, print_passage);
    VerseCursor after = reading.cursor;
    reading.cursor = before;
    std::string want = model_passage(r, file);
    check_equal(got, want, "passage output");
    if (after.chapter != reading.cursor.chapter || after.verse != reading.cursor.verse)
        fail("counters after the passage differ");
    reading.cursor = before;
    check_equal(printed(r, print_last_passage), want, "last passage output");
    reading.cursor = after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    edition_texts();
    if (size < 5) return 0;
    const uint8_t settings = data[0];
    const Translation editions[] = {Translation::Web, Translation::Kjv, Translation::Drv,
                                    Translation::Lat};
    reading.edition = editions[settings & 3];
    const int columns[] = {9999, 0, 1, 10};
    reading.wrap_column = columns[(settings >> 2) & 3];
    const bool raw_book = settings & 0x10;
    const bool repeat = (settings & 0xa0) == 0xa0;
    const bool second_request = settings & 0x40;

    const int count = profile_of(reading.edition).books.count;
    PassageRequest r;
    r.book = raw_book ? static_cast<int8_t>(data[1]) : 1 + data[1] % count;
    r.chapter = static_cast<int8_t>(data[2]);
    r.verse = static_cast<int8_t>(data[3]);
    r.end_verse = static_cast<int8_t>(data[4]);

    std::string file(reinterpret_cast<const char*>(data + 5), size - 5);
    if (repeat && !file.empty()) {
        // Past the 64 KiB block, so that pieces straddle the reader's refills.
        while (file.size() < 70000)
            file += file;
        file.resize(70000);
    }
    if (r.book >= 1 && r.book <= count)
        write_whole_file(book_path(reading.edition, r.book, texts_folder(reading.edition)), file);

    reading.cursor = {};
    check_request(r, file);
    if (second_request) {
        // The counters carry over; a file without a book-start tag goes on
        // from them.
        PassageRequest next = r;
        next.verse = r.end_verse;
        next.end_verse = r.verse;
        check_request(next, file);
    }
    return 0;
}
