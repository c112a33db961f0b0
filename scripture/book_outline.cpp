#include "scripture/book_outline.h"

#include <string>
#include <string_view>

#include "scripture/book_files.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"

namespace lectoran {

BookOutline read_book_outline(ReadingState& state, int book) {
    BookOutline outline;
    if (!is_book(state.edition, book)) return outline;
    std::string path = book_path(state.edition, book, texts_folder(state.edition));
    PieceReader& reader = state.reader;
    if (!open_pieces(reader, path.c_str())) return outline;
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
