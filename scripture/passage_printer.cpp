#include "scripture/passage_printer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "scripture/book_files.h"
#include "scripture/book_index.h"
#include "scripture/file_status.h"
#include "scripture/index_file.h"
#include "scripture/indexed_chapter.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/output_block.h"
#include "scripture/parallel_editions.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/search_index.h"
#include "scripture/translation.h"
#include "scripture/verse_prefix.h"

namespace lectoran {

namespace {

static_assert(output_block_size >= max_verse_prefix + format_room(max_piece),
              "a whole formatted piece fits in the block");

// Puts one selected piece, formatted from the counters `before`, behind its
// prefix into the block and leaves the counters after it in `cursor`;
// returns where its text begins in the block.
size_t print_piece(OutputBlock& block, std::string_view piece, VerseCursor before, int column,
                   VerseCursor& cursor) {
    char* const at = block_room(block, max_verse_prefix + format_room(piece.size()));
    const PrefixedText text = put_prefixed_piece(at, piece, before, column, cursor);
    const size_t text_start = block.used + text.offset;
    block.used = text_start + text.length;
    return text_start;
}

// One request being printed: the reading, the request, whether parallel
// editions follow its verses, and, held here while the book is read and
// handed back at its end, the counters and the block its pieces go to.
struct Printing {
    ReadingState& state;
    const PassageRequest& request;
    bool with_parallels;
    VerseCursor cursor;
    OutputBlock block;
};

// Parallel editions follow a printed verse piece that ends its line.
inline void follow_with_parallels(Printing& p, size_t text_start) {
    const VerseCursor& cursor = p.cursor;
    OutputBlock& block = p.block;
    if (!p.with_parallels || cursor.verse < 1) return;
    if (block.used == text_start || block.data[block.used - 1] != '\n') return;
    print_parallels(p.state, block, p.request.book, cursor.chapter, cursor.verse);
}

// Takes one piece: counts it, and formats and prints it when the counters
// after it select it. A piece that begins inside the selection is formatted
// at once (most of its neighbours are printed too); one that begins outside
// is counted first and formatted only when it turns out selected.
// Inlined into both readings: it runs for every piece of a book file.
[[gnu::always_inline]] inline void take_piece(Printing& p, std::string_view piece, int column) {
    VerseCursor& cursor = p.cursor;
    OutputBlock& block = p.block;
    const PassageRequest& request = p.request;
    const VerseCursor before = cursor;
    if (is_selected(request, before.chapter, before.verse)) {
        // Room first: a piece dropped after all leaves the block as it was.
        block_room(block, max_verse_prefix + format_room(piece.size()));
        const size_t kept = block.used;
        size_t text_start = print_piece(block, piece, before, column, cursor);
        if (!is_selected(request, cursor.chapter, cursor.verse)) {
            block.used = kept;
            return;
        }
        follow_with_parallels(p, text_start);
        return;
    }
    count_line(piece, cursor);
    if (is_selected(request, cursor.chapter, cursor.verse)) {
        size_t text_start = print_piece(block, piece, before, column, cursor);
        follow_with_parallels(p, text_start);
    }
}

// The highest verse a request with a verse selects; past it, in a run whose
// verses rise, nothing more is printed.
int last_selected_verse(const PassageRequest& request) {
    return request.end_verse > request.verse ? request.end_verse : request.verse;
}

// True when no piece read after counters `at` can be selected, as long as
// no book-start tag follows: without one the counters only rise.
bool past_selection(const PassageRequest& request, VerseCursor at) {
    if (request.chapter == 0 && request.verse == 0) return false;
    if (at.chapter > request.chapter) return true;
    // At INT_MAX a chapter tag leaves the chapter as it is.
    if (at.chapter < request.chapter || request.verse == 0 || at.chapter == INT_MAX) return false;
    return at.verse > last_selected_verse(request);
}

// After the last piece that a last request can select: true when the rest
// of the book file holds no book-start tag, so that nothing more is printed.
// Otherwise the reading goes on from where it stood.
bool nothing_follows(PieceReader& reader) {
    const long long stood = reader.base + static_cast<long long>(reader.begin);
    if (!rest_holds(reader, book_start_tag)) return true;
    if (reader.read_errno != 0) return true;
    if (!seek_pieces(reader, stood, -1)) {
        reader.read_errno = errno;
        return true;
    }
    return false;
}

// Reads the whole book file from where it stands, remembering it on the way
// unless it is remembered already. A last request (`last`) remembers nothing
// and stops once nothing more can be printed.
void read_all(Printing& p, const std::string& path, bool remembered, bool last) {
    ReadingState& state = p.state;
    PieceReader& reader = state.reader;
    IndexBuilder& builder = state.index_builder;
    const PassageRequest& request = p.request;
    VerseCursor& cursor = p.cursor;
    begin_index(state.books, builder, path, reader, cursor);
    if (remembered || last) builder.usable = false;
    // Only a file that can seek back can be read ahead for a book start.
    bool may_stop = last && reader.regular;
    std::string_view piece;
    int column = 0;
    bool first = true;
    while (next_piece(reader, piece)) {
        if (interrupted()) break;
        // The column is settled by every reading of a piece, printed or not.
        if (first) column = settle_wrap_column(state);
        first = false;
        const VerseCursor before = cursor;
        take_piece(p, piece, column);
        if (builder.usable)
            index_piece(builder, piece_offset(reader, piece), piece.size(), before, cursor,
                        cursor.book_starts != before.book_starts);
        if (may_stop && past_selection(request, cursor)) {
            if (nothing_follows(reader)) break;
            // A later book start: this file is read to its end.
            may_stop = false;
        }
    }
    if (reader.read_errno == 0) finish_index(state.books, builder, cursor);
}

// One run of the requested chapter and where the run after it begins.
struct RunToRead {
    ChapterRun run;
    long long to;
};

// Reads only the runs of the requested chapter, each from its first piece to
// its last or to the last verse selected, and leaves the counters as a full
// reading would. What it needs of `index` is taken first: the parallel
// editions printed with the pieces may remember books in the session's
// memory, which `index` may be part of.
bool read_indexed(Printing& p, const BookIndex& index) {
    ReadingState& state = p.state;
    PieceReader& reader = state.reader;
    const PassageRequest& request = p.request;
    VerseCursor& cursor = p.cursor;
    const int column = index.stamp.size > 0 ? settle_wrap_column(state) : 0;
    const size_t count = index.runs.size();
    std::vector<RunToRead> chapter_runs;
    for (size_t i = 0; i < count; ++i) {
        if (index.runs[i].chapter != request.chapter) continue;
        chapter_runs.push_back(
            {index.runs[i], i + 1 < count ? index.runs[i + 1].offset : index.stamp.size});
    }
    const VerseCursor end = index.end;
    for (const RunToRead& chapter_run : chapter_runs) {
        if (reader.read_errno != 0) break;
        const ChapterRun& run = chapter_run.run;
        if (!seek_pieces(reader, run.offset, chapter_run.to)) {
            reader.read_errno = errno;
            break;
        }
        const bool stops_early = run.verses_rise && request.verse != 0;
        cursor = run.before;
        std::string_view piece;
        while (next_piece(reader, piece)) {
            // An interrupted reading leaves the counters where it stopped.
            if (interrupted()) return true;
            take_piece(p, piece, column);
            if (stops_early && cursor.verse > last_selected_verse(request)) break;
        }
    }
    if (reader.read_errno != 0) return false;
    cursor = end;
    return true;
}

// Where the chapter of `request` lies in its book file, open in `reader`,
// as the edition's search index in texts folder `folder` tells it.
bool chapter_from_index_in(const ReadingState& state, const char* folder,
                           const PassageRequest& request, const PieceReader& reader,
                           BookIndex& outline) {
    IndexFile index;
    open_index_file(search_index_path(state.edition, folder), index);
    return chapter_from_index(state.edition, request.book, reader.stamp, state.cursor,
                              request.chapter, outline, &index);
}

// Prints one request; see print_passage and print_last_passage.
FileStatus print_request(ReadingState& state, FILE* out, const PassageRequest& request, bool last,
                         bool* printed) {
    if (printed != nullptr) *printed = false;
    if (!is_book(state.edition, request.book)) return {};
    std::fprintf(out, "Looking for %s \n", book_name(state.edition, request.book));

    const char* const folder = texts_folder(state.edition);  // looked for once
    std::string path = book_path(state.edition, request.book, folder);
    PieceReader& reader = state.reader;
    reader.block = passage_read_block;
    if (!open_pieces(reader, path.c_str())) return file_failure("open", std::move(path), errno);
    // The selected pieces, each behind its "%d:%-6d" prefix, are formatted
    // into a block that is written whole: a stdio call per piece costs more
    // than formatting the piece.
    const bool with_parallels = parallels_on(state);
    if (with_parallels)
        begin_parallel_passage(
            state, last,
            request.verse != 0 && (request.end_verse == 0 || request.end_verse == request.verse));
    Printing printing{state, request, with_parallels, state.cursor,
                      start_block(state.output_room, out, &state.screen)};
    plan_edition_columns(state.screen, out, state.edition, parallel_editions(state));
    const bool whole_book = request.chapter == 0 && request.verse == 0;
    const BookIndex* index = reader.regular && !last
                                 ? find_book_index(state.books, path, reader.stamp, state.cursor)
                                 : nullptr;
    // The last request of a process reads only its chapter where the
    // edition's search index tells where that lies.
    BookIndex chapter_only;
    if (index != nullptr && !whole_book) {
        read_indexed(printing, *index);
    } else if (last && !whole_book && reader.regular &&
               chapter_from_index_in(state, folder, request, reader, chapter_only)) {
        read_indexed(printing, chapter_only);
    } else {
        // A whole book is printed from its every piece.
        read_all(printing, path, index != nullptr, last);
    }
    state.cursor = printing.cursor;
    if (printed != nullptr) *printed = printing.block.written_out > 0 || printing.block.used > 0;
    finish_block(printing.block);
    int read_errno = reader.read_errno;
    close_pieces(reader);
    if (read_errno != 0) return file_failure("read", std::move(path), read_errno);
    return {};
}

}  // namespace

FileStatus print_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                         bool* printed) {
    return print_request(state, out, request, false, printed);
}

FileStatus print_last_passage(ReadingState& state, FILE* out, const PassageRequest& request,
                              bool* printed) {
    return print_request(state, out, request, true, printed);
}

}  // namespace lectoran
