#include "scripture/indexed_chapter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "scripture/index_file.h"
#include "scripture/search_index.h"
#include "scripture/search_index_format.h"

namespace lectoran {
namespace {

// A run of whole blocks of the index's pieces, read with their checksums;
// a block's values are trusted once it agrees with its checksum and its
// pieces of the book follow one another.
constexpr uint32_t window_blocks = 32;
constexpr uint32_t window_pieces = window_blocks * pieces_per_block;  // 4 KiB
struct Window {
    uint32_t from = 0;  // the index's number of its first piece
    uint32_t count = 0;
    uint32_t sound = 0;  // one bit a block: found sound
    IndexedPiece pieces[window_pieces];
    uint64_t sums[window_blocks];

    bool holds(uint32_t n) const { return n >= from && n - from < count; }
};

// The pieces of one book as the index lists them.
struct BookPieces {
    const IndexFile* file = nullptr;
    IndexLayout layout{};
    uint32_t all_count = 0;  // the index's pieces
    uint32_t first = 0;      // the book's first piece
    uint32_t count = 0;
    Window* windows[2] = {};  // read, the first tried first
};

// Reads the window of the whole blocks that start with the one holding the
// index's piece `n`, up to the end of the book; false on a read error.
bool read_window(const BookPieces& p, uint32_t n, Window& w) {
    const uint32_t block = n / pieces_per_block;
    const uint32_t book_end = p.first + p.count;
    w.from = block * pieces_per_block;
    w.sound = 0;
    const uint32_t blocks_to_end = (book_end - w.from + pieces_per_block - 1) / pieces_per_block;
    const uint32_t blocks = blocks_to_end < window_blocks ? blocks_to_end : window_blocks;
    const uint32_t to = std::min(p.all_count, w.from + blocks * pieces_per_block);
    w.count = to - w.from;
    return read_index_at(*p.file, w.pieces, size_t{w.count} * sizeof(IndexedPiece),
                         p.layout.pieces + uint64_t{w.from} * sizeof(IndexedPiece)) &&
           read_index_at(*p.file, w.sums, size_t{blocks} * 8,
                         p.layout.piece_sums + uint64_t{block} * 8);
}

// True when the block of the window that holds its piece `i` is sound.
bool block_sound(const BookPieces& p, Window& w, uint32_t i) {
    const uint32_t block = i / pieces_per_block;
    if (w.sound & (1u << block)) return true;
    const uint32_t at = block * pieces_per_block;
    const uint32_t n_pieces = std::min(pieces_per_block, w.count - at);
    if (checksum_of(reinterpret_cast<const unsigned char*>(w.pieces + at),
                    size_t{n_pieces} * sizeof(IndexedPiece)) != w.sums[block])
        return false;
    const uint32_t book_end = p.first + p.count;
    for (uint32_t k = at; k < at + n_pieces; ++k) {
        const uint32_t n = w.from + k;
        if (w.pieces[k].length - 1u >= max_piece) return false;
        if (k > at && n > p.first && n < book_end &&
            w.pieces[k].offset != uint64_t{w.pieces[k - 1].offset} + w.pieces[k - 1].length)
            return false;
    }
    w.sound |= 1u << block;
    return true;
}

// Piece `j` of the book from a block found sound, reading a window that
// holds it into `spare` when neither does; false when that block is not.
bool sound_piece(BookPieces& p, Window& spare, uint32_t j, IndexedPiece& piece) {
    const uint32_t n = p.first + j;
    Window* w = nullptr;
    for (Window* held : p.windows) {
        if (held != nullptr && held->holds(n)) w = held;
    }
    if (w == nullptr) {
        if (p.windows[1] == &spare || p.windows[0] == &spare) return false;  // no room left
        if (!read_window(p, n, spare)) return false;
        p.windows[p.windows[0] == nullptr ? 0 : 1] = &spare;
        w = &spare;
    }
    if (!block_sound(p, *w, n - w->from)) return false;
    piece = w->pieces[n - w->from];
    return true;
}

// Piece `j` of the book as the index lists it, from a window when one holds
// it, else read on its own; false on a read error.
bool piece_as_listed(const BookPieces& p, uint32_t j, IndexedPiece& piece) {
    const uint32_t n = p.first + j;
    for (const Window* w : p.windows) {
        if (w != nullptr && w->holds(n)) {
            piece = w->pieces[n - w->from];
            return true;
        }
    }
    return read_index_at(*p.file, &piece, sizeof piece,
                         p.layout.pieces + uint64_t{n} * sizeof piece);
}

// The chapter count before piece `j` of the book, to steer a search: from a
// window when one holds it, else read on its own (and trusted only there).
bool chapter_hint(const BookPieces& p, uint32_t j, int32_t& chapter) {
    IndexedPiece piece;
    if (!piece_as_listed(p, j, piece)) return false;
    chapter = piece.chapter;
    return true;
}

// The first piece of the book whose chapter count before it is above
// `chapter` (`or_equal`: at least `chapter`), or `count` for none; the
// counts rise from piece to piece. False on a read error.
bool first_chapter_past(const BookPieces& p, int chapter, bool or_equal, uint32_t& found) {
    uint32_t low = 0, high = p.count;
    auto past = [&](int32_t c) { return or_equal ? c >= chapter : c > chapter; };
    // Narrowed first by the windows read, so that most probes fall in them.
    for (const Window* w : p.windows) {
        if (w == nullptr || w->count == 0) continue;
        const uint32_t begin = w->from > p.first ? w->from - p.first : 0;
        const uint32_t end = std::min(p.count, w->from + w->count - p.first);
        if (begin >= end) continue;
        if (!past(w->pieces[end - 1 + p.first - w->from].chapter)) {
            low = std::max(low, end);
        } else if (past(w->pieces[begin + p.first - w->from].chapter)) {
            high = std::min(high, begin);
        } else {
            low = std::max(low, begin + 1);
            high = std::min(high, end - 1);
        }
    }
    if (low > high) {  // the windows disagree: searched in full
        low = 0;
        high = p.count;
    }
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        int32_t c = 0;
        if (!chapter_hint(p, mid, c)) return false;
        if (past(c)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    found = low;
    return true;
}

}  // namespace

bool chapter_from_index(Translation t, int book, const FileStamp& stamp, const VerseCursor& start,
                        int chapter, BookIndex& outline, const IndexFile* open) {
    outline = BookIndex{};
    if (chapter < 1 || book < 1) return false;
    IndexFile own;
    if (open == nullptr && !open_index_file(search_index_path(t), own)) return false;
    const IndexFile& index = open != nullptr ? *open : own;
    if (index.fd < 0 || !written_after(index, stamp.changed_ns)) return false;

    // The header and, where they lie in the first bytes, the book's record
    // with it, read into the room of the first window.
    Window first_window, spare;
    char* const head = reinterpret_cast<char*>(first_window.pieces);
    constexpr size_t head_room = sizeof first_window.pieces;
    static_assert(head_room >= sizeof(IndexHeader));
    const size_t head_bytes = index.size < static_cast<long long>(head_room)
                                  ? static_cast<size_t>(index.size)
                                  : head_room;
    IndexHeader header;
    IndexedBook record;
    if (head_bytes < sizeof header || !read_index_at(index, head, head_bytes, 0)) return false;
    std::memcpy(&header, head, sizeof header);
    const IndexLayout l = layout_of(header);
    if (!header_fits(header, t, index) || static_cast<uint32_t>(book) > header.book_count)
        return false;
    const uint64_t record_at = l.books + static_cast<uint64_t>(book - 1) * sizeof(IndexedBook);
    if (record_at <= head_bytes && head_bytes - record_at >= sizeof record) {
        std::memcpy(&record, head + record_at, sizeof record);
    } else if (!read_index_at(index, &record, sizeof record, record_at)) {
        return false;
    }
    // One book start, in the first piece: the counts only rise after it.
    if (record.size != stamp.size || record.modified_ns != stamp.modified_ns ||
        record.book_starts != 1 || record.settled != 1 || record.piece_count == 0 ||
        record.first_piece > header.piece_count ||
        record.piece_count > header.piece_count - record.first_piece)
        return false;
    BookPieces p;
    p.file = &index;
    p.layout = l;
    p.all_count = header.piece_count;
    p.first = record.first_piece;
    p.count = record.piece_count;

    // A first window where the chapter should lie, were the chapters alike.
    const int chapters = record.end_chapter > chapter ? record.end_chapter : chapter;
    const uint64_t guess =
        uint64_t{p.count} * static_cast<uint64_t>(chapter - 1) / static_cast<uint64_t>(chapters);
    const uint32_t lead = window_pieces / 2;  // the chapter begins before the guess as often
    const uint32_t at = p.first + (guess > lead ? static_cast<uint32_t>(guess) - lead : 0);
    if (!read_window(p, at, first_window)) return false;
    p.windows[0] = &first_window;

    // The chapter's pieces are those after which the count is `chapter`:
    // from the one before the first whose count before reaches it to the one
    // before the first whose count before passes it. What the last piece
    // leaves is not listed: when the chapter may begin or end with it, it is
    // read, and a piece that leaves the count past the chapter prints nothing.
    uint32_t reached = 0, passed = 0;
    if (!first_chapter_past(p, chapter, true, reached) ||
        !first_chapter_past(p, chapter, false, passed) || reached == 0 || passed == 0)
        return false;
    const uint32_t from = reached < p.count ? reached - 1 : p.count - 1;
    // The values these rest on, from windows found sound, and the bounds
    // checked on them: the count is below the chapter before the first piece
    // read and not past it before the piece where the next run begins.
    IndexedPiece at_from, at_reached, before_passed, at_passed;
    if (!sound_piece(p, spare, from, at_from) || at_from.chapter >= chapter) return false;
    if (reached < p.count &&
        (!sound_piece(p, spare, reached, at_reached) || at_reached.chapter < chapter))
        return false;
    if (!sound_piece(p, spare, passed - 1, before_passed) || before_passed.chapter > chapter)
        return false;
    if (passed < p.count &&
        (!sound_piece(p, spare, passed, at_passed) || at_passed.chapter <= chapter))
        return false;
    // The book's pieces cover its file: the first begins it, the last ends it.
    IndexedPiece first_piece, last_piece;
    if (!piece_as_listed(p, 0, first_piece) || !piece_as_listed(p, p.count - 1, last_piece) ||
        first_piece.offset != 0 ||
        uint64_t{last_piece.offset} + last_piece.length != static_cast<uint64_t>(stamp.size))
        return false;

    const VerseCursor after_first{0, 0, start.book_starts + 1};
    auto counters_before = [&](uint32_t j, const IndexedPiece& piece) {
        if (j == 0) return start;
        VerseCursor c = after_first;
        c.chapter = piece.chapter;
        c.verse = piece.verse;
        return c;
    };
    outline.stamp = stamp;
    // The chapter has pieces unless the count jumps past it.
    if (reached == p.count || at_reached.chapter == chapter) {
        ChapterRun run;
        run.offset = at_from.offset;
        run.before = counters_before(from, at_from);
        run.chapter = chapter;
        outline.runs.push_back(run);
    }
    if (passed < p.count) {
        // The piece after which the count passes the chapter begins the next run.
        ChapterRun next;
        next.offset = before_passed.offset;
        next.before = counters_before(passed - 1, before_passed);
        next.chapter = at_passed.chapter;
        outline.runs.push_back(next);
    }
    outline.end = after_first;
    outline.end.chapter = record.end_chapter;
    outline.end.verse = record.end_verse;
    return true;
}

}  // namespace lectoran
