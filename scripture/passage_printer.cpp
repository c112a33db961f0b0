#include "scripture/passage_printer.h"

#include <cerrno>
#include <cstring>

#include "scripture/book_files.h"
#include "scripture/diagnostics.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/parallel_editions.h"
#include "scripture/piece_reader.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"
#include "scripture/verse_prefix.h"
#include "scripture/visible_controls.h"

namespace lectoran {

bool is_selected(const PassageRequest& r, int chapter, int verse) {
    if (r.chapter == 0 && r.verse == 0) return true;
    if (r.chapter != chapter) return false;
    if (r.verse == 0) return true;
    if (r.verse == verse && r.end_verse == 0) return true;
    return r.verse <= verse && verse <= r.end_verse;
}

bool print_passage(FILE* out, const PassageRequest& request) {
    if (!is_book(request.book)) return true;
    std::fprintf(out, "Looking for %s \n", book_name(request.book));

    std::string path = book_path(request.book);
    static PieceReader reader;
    if (!open_pieces(reader, path.c_str())) {
        int error = errno;
        report_error("cannot open %s: %s%s", path.c_str(), std::strerror(error), texts_hint());
        return false;
    }
    // The selected pieces, each behind its "%d:%-6d" prefix, are gathered in
    // a block and written in large writes: a stdio call per piece costs more
    // than formatting the piece.
    static char batch[16 * 1024];
    static_assert(sizeof batch >= max_verse_prefix + 3 * max_piece, "a whole formatted piece fits");
    size_t batched = 0;
    const bool visible = shows_controls(out);
    std::string_view piece;
    while (next_piece(reader, piece)) {
        if (interrupted()) break;
        std::string_view text = format_line(piece, settle_wrap_column(), verse_cursor);
        if (is_selected(request, verse_cursor.chapter, verse_cursor.verse)) {
            if (batched + max_verse_prefix + text.size() > sizeof batch) {
                write_text(out, {batch, batched}, visible);
                batched = 0;
            }
            batched +=
                format_verse_prefix(batch + batched, verse_cursor.chapter, verse_cursor.verse);
            std::memcpy(batch + batched, text.data(), text.size());
            batched += text.size();
            // Parallel editions follow a verse piece that ends its line.
            if (parallels_on() && verse_cursor.verse >= 1 && !text.empty() && text.back() == '\n') {
                std::fwrite(batch, 1, batched, out);
                batched = 0;
                print_parallels(out, request.book, verse_cursor.chapter, verse_cursor.verse);
            }
        }
    }
    write_text(out, {batch, batched}, visible);
    int read_errno = reader.read_errno;
    close_pieces(reader);
    if (read_errno != 0) {
        report_error("cannot read %s: %s", path.c_str(), std::strerror(read_errno));
        return false;
    }
    return true;
}

}  // namespace lectoran
