// Fuzz target: a search pattern and a piece of a book file.
//
// Input: the pattern up to the first newline (at most 200 bytes), then the
// piece. Whatever the pattern, it compiles or is refused without hanging.
// When it compiles: the raw-text filter never turns away a piece that
// matches, and accepts any whose word stands in plain text; a literal
// pattern finds what the same pattern in a group finds
// through the matcher; the matched text's origins lie in the display text
// and fold back to their bytes; and the tags move the counters as
// format_line moves them, whether the piece is built, counted or skipped.
// The rest of the input is also a book file (repeated past the reader's
// 64 KiB block when the input's length is a multiple of four), and
// search_books prints for it what the pattern matches piece by piece, and
// leaves the counters a reading leaves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scripture/book_files.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/search.h"
#include "scripture/search_fold.h"
#include "scripture/search_text.h"
#include "scripture/translation.h"

using namespace lectoran;
using lectoran::fuzzing::check_equal;
using lectoran::fuzzing::fail;

namespace {

// The reading state the code under test reads with; each input starts it afresh.
ReadingState reading;

bool same(VerseCursor a, VerseCursor b) {
    return a.chapter == b.chapter && a.verse == b.verse;
}

// Every byte of a segment stands for display bytes that fold into it.
void check_origins(const FoldedText& segment, std::string_view display) {
    for (size_t i = 0; i < segment.size; ++i) {
        const uint32_t from = segment.from[i], to = segment.to[i];
        if (from > to || to > display.size()) fail("an origin lies outside the display text");
        const std::string_view shown = display.substr(from, to - from);
        const char c = segment.text[i];
        if (c == ' ') {
            if (shown.find_first_not_of(" \t\n") != std::string_view::npos)
                fail("a blank stands for more than blanks");
            continue;
        }
        if (fold_text(shown).find(c) == std::string::npos)
            fail("a byte stands for display bytes that do not fold into it");
    }
}

// The World English texts folder, made on first use.
void make_texts() {
    static const bool made = [] {
        const std::string folder = lectoran::fuzzing::temp_folder() + "/texts";
        lectoran::fuzzing::make_folders(folder + "/web.dir");
        setenv("LECTORAN_TEXTS", folder.c_str(), 1);
        lectoran::fuzzing::discard_error_messages();
        return true;
    }();
    (void)made;
}

// What search_books must print for `file` as the first book, from the
// counters in `cursor`, which end as a reading leaves them: each piece that
// matches, formatted behind the counters after it.
std::string model_search(const SearchPattern& pattern, std::string_view file, int column,
                         VerseCursor& cursor) {
    std::string out;
    size_t at = 0;
    while (at < file.size()) {
        size_t length = file.size() - at < max_piece ? file.size() - at : max_piece;
        const size_t newline = file.substr(at, length).find('\n');
        if (newline != std::string_view::npos) length = newline + 1;
        const std::string_view piece = file.substr(at, length);
        at += length;
        const std::string text(format_line(reading.display, piece, column, cursor));
        if (!piece_matches(pattern, piece)) continue;
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s %d:%-6d", book_name(reading.edition, 1),
                      cursor.chapter, cursor.verse);
        out += prefix + text;
        if (text.empty() || text.back() != '\n') out += '\n';
    }
    return out;
}

void check_search(const SearchPattern& pattern, std::string_view input_file, bool repeat) {
    make_texts();
    reading.edition = Translation::Web;
    std::string file(input_file);
    if (repeat && !file.empty()) {
        while (file.size() < 70000)
            file += file;
        file.resize(70000);
    }
    lectoran::fuzzing::write_whole_file(
        book_path(reading.edition, 1, texts_folder(reading.edition)), file);
    reading.wrap_column = 9999;
    VerseCursor model{1, 1};
    const std::string want = model_search(pattern, file, settle_wrap_column(reading), model);

    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) fail("open_memstream");
    reading.cursor = {1, 1};
    const SearchResult result = search_books(reading, pattern, 1, 1, {out, false, nullptr});
    std::fclose(out);
    const std::string got(buffer, length);
    std::free(buffer);
    check_equal(got, want, "search output");
    if (!same(reading.cursor, model)) fail("the counters after a search differ from a reading's");
    if (result.read_failed) fail("the book file could not be read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos || newline > 200) return 0;
    const std::string text(input.substr(0, newline));
    if (text.find('\0') != std::string::npos) return 0;
    const std::string_view file = input.substr(newline + 1);
    std::string_view piece = file;
    if (piece.size() > max_piece) piece = piece.substr(0, max_piece);

    // The counters, however the piece is taken.
    VerseCursor formatted{1, 1}, built{1, 1}, counted{1, 1};
    const std::string display(format_line(reading.display, piece, no_wrap, formatted));
    SearchText search_text;
    build_search_text(piece, built, search_text, true);
    count_tags(piece, counted);
    if (!same(built, formatted) || !same(counted, formatted))
        fail("the search text counts tags unlike format_line");
    check_origins(search_text.words, display);
    check_origins(search_text.notes, display);

    SearchPattern pattern;
    std::string error;
    if (!compile_search_pattern(pattern, text.c_str(), error)) return 0;
    const bool matches = piece_matches(pattern, piece);
    check_search(pattern, file, size % 4 == 0);

    if (!pattern.required.empty()) {
        VerseCursor skipped{1, 1};
        FoldCache cache;
        if (skip_piece(piece, pattern.required, pattern.required_folds, skipped, cache)) {
            if (matches) fail("the raw-text filter turned away a matching piece");
            if (!same(skipped, formatted)) fail("a skipped piece counts tags unlike format_line");
        }
        // A piece that is one whole line is skipped with the lines around
        // it exactly when it is skipped alone, and counted the same.
        if (!piece.empty() && piece.find('\n') == piece.size() - 1 &&
            find_nocase(piece, 0, pattern.required) == std::string_view::npos) {
            const std::string verse = "<SV>\n";
            VerseCursor alone{1, 1};
            size_t expected = 0;
            for (std::string_view line :
                 {std::string_view(verse), piece, std::string_view(verse)}) {
                if (!skip_piece_without(line, pattern.required_folds, alone, cache)) break;
                expected += line.size();
            }
            const std::string lines = verse + std::string(piece) + verse;
            VerseCursor together{1, 1};
            if (skip_lines_without(lines, pattern.required_folds, together, cache) != expected)
                fail("lines skipped together differ from pieces skipped alone");
            if (!same(together, alone))
                fail("lines skipped together count tags unlike pieces alone");
        }
    }
    if (pattern.one_word) {
        // A word the raw text holds as format_line copies it is a hit.
        const size_t at = find_nocase(piece, 0, pattern.required);
        VerseCursor in_plain{1, 1};
        if (at != std::string_view::npos && plain_at(piece, at, in_plain)) {
            if (!matches) fail("a word in plain text is no hit");
            if (!same(in_plain, formatted))
                fail("a plain word's piece counts tags unlike format_line");
        }
        if (at != std::string_view::npos && copied_as_is(piece, at) && !matches)
            fail("a word copied as it is is no hit");
    }
    if (pattern.literal) {
        SearchPattern grouped;
        if (!compile_search_pattern(grouped, ("(" + text + ")").c_str(), error))
            fail("a literal pattern does not compile in a group");
        if (piece_matches(grouped, piece) != matches)
            fail("the literal search and the matcher disagree");
    }
    return 0;
}
