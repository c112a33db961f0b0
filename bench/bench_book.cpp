/*
 * Supplies the one book that the benchmarks share, both as a file on disk and as pieces held in
 * memory. The first call to bench_book looks for an imported text and otherwise writes a generated
 * one, then reads the chosen file back through PieceReader, so either source is cut the same way.
 * Generating also changes the process environment, and leaves a folder name behind for the exit
 * handler to delete.
 */
#include "bench/bench_book.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scripture/book_files.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"

namespace lectoran::bench {

namespace {

// Empty until mkdtemp has succeeded, which is how the exit handler knows whether there is anything
// to remove. It is constructed before the handler is registered, so it is destroyed only after the
// handler has run.
std::string generated_folder;

void remove_generated_folder() {
    std::error_code ignored;
    if (!generated_folder.empty()) std::filesystem::remove_all(generated_folder, ignored);
}

// A book shaped like the imported Psalms (about 240 KB): 150 chapters, 2461
// verses, chapter 119 the longest with 176, about 90 characters of text per
// verse with the odd note and italic word.
std::string generated_psalms() {
    static const char* const words[] = {
        "the",    "LORD",   "my",     "soul",     "shall",     "praise", "thee", "and",
        "in",     "his",    "mercy",  "endureth", "for",       "ever",   "O",    "God",
        "hear",   "prayer", "unto",   "me",       "righteous", "way",    "of",   "wicked",
        "people", "earth",  "heaven", "sing",     "a",         "new",    "song", "mountains"};
    // The fixed seed gives the same text on every run, so timings can be compared. The high bits
    // are returned because the low bits of such a generator repeat after short cycles.
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::string text = "<SB><TT>Psalms<Tt>\n";
    int verse_count = 0;
    for (int chapter = 1; chapter <= 150; ++chapter) {
        text += "<SC" + std::to_string(chapter) + ">\n";
        // Chapter 119 apart, 149 chapters have 15 verses and the 50 divisible by three one more:
        // 2235 + 50 + 176 = 2461.
        int verses = chapter == 119 ? 176 : 15 + (chapter % 3 == 0);
        for (int verse = 1; verse <= verses; ++verse, ++verse_count) {
            std::string line = "<SV" + std::to_string(verse) + ">";
            size_t start = line.size();
            // Counts from after the verse tag but includes italic tags, so the text ends between
            // 88 and 105 bytes long: at most 87, a blank, a nine-letter word and eight bytes of
            // tags.
            while (line.size() - start < 88) {
                if (line.size() > start) line += ' ';
                const char* word = words[next() % 32];
                if (next() % 23 == 0) {
                    line += "<FI>";
                    line += word;
                    line += "<Fi>";
                } else {
                    line += word;
                }
            }
            // The count runs on across chapters, so notes fall on every 19th verse of the book,
            // starting with the first.
            line += verse_count % 19 == 0 ? ".<RF>Or, for ever and ever<Rf>" : ".";
            text += line + "\n";
        }
    }
    return text;
}

// Uses the imported Psalms when LECTORAN_TEXTS holds them; returns false
// when it does not.
bool find_imported(BenchBook& book) {
    const char* folder = std::getenv("LECTORAN_TEXTS");
    if (!folder || !*folder) return false;
    for (Translation t : {Translation::Web, Translation::Kjv}) {
        std::string path = book_path(t, bench_book_number, folder);
        if (::access(path.c_str(), R_OK) == 0) {
            book.edition = t;
            book.path = path;
            book.origin = path;
            return true;
        }
    }
    std::fprintf(stderr,
                 "bench: no web.dir/19.web or kjv.dir/19.kjv in %s: using a generated book\n",
                 folder);
    return false;
}

void generate(BenchBook& book) {
    char folder[] = "/tmp/lectoran-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench: cannot make a temporary folder");
        std::exit(1);
    }
    generated_folder = folder;
    std::atexit(remove_generated_folder);
    std::filesystem::create_directory(generated_folder + "/" +
                                      profile_of(Translation::Web).book_folder);
    book.path = book_path(Translation::Web, bench_book_number, folder);
    // The unnamed stream is closed at the end of this statement, so the whole book is on disk
    // before cut_pieces opens it.
    std::ofstream(book.path, std::ios::binary) << generated_psalms();
    ::setenv("LECTORAN_TEXTS", folder, 1);
    book.edition = Translation::Web;
    book.origin = "generated";
}

void cut_pieces(BenchBook& book) {
    PieceReader reader;
    if (!open_pieces(reader, book.path.c_str())) {
        std::perror(book.path.c_str());
        std::exit(1);
    }
    std::string_view piece;
    while (next_piece(reader, piece)) {
        // Copied into a string of its own, so the piece outlives the reader closed below.
        book.pieces.emplace_back(piece);
        book.bytes += piece.size();
    }
    close_pieces(reader);
}

}  // namespace

const BenchBook& bench_book() {
    static const BenchBook book = [] {
        BenchBook b;
        if (!find_imported(b)) generate(b);
        cut_pieces(b);
        // Must follow cut_pieces, which counts the bytes.
        b.origin += ", " + std::to_string(b.bytes) + " bytes";
        return b;
    }();
    return book;
}

}  // namespace lectoran::bench
