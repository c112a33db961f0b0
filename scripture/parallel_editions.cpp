#include "scripture/parallel_editions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/book_identity.h"
#include "scripture/book_index.h"
#include "scripture/index_file.h"
#include "scripture/indexed_chapter.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/search_index.h"
#include "scripture/verse_prefix.h"
#include "scripture/versification_map.h"

namespace lectoran {
namespace {

// Opens the regular file at `path`; -1 with errno set when it cannot be
// opened (EISDIR, ENODEV for what is not a regular file).
int open_regular(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A parallel book file larger than this is refused: the largest real one
// (the Douay-Rheims psalms) is some 300 KB.
constexpr long long max_book_bytes = 64LL << 20;
static_assert(3 * max_book_bytes + max_piece < (1LL << 32),
              "a chapter's text fits a piece's offset");

// What a parallel book's reader reads at a time: fewer pages than a whole
// block of the current book's reader.
constexpr size_t parallel_read_block = 8 * 1024;

bool piece_less(const ParallelPiece& a, const ParallelPiece& b) {
    return a.verse < b.verse;
}

// The pieces of verse `verse`, sorted by verse as they are: a chapter's
// verses mostly stand one a piece from the first, so the place that would
// have is tried before a search.
std::pair<std::vector<ParallelPiece>::const_iterator, std::vector<ParallelPiece>::const_iterator>
pieces_of(const std::vector<ParallelPiece>& pieces, int verse) {
    const auto begin = pieces.begin();
    const auto end = pieces.end();
    if (!pieces.empty()) {
        const long guess = static_cast<long>(verse) - pieces.front().verse;
        if (guess >= 0 && guess < static_cast<long>(pieces.size())) {
            auto first = begin + guess;
            if (first->verse == verse && (first == begin || (first - 1)->verse < verse)) {
                auto last = first + 1;
                while (last != end && last->verse == verse)
                    ++last;
                return {first, last};
            }
        }
    }
    ParallelPiece key{verse, 0, 0};
    return std::equal_range(begin, end, key, piece_less);
}

// Room for `more` bytes at the end of the chapter's text.
char* text_room(ParallelBook& b, size_t more) {
    if (b.text_size + more > b.text_capacity) {
        // A chapter's text, or the few verses of one kept of it.
        size_t grown = b.text_capacity != 0       ? b.text_capacity * 2
                       : b.last_wanted != INT_MAX ? 1024
                                                  : 16384;
        while (grown < b.text_size + more)
            grown *= 2;
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (b.text_size > 0) std::memcpy(bigger.get(), b.text.get(), b.text_size);
        b.text = std::move(bigger);
        b.text_capacity = grown;
    }
    return b.text.get() + b.text_size;
}

// Tells the sink what failed with a parallel book: once a request for each
// edition. `why` says it when errno does not.
void book_failure(ParallelState& ps, const ParallelBook& b, const char* what, int error,
                  const char* why = nullptr) {
    bool& done = ps.reported[static_cast<int>(b.edition)];
    if (!done && ps.tell != nullptr)
        ps.tell(ParallelFailure{false, b.edition, file_failure(what, b.path, error), why});
    done = true;
}

// Tells the sink that the map at `path` could not be read.
void map_failure(const ParallelState& ps, const std::string& path, int error,
                 const char* why = nullptr) {
    if (ps.tell != nullptr)
        ps.tell(ParallelFailure{true, Translation::Web, file_failure("read", path, error), why});
}

// Takes the next piece (b.cursor the counters before it): counts it, and
// keeps its display text when it counts as a verse of the chapter being
// gathered. One that begins in the chapter is formatted at once (its
// neighbours are nearly all kept); another is counted first. It runs for
// every piece read: what it calls is compiled into it (the pieces' push_back
// among them, which the compiler keeps out of line for a type of a header).
[[gnu::flatten]] void take(ParallelBook& b, std::string_view piece) {
    const VerseCursor before = b.cursor;
    if (before.chapter != b.chapter || b.last_wanted != INT_MAX) {
        count_line(piece, b.cursor);
        if (b.cursor.chapter != b.chapter || b.cursor.verse < b.first_wanted ||
            b.cursor.verse > b.last_wanted)
            return;
        VerseCursor scratch = before;
        const size_t length =
            format_line_into(text_room(b, format_room(piece.size())), piece, b.column, scratch);
        b.pieces.push_back(ParallelPiece{b.cursor.verse, static_cast<uint32_t>(b.text_size),
                                         static_cast<uint32_t>(length)});
        b.text_size += length;
        return;
    }
    const size_t length =
        format_line_into(text_room(b, format_room(piece.size())), piece, b.column, b.cursor);
    if (b.cursor.chapter != b.chapter || b.cursor.verse < 1) return;
    b.pieces.push_back(ParallelPiece{b.cursor.verse, static_cast<uint32_t>(b.text_size),
                                     static_cast<uint32_t>(length)});
    b.text_size += length;
}

// Reads the runs of the chapter that `runs` (the session's memory of the
// file, or what the search index tells of the chapter) lists; false on a
// read error.
bool gather_indexed(ParallelBook& b, const std::vector<ChapterRun>& runs) {
    const size_t count = runs.size();
    for (size_t i = 0; i < count; ++i) {
        const ChapterRun& run = runs[i];
        if (run.chapter != b.chapter) continue;
        const long long to = i + 1 < count ? runs[i + 1].offset : b.reader.stamp.size;
        if (!seek_pieces(b.reader, run.offset, to)) return false;
        b.cursor = run.before;
        std::string_view piece;
        while (next_piece(b.reader, piece)) {
            if (interrupted()) return true;
            take(b, piece);
            // Where the verse count only rises in the run, nothing of it is
            // kept past the verses kept.
            if (run.verses_rise && b.cursor.chapter == b.chapter && b.cursor.verse > b.last_wanted)
                break;
        }
        if (b.reader.read_errno != 0) return false;
    }
    return true;
}

// Gives the reader, which holds no block, the one a book read where the
// index told let go of, when no other book took it: its pages are already
// touched.
void take_spare_block(ParallelState& ps, PieceReader& r) {
    if (r.buffer || !ps.spare_block) return;
    r.buffer = std::move(ps.spare_block);
    r.capacity = parallel_read_block + max_piece;
}

// Reads on through the file for the chapter: from the start when it lies
// behind what was read; up to its end while no later book start can bring
// it back, else (or when the file is being remembered) to the file's end.
// False on a read error.
bool gather_reading_on(ParallelState& ps, ParallelBook& b) {
    PieceReader& r = b.reader;
    const bool last = ps.passage_last;
    if (b.resume_at >= 0) {
        take_spare_block(ps, r);
        if (!seek_pieces(r, b.resume_at, -1)) return false;
        b.resume_at = -1;
    }
    // The counters after the last piece read (the one held back, if any).
    if (!b.reading || b.restarts || b.cursor.chapter > b.chapter) {
        if (!seek_pieces(r, 0, -1)) return false;
        b.reading = true;
        b.cursor = VerseCursor{};
        b.has_pending = false;
        begin_index(*b.memory, b.builder, b.path, r, b.cursor);
        if (last) b.builder.usable = false;
    }
    const bool to_the_end = b.builder.usable || b.restarts;
    if (b.has_pending) {
        b.has_pending = false;
        b.cursor = b.pending_before;
        take(b, b.pending);
    }
    std::string_view piece;
    while (next_piece(r, piece)) {
        if (interrupted()) return true;
        const long long offset = piece_offset(r, piece);
        if (offset >= max_book_bytes) break;
        const VerseCursor before = b.cursor;
        take(b, piece);
        const bool took_book_start = b.cursor.book_starts != before.book_starts;
        if (took_book_start && offset > 0) b.restarts = true;
        if (b.builder.usable)
            index_piece(b.builder, offset, piece.size(), before, b.cursor, took_book_start);
        if (b.cursor.chapter <= b.chapter || to_the_end || b.restarts) continue;
        // Past the chapter: the counters only rise unless a book start follows.
        b.pending.assign(piece);
        b.pending_before = before;
        b.has_pending = true;
        if (b.rest_checked) return true;
        const long long stood = offset + static_cast<long long>(piece.size());
        b.rest_checked = true;
        const bool later_start = rest_holds(r, book_start_tag);
        if (r.read_errno != 0) return false;
        if (!seek_pieces(r, stood, -1)) return false;
        if (!later_start) return true;
        // A later book start: the whole file is read for each chapter.
        b.restarts = true;
        b.has_pending = false;
    }
    if (r.read_errno != 0) return false;
    if (b.builder.usable) {
        finish_index(*b.memory, b.builder, b.cursor);
        const BookIndex* index = find_book_index(*b.memory, b.path, r.stamp, VerseCursor{});
        if (index != nullptr) b.runs = index->runs;
    }
    // At the end: any chapter after this is read from the start again.
    b.has_pending = false;
    b.cursor.chapter = INT_MAX;
    return true;
}

// The texts folder of `t`, looked for once a request.
const char* folder_of(ParallelState& ps, Translation t) {
    const int i = static_cast<int>(t);
    if (!ps.folders_found[i]) {
        ps.folders_found[i] = true;
        ps.folders[i] = texts_folder(t);
    }
    return ps.folders[i].c_str();
}

// The search index of `t`, opened on first use in the request; its
// descriptor is -1 when it cannot be.
IndexFile& index_of(ParallelState& ps, Translation t) {
    const int i = static_cast<int>(t);
    if (!ps.indexes_tried[i]) {
        ps.indexes_tried[i] = true;
        open_index_file(search_index_path(t, folder_of(ps, t)), ps.indexes[i]);
    }
    return ps.indexes[i];
}

// In the last passage of a process, reads the chapter where the edition's
// search index tells that it lies, when nothing of the book was read yet,
// and leaves the reading to go on from its end. False, having read nothing,
// where the index cannot tell; else true, with `read` false on a read error.
[[gnu::noinline]] bool gather_from_index(ParallelState& ps, ParallelBook& b, bool& read) {
    if (!ps.passage_last || b.reading || b.index_refused) return false;
    BookIndex outline;
    if (!chapter_from_index(b.edition, b.book, b.reader.stamp, VerseCursor{}, b.chapter, outline,
                            &index_of(ps, b.edition))) {
        b.index_refused = true;
        return false;
    }
    read = gather_indexed(b, outline.runs);
    if (!read) return true;
    // Reading on from the end of the chapter, as from the start: the
    // counters are those after it, and no book start follows. The buffer
    // is left to the next book until then.
    b.resume_at = b.reader.base + static_cast<long long>(b.reader.begin);
    ps.spare_block = release_block(b.reader);
    b.reading = true;
    b.has_pending = false;
    b.rest_checked = true;
    b.builder.usable = false;
    // A chapter that runs to the file's end leaves the reader there, its
    // counters maybe in a chapter before it (one past the book's last is
    // looked for from its last piece): as at the end of a full reading,
    // any chapter after this is read from the start again.
    if (!outline.runs.empty() && outline.runs.back().chapter == b.chapter)
        b.cursor.chapter = INT_MAX;
    return true;
}

// Gathers verses `first` to `last` (all: 1 to INT_MAX) of chapter `chapter`
// of the book, unless the chapter gathered holds them.
void gather_chapter(ParallelState& ps, ParallelBook& b, int chapter, int column, int first,
                    int last) {
    if (!b.readable) return;
    if (b.chapter == chapter && b.column == column && b.first_wanted <= first &&
        last <= b.last_wanted)
        return;
    if (b.chapter == chapter) b.reading = false;  // read it again
    const bool was_whole = b.first_wanted == 1 && b.last_wanted == INT_MAX && !b.pieces.empty();
    b.closed_chapter = was_whole ? b.chapter : -1;
    b.closed_last = was_whole ? b.pieces.back().verse : 0;
    b.chapter = chapter;
    b.column = column;
    b.first_wanted = first;
    b.last_wanted = last;
    b.text_size = 0;
    b.pieces.clear();
    errno = 0;
    bool read = false;
    if (!b.runs.empty()) {
        read = gather_indexed(b, b.runs);
    } else if (!gather_from_index(ps, b, read)) {
        read = gather_reading_on(ps, b);
    }
    if (!read) {
        const int error = b.reader.read_errno != 0 ? b.reader.read_errno : errno;
        book_failure(ps, b, "read", error);
        b.readable = false;
        b.pieces.clear();
        return;
    }
    // Verses rise within a chapter unless a book starts again.
    if (!std::is_sorted(b.pieces.begin(), b.pieces.end(), piece_less))
        std::stable_sort(b.pieces.begin(), b.pieces.end(), piece_less);
}

// Book `book` of edition `t`, opened on first use in this request.
ParallelBook& parallel_book(ParallelState& ps, BookMemory& memory, Translation t, int book) {
    for (const auto& b : ps.books) {
        if (b->edition == t && b->book == book) return *b;
    }
    auto b = std::make_unique<ParallelBook>();
    b->edition = t;
    b->book = book;
    b->memory = &memory;
    b->path = book_path(t, book, folder_of(ps, t));
    const TranslationProfile& profile = profile_of(t);
    b->label.append(profile.short_name).append(" ").append(profile.books.names[book]).append(" ");
    // Most requests read a few chapters of each parallel book.
    b->reader.block = parallel_read_block;
    take_spare_block(ps, b->reader);
    if (!open_pieces(b->reader, b->path.c_str())) {
        book_failure(ps, *b, errno == EIO ? "read" : "open", errno);
    } else if (!b->reader.regular) {
        book_failure(ps, *b, "open", ENODEV);
    } else if (b->reader.stamp.size > max_book_bytes) {
        book_failure(ps, *b, "read", 0, "larger than any book file");
    } else {
        b->readable = true;
        const BookIndex* index = find_book_index(memory, b->path, b->reader.stamp, VerseCursor{});
        if (index != nullptr) b->runs = index->runs;
    }
    ps.books.push_back(std::move(b));
    return *ps.books.back();
}

long long now_ns() {
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<unsigned long long>(st.st_dev);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    s.size = static_cast<long long>(st.st_size);
    s.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

// The map file at `path` as remembered, or read afresh when it changed or
// had changed just before it was read; null when there is no such file. A
// file that cannot be read or indexed, or is larger than any map, is
// reported and counts as no map.
LoadedMap* map_at(ParallelState& ps, const std::string& path) {
    struct stat st;
    int fd = open_regular(path, st);
    if (fd < 0 && errno == ENOENT) return nullptr;
    LoadedMap* m = nullptr;
    for (const auto& known : ps.loaded_maps) {
        if (known->path == path) m = known.get();
    }
    if (m != nullptr && fd >= 0 && m->stamp == stamp_of(st)) {
        ::close(fd);
        return m;
    }
    if (m == nullptr) {
        ps.loaded_maps.push_back(std::make_unique<LoadedMap>());
        m = ps.loaded_maps.back().get();
    }
    const long long read_at = now_ns();
    m->path = path;
    m->present = false;
    m->stamp = FileStamp{};
    // The chapters found in the map read before are let go with it.
    const unsigned reads = m->map.chapters_read;
    m->map = VersificationMap{};
    m->map.chapters_read = reads + 1;
    if (fd < 0) {
        map_failure(ps, path, errno);
        return m;
    }
    std::string text;
    // One byte past the size it had, to see the end (or that it grew); a
    // file read to the size it had is read as it stood then.
    const size_t stated = static_cast<size_t>(std::min<long long>(st.st_size, max_map_bytes));
    text.resize(stated + 1);
    size_t size = 0;
    for (;;) {
        if (size == stated && static_cast<long long>(stated) == st.st_size && size > 0) break;
        if (size == text.size()) {
            if (static_cast<long long>(size) > max_map_bytes) break;
            text.resize(std::min<size_t>(size * 2, max_map_bytes + 1));
        }
        ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n > 0) {
            size += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            int error = errno;
            ::close(fd);
            map_failure(ps, path, error);
            return m;
        }
    }
    ::close(fd);
    if (static_cast<long long>(size) > max_map_bytes) {
        map_failure(ps, path, 0, "larger than any versification map");
        return m;
    }
    text.resize(size);
    std::string why;
    if (!index_versification_map(std::move(text), m->map, why)) {
        map_failure(ps, path, 0, why.c_str());
        return m;
    }
    m->present = true;
    // A map that may yet change within its stamp is not kept as read.
    const FileStamp stamp = stamp_of(st);
    if (stamp_settled(stamp, read_at)) m->stamp = stamp;
    return m;
}

// The map at `path`, in the book folder of `t`, as the edition's search
// index sums it up: its versification and the chapters its lines name,
// with those chapters' runs (then the map is never read), else the lines
// left unread until one of those chapters is looked up. Null when the
// index holds no sound summary, or the map no longer has the size and time
// it had then or changed too late for the index to show it.
LoadedMap* summarized_map(ParallelState& ps, Translation t, const std::string& path) {
    IndexedMap summary;
    PackedMapRuns packed;
    if (!read_map_summary(index_of(ps, t), t, summary, packed)) return nullptr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const FileStamp stamp = stamp_of(st);
    if (stamp.size != summary.size || stamp.modified_ns != summary.modified_ns ||
        !written_after(index_of(ps, t), stamp.changed_ns))
        return nullptr;
    LoadedMap* m = nullptr;
    for (const auto& known : ps.loaded_maps) {
        if (known->path == path) m = known.get();
    }
    if (m != nullptr && m->present && m->stamp == stamp) return m;
    if (m == nullptr) {
        ps.loaded_maps.push_back(std::make_unique<LoadedMap>());
        m = ps.loaded_maps.back().get();
    }
    m->path = path;
    m->present = true;
    // Kept as it stands only once a later change is sure to show.
    m->stamp = stamp_settled(stamp, now_ns()) ? stamp : FileStamp{};
    const unsigned reads = m->map.chapters_read;
    m->map = VersificationMap{};
    m->map.chapters_read = reads + 1;
    m->map.versification.assign(summary.versification, summary.versification_size);
    m->edition = t;
    if (packed.size > 0) {
        // Every chapter's runs are there: the map is not read.
        m->map.runs_packed = true;
        m->map.packed = std::move(packed);
    } else {
        m->map.lines_unread = !packed.chapters.empty();
        m->map.unread_chapters = std::move(packed.chapters);
    }
    return m;
}

// The map in the edition's book folder, else where the importer wrote it
// (beside the single-file source of the King James and World English). A
// parallel edition's, in the last passage of a process, from its summary
// where the search index holds a sound one.
VersificationMap* find_map(ParallelState& ps, Translation t, bool parallel) {
    std::string folder = folder_of(ps, t);
    std::string in_folder = folder + "/" + profile_of(t).book_folder + "/" + versification_map_file;
    if (parallel && ps.passage_last) {
        if (LoadedMap* m = summarized_map(ps, t, in_folder)) return &m->map;
    }
    std::string written = folder + "/" + relative_versification_map_path(t);
    LoadedMap* m = map_at(ps, in_folder);
    if (m == nullptr && written != in_folder) m = map_at(ps, written);
    return m != nullptr && m->present ? &m->map : nullptr;
}

// The map of `t` as found for this request (`parallel`: as a parallel
// edition's).
VersificationMap* map_of(ParallelState& ps, Translation t, bool parallel) {
    int i = static_cast<int>(t);
    if (!ps.request_maps_found[i]) {
        ps.request_maps[i] = find_map(ps, t, parallel);
        ps.request_maps_found[i] = true;
    }
    return ps.request_maps[i];
}

// Reads whole the map taken from its summary, before a chapter it has
// lines of is looked up; one that can no longer be read is reported and has
// no lines, and one gone since has none either.
[[gnu::noinline]] void read_whole(ParallelState& ps, VersificationMap* map) {
    for (const auto& m : ps.loaded_maps) {
        if (&m->map != map) continue;
        m->stamp = FileStamp{};  // not taken as read
        map_at(ps, m->path);
        m->map.lines_unread = false;
        m->map.unread_chapters.clear();
        return;
    }
}

// Reads the runs of the map taken from its summary, before a chapter they
// hold is looked up; runs that cannot be read or are unsound leave the map
// to be read whole.
[[gnu::noinline]] void read_packed(ParallelState& ps, VersificationMap* map) {
    for (const auto& m : ps.loaded_maps) {
        if (&m->map != map) continue;
        if (!read_map_runs(index_of(ps, m->edition), map->packed)) read_whole(ps, map);
        return;
    }
}

// Tells the sink of the malformed line of `runs`, a chapter of `map`.
[[gnu::noinline]] void report_bad_runs(const ParallelState& ps, const VersificationMap* map,
                                       BookRuns& runs) {
    runs.reported = true;
    for (const auto& m : ps.loaded_maps) {
        if (&m->map == map) map_failure(ps, m->path, 0, runs.why.c_str());
    }
}

// The runs of the chapter of `v` in the map, a malformed line of them
// reported the first time.
[[gnu::always_inline]] inline const BookRuns* runs_of(ParallelState& ps, VersificationMap* map,
                                                      const VerseRef& v) {
    if (map == nullptr) return nullptr;
    if (unread_for(*map, v.book, v.chapter)) {
        read_whole(ps, map);
    } else if (packed_unread_for(*map, v.book, v.chapter)) {
        read_packed(ps, map);
    }
    BookRuns* runs = book_runs(*map, v.book, v.chapter);
    if (map->packed_unsound) {
        // The index's runs of the chapter are not what it writes: the map's
        // lines say it.
        read_whole(ps, map);
        runs = book_runs(*map, v.book, v.chapter);
    }
    if (runs != nullptr && runs->bad && !runs->reported) report_bad_runs(ps, map, *runs);
    return runs;
}

// The identity a verse is mapped by: the Hebrew psalter shares the
// versification of the psalms.
const BookIdentity* mapping_identity(const BookIdentity* id) {
    static const BookIdentity* const hebrew = identity_of_osis("PsHeb");
    static const BookIdentity* const psalms = identity_of_osis("Ps");
    return id == hebrew ? psalms : id;
}

// The additions to Esther: the Vulgate's Esther goes on past 10:3 with
// them, and the King James Apocrypha has them as a book of their own,
// numbered as the Vulgate numbers them but for chapter 15, which begins
// there with three verses that the King James leaves out, and where two
// verses of each stand for one of the other. The King James verses that the
// maps lead through are always those of the book; in an edition whose list
// has no such book, they are Esther past 10:3.
bool is_addition(const VerseRef& v) {
    return v.chapter > 10 || (v.chapter == 10 && v.verse > 3);
}

// The Vulgate's numbers of the additions ("AddEsth" here as on the King
// James side) against the King James ones, in the map's own form.
VersificationMap& additions_map(ParallelState& ps) {
    VersificationMap& map = ps.additions;
    if (!ps.additions_read) {
        ps.additions_read = true;
        std::string why;
        parse_versification_map(
            "> AddEsth 15:1 -\n"
            "> AddEsth 15:2 -\n"
            "> AddEsth 15:3 -\n"
            "> AddEsth 15:4-12 AddEsth 15:1\n"
            "> AddEsth 15:13 AddEsth 15:10\n"
            "> AddEsth 15:14 AddEsth 15:10\n"
            "> AddEsth 15:15 AddEsth 15:11-12\n"
            "> AddEsth 15:16-19 AddEsth 15:13\n"
            "< AddEsth 10:1 -\n"
            "< AddEsth 10:2 -\n"
            "< AddEsth 10:3 -\n"
            "< AddEsth 15:1-9 AddEsth 15:4\n"
            "< AddEsth 15:10 AddEsth 15:13-14\n"
            "< AddEsth 15:11 AddEsth 15:15\n"
            "< AddEsth 15:12 AddEsth 15:15\n"
            "< AddEsth 15:13-16 AddEsth 15:16\n",
            map, why);
    }
    return map;
}

// Whether `t` has the additions inside its Esther (no book of them).
bool additions_in_esther(Translation t) {
    static const BookIdentity* const additions = identity_named("AddEsth");
    return book_with_identity(t, additions) == 0;
}

// Whether `book` is Esther or its additions, which the maps lead through
// with the additions' own numbers.
inline bool of_esther(const BookIdentity* book) {
    static const BookIdentity* const esther = identity_named("Esth");
    static const BookIdentity* const additions = identity_named("AddEsth");
    return book == esther || book == additions;
}

// corresponding_verses for a verse that is not its own King James verse,
// or of Esther or its additions.
[[gnu::noinline]] void corresponding_through_kjv(ParallelState& ps, Translation from,
                                                 Translation to, const VerseRef& v,
                                                 const BookRuns* from_runs,
                                                 VersificationMap* to_map,
                                                 std::vector<VerseRef>& out) {
    static const BookIdentity* const esther = identity_named("Esth");
    static const BookIdentity* const additions = identity_named("AddEsth");
    std::vector<VerseRef>& kjv = ps.kjv;
    std::vector<VerseRef>& added = ps.added;
    std::vector<VerseRef>& back = ps.back;
    kjv.clear();
    map_to_kjv(from_runs, v, kjv);
    added.clear();
    for (VerseRef k : kjv) {
        if (k.book == esther && is_addition(k) && additions_in_esther(from)) {
            k.book = additions;
            map_to_kjv(additions_map(ps), k, added);
        } else {
            added.push_back(k);
        }
    }
    for (const VerseRef& k : added) {
        back.clear();
        if (k.book == additions && additions_in_esther(to)) {
            map_from_kjv(additions_map(ps), k, back);
            for (VerseRef& a : back)
                a.book = is_addition(a) ? esther : nullptr;
        } else {
            back.push_back(k);
        }
        for (const VerseRef& b : back) {
            if (b.book == nullptr) continue;
            map_from_kjv(runs_of(ps, to_map, b), b, out);
            if (out.size() >= static_cast<size_t>(max_map_verses)) {
                out.resize(max_map_verses);
                return;
            }
        }
    }
}

// Whether `lead` tells how verse `v` of `from` leads to its edition.
inline bool leads_from(const ChapterLead& lead, Translation from, const VerseRef& v) {
    return lead.book == v.book && lead.book != nullptr && lead.chapter == v.chapter &&
           lead.from == from &&
           (lead.from_map == nullptr || lead.from_map->chapters_read == lead.from_reads) &&
           (lead.to_map == nullptr || lead.to_map->chapters_read == lead.to_reads);
}

// The verses of `to` that verse `v` of `from` corresponds to, at most
// max_map_verses of them; some may repeat.
void corresponding_verses(ParallelState& ps, Translation from, Translation to, const VerseRef& v,
                          std::vector<VerseRef>& out) {
    out.clear();
    ChapterLead& lead = ps.leads[static_cast<int>(to)];
    lead.book = nullptr;
    VersificationMap* from_map = map_of(ps, from, false);
    VersificationMap* to_map = map_of(ps, to, true);
    lead.chapter = v.chapter;
    lead.from = from;
    lead.from_map = from_map;
    lead.to_map = to_map;
    lead.from_reads = from_map != nullptr ? from_map->chapters_read : 0;
    lead.at = 0;
    if (from_map != nullptr && to_map != nullptr && !from_map->versification.empty() &&
        from_map->versification == to_map->versification) {
        lead.to_reads = to_map->chapters_read;
        lead.same = true;
        lead.book = v.book;
        out.push_back(v);
        return;
    }
    const BookRuns* from_runs = runs_of(ps, from_map, v);
    // Mostly a verse is its own King James verse, no addition to Esther: then
    // only the way back is looked up, and so for the chapter's next verses.
    if ((from_runs == nullptr || from_runs->bad || from_runs->to_kjv.empty()) &&
        v.book != nullptr && !of_esther(v.book)) {
        lead.to_runs = runs_of(ps, to_map, v);
        // Read after the chapter of `from`, which reading it may have let go.
        lead.from_reads = from_map != nullptr ? from_map->chapters_read : 0;
        lead.to_reads = to_map != nullptr ? to_map->chapters_read : 0;
        lead.same = false;
        lead.book = from_map == to_map && from_map != nullptr ? nullptr : v.book;
        map_from_kjv_onward(lead.to_runs, v, lead.at, out);
        if (out.size() > static_cast<size_t>(max_map_verses)) out.resize(max_map_verses);
        return;
    }
    corresponding_through_kjv(ps, from, to, v, from_runs, to_map, out);
}

// corresponding_verses for the verses printed, a chapter's next verses
// looked up as the first of them was.
[[gnu::always_inline]] inline void verses_led_to(ParallelState& ps, Translation from,
                                                 Translation to, const VerseRef& v,
                                                 std::vector<VerseRef>& out) {
    ChapterLead& lead = ps.leads[static_cast<int>(to)];
    if (!leads_from(lead, from, v)) {
        corresponding_verses(ps, from, to, v, out);
        return;
    }
    out.clear();
    if (lead.same) {
        out.push_back(v);
        return;
    }
    map_from_kjv_onward(lead.to_runs, v, lead.at, out);
    if (out.size() > static_cast<size_t>(max_map_verses)) out.resize(max_map_verses);
}

// Whether run `r` ends before verse `v`.
bool ends_before(const ShownRun& r, const ShownVerse& v) {
    if (r.book != v.book) return r.book < v.book;
    if (r.last_chapter != v.chapter) return r.last_chapter < v.chapter;
    return r.last < v.verse;
}

// Whether verse `v`, of `b`'s chapter gathered whole and at `at` among its
// pieces, is the first the book holds in it, and the chapter before was
// gathered whole and ended on the last verse of `run`.
bool opens_after(const ParallelBook& b, const ShownRun& run, const ShownVerse& v,
                 std::vector<ParallelPiece>::const_iterator at) {
    // The chapter below `v`'s, not the one above the one before: a verse
    // paired by number has the chapter counter of the book shown, which
    // stops at INT_MAX.
    return b.first_wanted == 1 && b.last_wanted == INT_MAX && at == b.pieces.cbegin() &&
           b.closed_chapter >= 0 && v.chapter - 1 == b.closed_chapter &&
           run.last_chapter == b.closed_chapter && run.last == b.closed_last;
}

// Notes verse `v` of edition `t`, read from `b` (where its pieces begin at
// `at`), as printed; false when it was already.
bool first_showing(ParallelState& ps, Translation t, const ParallelBook& b, const ShownVerse& v,
                   std::vector<ParallelPiece>::const_iterator at) {
    std::vector<ShownRun>& runs = ps.shown[static_cast<int>(t)];
    // Verses mostly come in order: the end is tried first.
    if (runs.empty() || ends_before(runs.back(), v)) {
        ShownRun* last = runs.empty() ? nullptr : &runs.back();
        if (last != nullptr && last->book == v.book &&
            ((last->last_chapter == v.chapter && last->last + 1 == v.verse) ||
             opens_after(b, *last, v, at))) {
            last->last_chapter = v.chapter;
            last->last = v.verse;
        } else {
            runs.push_back(ShownRun{v.book, v.chapter, v.verse, v.chapter, v.verse});
        }
        return true;
    }
    auto run = std::lower_bound(runs.begin(), runs.end(), v, ends_before);
    if (run->book == v.book && (run->first_chapter < v.chapter ||
                                (run->first_chapter == v.chapter && run->first <= v.verse)))
        return false;
    runs.insert(run, ShownRun{v.book, v.chapter, v.verse, v.chapter, v.verse});
    return true;
}

// Whether display text shows nothing but verse marks and blanks.
bool shows_nothing(const char* p, const char* end) {
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\n') {
            ++p;
        } else if (*p == '|' && p + 1 < end && p[1] == ' ') {
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<Translation>& parallel_editions(const ReadingState& state) {
    return state.parallels.editions;
}

void set_parallel_editions(ReadingState& state, const std::vector<Translation>& list) {
    state.parallels.editions = list;
}

bool parallels_on(const ReadingState& state) {
    return !state.parallels.editions.empty();
}

bool parse_edition_words(const char* text, std::vector<Translation>& out, std::string& why) {
    std::vector<Translation> found;
    const char* p = text;
    for (;;) {
        while (*p == ',' || is_scan_space(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != ',' && !is_scan_space(static_cast<unsigned char>(*p)))
            ++p;
        std::string word(start, static_cast<size_t>(p - start));
        std::string lower;
        for (char c : word)
            lower += static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
        Translation t;
        if (!translation_of_word(lower.c_str(), t)) {
            why = word + ": not an edition (" + edition_words() + ")";
            return false;
        }
        if (std::find(found.begin(), found.end(), t) != found.end()) {
            why = word + ": named twice";
            return false;
        }
        found.push_back(t);
    }
    out = found;
    return true;
}

std::string parallel_editions_answer(const ReadingState& state) {
    const Translation current = state.edition;
    std::string answer = "Parallel editions:";
    bool any = false;
    bool current_named = false;
    for (Translation t : state.parallels.editions) {
        if (t == current) {
            current_named = true;
            continue;
        }
        answer += ' ';
        answer += profile_of(t).short_name;
        any = true;
    }
    if (!any) answer += " none";
    if (current_named) {
        answer += " (";
        answer += profile_of(current).short_name;
        answer += ", the edition shown, is left out)";
    }
    return answer;
}

void begin_parallel_request(ReadingState& state) {
    ParallelState& ps = state.parallels;
    ps.books.clear();
    for (ChapterLead& lead : ps.leads)
        lead = ChapterLead{};
    for (bool& r : ps.reported)
        r = false;
    for (bool& f : ps.request_maps_found)
        f = false;
    for (int i = 0; i < edition_count; ++i) {
        close_index_file(ps.indexes[i]);
        ps.indexes_tried[i] = false;
        ps.folders_found[i] = false;
    }
}

void begin_parallel_passage(ReadingState& state, bool last, bool one_verse) {
    state.parallels.passage_last = last;
    state.parallels.passage_one_verse = one_verse;
    for (std::vector<ShownRun>& runs : state.parallels.shown)
        runs.clear();
}

void print_parallels(ReadingState& state, OutputBlock& block, int book, int chapter, int verse,
                     std::string* copy) {
    Translation current = state.edition;
    const BookIdentity* id = book_identity(current, book);
    if (id == nullptr) return;
    VerseRef here{mapping_identity(id), chapter, verse};
    ParallelState& ps = state.parallels;
    std::vector<VerseRef>& targets = ps.targets;
    const int column = settle_wrap_column(state);
    for (Translation t : ps.editions) {
        if (t == current) continue;
        verses_led_to(ps, current, t, here, targets);
        ChapterLead& lead = ps.leads[static_cast<int>(t)];
        for (const VerseRef& target : targets) {
            if (target.verse < 1) continue;
            if (!lead.target_known || lead.target != target.book) {
                lead.target_known = true;
                lead.target = target.book;
                lead.position = book_with_identity(t, target.book);
                lead.open = lead.position != 0 ? &parallel_book(ps, state.books, t, lead.position)
                                               : nullptr;
            }
            const int position = lead.position;
            if (position == 0) continue;
            ParallelBook& b = *lead.open;
            // One verse leads to a few of a chapter: only those are formatted.
            int first = 1, last = INT_MAX;
            if (ps.passage_one_verse) {
                first = last = target.verse;
                for (const VerseRef& other : targets) {
                    if (other.book != target.book || other.chapter != target.chapter) continue;
                    first = std::min(first, std::max(other.verse, 1));
                    last = std::max(last, other.verse);
                }
            }
            gather_chapter(ps, b, target.chapter, column, first, last);
            const auto range = pieces_of(b.pieces, target.verse);
            if (range.first == range.second) continue;
            // Several verses may lead to one: it is printed under the first.
            if (!first_showing(ps, t, b, ShownVerse{position, target.chapter, target.verse},
                               range.first))
                continue;
            const std::string_view label = b.label;
            const size_t line_room = label.size() + max_verse_prefix;
            // Room for the whole verse at once, so that an empty one can be
            // taken back (a verse too long for one block is never empty).
            size_t need = 1;
            for (auto it = range.first; it != range.second; ++it)
                need += line_room + it->length;
            const bool whole = need <= output_block_size;
            if (whole) block_room(block, need);
            const size_t verse_start = block.used;
            const size_t copy_start = copy != nullptr ? copy->size() : 0;
            bool line_open = false;
            bool blank = true;
            for (auto it = range.first; it != range.second; ++it) {
                // "%s %s %d:%-6d%s", built in place.
                char* const start = block_room(block, line_room + it->length);
                char* p = start;
                std::memcpy(p, label.data(), label.size());
                p += label.size();
                p += format_verse_prefix(p, target.chapter, it->verse);
                const size_t length = it->length;
                std::memcpy(p, b.text.get() + it->offset, length);
                line_open = length == 0 || p[length - 1] != '\n';
                blank = blank && shows_nothing(p, p + length);
                p += length;
                block.used += static_cast<size_t>(p - start);
                if (copy != nullptr) copy->append(start, static_cast<size_t>(p - start));
            }
            // A verse the edition leaves empty prints no line.
            if (whole && blank) {
                block.used = verse_start;
                if (copy != nullptr) copy->resize(copy_start);
                continue;
            }
            if (line_open) {
                *block_room(block, 1) = '\n';
                block.used += 1;
                if (copy != nullptr) copy->push_back('\n');
            }
        }
    }
}

int book_in_edition(Translation from, int book, Translation to) {
    const BookIdentity* id = book_identity(from, book);
    if (id == nullptr) return 0;
    const int position = book_with_identity(to, id);
    return position != 0 ? position : book_with_identity(to, mapping_identity(id));
}

std::vector<EditionVerse> verses_in_edition(ReadingState& state, Translation from, int book,
                                            int chapter, int verse, Translation to) {
    std::vector<EditionVerse> out;
    const BookIdentity* id = book_identity(from, book);
    if (id == nullptr) return out;
    std::vector<VerseRef>& targets = state.parallels.targets;
    corresponding_verses(state.parallels, from, to, VerseRef{mapping_identity(id), chapter, verse},
                         targets);
    for (const VerseRef& target : targets) {
        const int position = book_with_identity(to, target.book);
        if (position != 0 && target.verse >= 1)
            out.push_back({position, target.chapter, target.verse});
    }
    return out;
}

}  // namespace lectoran
