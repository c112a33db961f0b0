#include "scripture/book_outline.h"

#include <string>
#include <string_view>

#include "scripture/book_files.h"
#include "scripture/book_index.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The outline a full reading would count, taken from what the session
// remembers of the book: the last verse of a run whose verses only rise is
// the verse after its last piece, the counters before the next run (or at
// the end). False when a run's verses may fall, which only a reading tells.
bool outline_from_index(const BookIndex& index, BookOutline& outline) {
    for (const ChapterRun& run : index.runs)
        if (!run.verses_rise) return false;
    for (size_t i = 0; i < index.runs.size(); ++i) {
        const ChapterRun& run = index.runs[i];
        if (run.chapter < 1) continue;
        const int after =
            i + 1 < index.runs.size() ? index.runs[i + 1].before.verse : index.end.verse;
        int& last = outline.last_verse[run.chapter];
        if (after > last) last = after;
    }
    outline.readable = true;
    return true;
}

}  // namespace

BookOutline read_book_outline(ReadingState& state, int book) {
    BookOutline outline;
    if (!is_book(state.edition, book)) return outline;
    std::string path = book_path(state.edition, book, texts_folder(state.edition));
    PieceReader& reader = state.reader;
    if (!open_pieces(reader, path.c_str())) return outline;
    if (reader.regular) {
        const BookIndex* index = find_book_index(state.books, path, reader.stamp, state.cursor);
        if (index != nullptr && outline_from_index(*index, outline)) {
            close_pieces(reader);
            return outline;
        }
    }
    VerseCursor cursor = state.cursor;
    std::string_view piece;
    while (next_piece(reader, piece)) {
        count_line(piece, cursor);
        if (cursor.chapter < 1) continue;
        int& last = outline.last_verse[cursor.chapter];
        if (cursor.verse > last) last = cursor.verse;
    }
    outline.readable = reader.read_errno == 0;
    close_pieces(reader);
    return outline;
}

}  // namespace lectoran
