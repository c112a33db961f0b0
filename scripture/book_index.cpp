/*
 * Condenses a full reading of a book file into runs of pieces that share a chapter, and keeps the
 * results in a list searched by path. A reading calls begin_index, then index_piece for its pieces
 * in file order, then finish_index. The builder's `usable` flag carries a refusal through the
 * later calls, which then do nothing. find_book_index hands an index back while the file's stamp
 * still matches.
 */
#include "scripture/book_index.h"

#include <time.h>

#include <algorithm>
#include <utility>

namespace lectoran {

namespace {

// A book file with more runs than this is not remembered (a real book has
// at most 151), nor are more book files than this (four editions hold 300).
constexpr size_t max_runs = 4096;
constexpr size_t max_books = 1024;

long long now_ns() {
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool same(const VerseCursor& a, const VerseCursor& b) {
    return a.chapter == b.chapter && a.verse == b.verse;
}

}  // namespace

const BookIndex* find_book_index(const BookMemory& memory, const std::string& path,
                                 const FileStamp& stamp, const VerseCursor& start) {
    if (!memory.remember) return nullptr;
    const size_t hash = std::hash<std::string>{}(path);
    for (const BookIndex& book : memory.books) {
        if (book.path_hash != hash || book.path != path) continue;
        // finish_index keeps one entry for a path, so a changed stamp ends the search.
        if (!(book.stamp == stamp)) return nullptr;
        if (book.depends_on_start && !same(book.start, start)) return nullptr;
        // Points into memory.books, so a later finish_index or forget_book_indexes can leave it
        // dangling.
        return &book;
    }
    return nullptr;
}

void begin_index(const BookMemory& memory, IndexBuilder& builder, const std::string& path,
                 const PieceReader& reader, const VerseCursor& start) {
    builder.index.path = path;
    builder.index.path_hash = std::hash<std::string>{}(path);
    builder.index.stamp = reader.stamp;
    builder.index.start = start;
    builder.index.depends_on_start = true;  // until the first piece says otherwise
    builder.index.runs.clear();
    builder.bytes = 0;
    builder.stamped_at_ns = now_ns();
    // A file changed so lately that a later change could keep its stamp is
    // read whole each time.
    builder.usable =
        memory.remember && reader.regular && stamp_settled(reader.stamp, builder.stamped_at_ns);
}

void index_piece(IndexBuilder& builder, long long offset, size_t length, const VerseCursor& before,
                 const VerseCursor& after, bool took_book_start) {
    if (!builder.usable) return;
    std::vector<ChapterRun>& runs = builder.index.runs;
    // Pieces must join up: after 40 bytes from 0 the next begins at 40. Otherwise the index is
    // given up.
    if (offset != builder.bytes) {
        builder.usable = false;
        return;
    }
    if (builder.bytes == 0) builder.index.depends_on_start = !took_book_start;
    builder.bytes += static_cast<long long>(length);
    // Chapters 0, 1, 1, 2 after four pieces make three runs.
    if (runs.empty() || runs.back().chapter != after.chapter) {
        if (runs.size() == max_runs) {
            builder.usable = false;
            return;
        }
        ChapterRun run;
        run.offset = offset;
        run.before = before;
        run.chapter = after.chapter;
        runs.push_back(run);
    } else if (took_book_start) {
        // The verse count may fall here, so the counters before the next run no longer tell this
        // run's highest verse.
        runs.back().verses_rise = false;
    }
}

void finish_index(BookMemory& memory, IndexBuilder& builder, const VerseCursor& end) {
    std::vector<BookIndex>& books = memory.books;
    if (!builder.usable || builder.bytes != builder.index.stamp.size) return;
    // A second call without begin_index then stores nothing.
    builder.usable = false;
    builder.index.end = end;
    auto known = std::find_if(books.begin(), books.end(), [&](const BookIndex& book) {
        return book.path_hash == builder.index.path_hash && book.path == builder.index.path;
    });
    if (known != books.end()) {
        *known = std::move(builder.index);
    } else {
        // A full list is dropped whole, and this book starts the new one.
        if (books.size() == max_books) books.clear();
        books.push_back(std::move(builder.index));
    }
    builder.index = BookIndex();
}

void forget_book_indexes(BookMemory& memory) {
    memory.books.clear();
}

}  // namespace lectoran
