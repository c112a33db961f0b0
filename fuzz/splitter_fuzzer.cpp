// Fuzz target: the splitter on an arbitrary source.
//
// Input: a byte choosing the edition (King James or another, bit 0), whether
// the source is repeated, between filler lines, past the reader's 64 KiB
// block (bit 1) and whether it is split first with other text, so that its
// books replace older ones (bit 2); then the source file, written as KJV.GBF
// or WEB.GBF into an empty working folder. The directory command is carried
// out by the harness without a shell (see fuzz_support.h). Checked against
// the rules: the heading, one "making >" line per piece that holds a book
// marker, and book files that together hold the source from the first
// marker piece on, each starting with its marker piece, unchanged; nothing
// else is left in the book folder.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/splitter.h"
#include "scripture/translation.h"

using namespace lectoran;
using namespace lectoran::fuzzing;

namespace {

const std::string& work_folder() {
    static const std::string folder = [] {
        std::string work = temp_folder() + "/split";
        make_folders(work);
        if (::chdir(work.c_str()) != 0) fail("cannot enter the working folder");
        discard_error_messages();
        neutralise_commands = true;
        return work;
    }();
    return folder;
}

bool model_has_marker(std::string_view piece) {
    if (piece.size() <= 3) return false;
    for (size_t i = 0; i + 3 < piece.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < 3; ++k) {
            char c = piece[i + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != "<SB"[k]) same = false;
        }
        if (same) return true;
    }
    return false;
}

// The book files the rules give: book n holds the n-th marker piece and the
// pieces up to the next one.
std::vector<std::string> model_books(std::string_view source) {
    std::vector<std::string> books;
    size_t at = 0;
    while (at < source.size()) {
        size_t length = source.size() - at < max_piece ? source.size() - at : max_piece;
        size_t newline = source.substr(at, length).find('\n');
        if (newline != std::string_view::npos) length = newline + 1;
        std::string_view piece = source.substr(at, length);
        at += length;
        if (model_has_marker(piece)) books.emplace_back();
        if (!books.empty()) books.back().append(piece);
    }
    return books;
}

// The number of names in `folder` besides "." and "..", or -1 when it
// cannot be read.
long names_in(const char* folder) {
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) return -1;
    long names = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") ++names;
    }
    ::closedir(dir);
    return names;
}

// Splits `source` and checks stdout, the status and the book files.
void split_and_check(bool kjv, std::string_view source) {
    write_whole_file(kjv ? "KJV.GBF" : "WEB.GBF", source);

    FILE* real_stdout = stdout;
    char* screen = nullptr;
    size_t screen_size = 0;
    FILE* shown = open_memstream(&screen, &screen_size);
    if (shown == nullptr) fail("open_memstream");
    stdout = shown;
    int status =
        split_source(kjv ? Translation::Kjv : Translation::Web, [](const FileStatus&) {}).status;
    stdout = real_stdout;
    std::fclose(shown);
    std::string got(screen, screen_size);
    std::free(screen);

    std::vector<std::string> books = model_books(source);
    std::string want = kjv ? "breaking up King James Bible into Directory\n"
                           : "breaking up World English Bible into Directory\n";
    char name[64];
    for (size_t n = 1; n <= books.size(); ++n) {
        std::snprintf(name, sizeof name, kjv ? "kjv.dir/%zu.kjv" : "web.dir/%zu.web", n);
        want += "making >" + std::string(name) + "\n";
    }
    check_equal(got, want, "splitter output");
    // A source with no book is a failure (said on stderr); any other split
    // in a clean folder succeeds.
    if (status != (books.empty() ? 1 : 0)) fail("splitter status");
    for (size_t n = 1; n <= books.size(); ++n) {
        std::snprintf(name, sizeof name, kjv ? "kjv.dir/%zu.kjv" : "web.dir/%zu.web", n);
        check_equal(read_whole_file(name), books[n - 1], "book file");
    }
    std::snprintf(name, sizeof name, kjv ? "kjv.dir/%zu.kjv" : "web.dir/%zu.web", books.size() + 1);
    if (::access(name, F_OK) == 0) fail("a book file beyond the last marker");
    long left = names_in(kjv ? "kjv.dir" : "web.dir");
    if (left >= 0 && static_cast<size_t>(left) != books.size())
        fail("other files in the book folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& work = work_folder();
    if (size < 1) return 0;
    const bool kjv = data[0] & 1;
    std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 2) != 0 && !source.empty() && model_books(source).size() <= 64) {
        // Eight times, past several blocks of the reader, between lines
        // without markers (some longer than a piece) of shifting lengths.
        std::string repeated;
        for (size_t copy = 0; copy < 8; ++copy) {
            repeated += source;
            for (size_t filler = 0; filler < 20 * 1024;) {
                size_t length = (copy * 997 + filler * 7 + source.size()) % 4500;
                repeated += std::string(length, 'x') + "\n";
                filler += length + 1;
            }
        }
        source = std::move(repeated);
    }
    if ((data[0] & 4) != 0) {
        // First the same books with other text ('a' and 'e' swapped, which
        // moves no piece and no marker), then the source over them.
        std::string other = source;
        for (char& c : other)
            c = c == 'a' ? 'e' : c == 'e' ? 'a' : c;
        split_and_check(kjv, other);
    }
    split_and_check(kjv, source);
    empty_folder(work);
    return 0;
}
