#include "scripture/search_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scripture/atomic_file.h"
#include "scripture/book_files.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/search_fold.h"
#include "scripture/search_index_format.h"
#include "scripture/search_text.h"
#include "scripture/versification_map.h"
#include "scripture/worker_threads.h"

namespace lectoran {

namespace {

// The checksum of the parts checked at opening: the header (without its
// checksum), the map's summary, the books, the words' ends and the words,
// and the blocks' checksums, of `data` laid out as `l` says.
uint64_t opening_checksum(const unsigned char* data, const IndexLayout& l) {
    IndexHeader header;
    std::memcpy(&header, data, sizeof header);
    header.checksum = 0;
    uint64_t h = checksum_of(reinterpret_cast<const unsigned char*>(&header), sizeof header);
    const uint64_t parts[3][2] = {
        {l.map, l.pieces}, {l.word_ends, l.postings}, {l.piece_sums, l.size}};
    for (const auto& part : parts) {
        h = (h ^ checksum_of(data + part[0], part[1] - part[0])) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

// Why an index whose bytes differ from the checksums it records is refused.
constexpr char checksum_mismatch[] = "its checksum does not agree with its contents";
constexpr char words_astray[] = "its words do not agree with their bounds";

// Per byte: its lower case when it is an ASCII letter or digit, else a
// blank, which ends a word.
constexpr std::array<char, 256> word_bytes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = ' ';
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) table[c] = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') table[c] = static_cast<char>(c + ('a' - 'A'));
    }
    return table;
}();

// The blanks after the text of a piece that the word reader reads past.
constexpr size_t slack = 16;

// The 8 bytes at p (a word's, with `slack` bytes readable after it), of
// which only the first `n` (up to 8) are kept.
inline uint64_t head_of(const char* p, size_t n) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return n >= 8 ? x : x & ((uint64_t{1} << (8 * n)) - 1);
}

// The words met so far, in a flat table open to the next free slot, each
// with its postings so far: the numbers of the pieces that hold it, as
// deltas in LEB128, in a chain of small blocks of one shared store.
struct WordTable {
    static constexpr uint32_t block = 32;  // a block: the next one's place, then its bytes
    struct Word {
        uint64_t head;  // its first 8 bytes (fewer, padded with zeros)
        uint64_t hash;
        uint32_t start, end;   // bytes[start, end)
        uint32_t first_piece;  // the first piece that held it
        uint32_t last_piece;   // the last piece that held it, plus 1
        uint32_t first_block, last_block, last_fill;
        uint32_t posting_bytes;
    };
    std::string bytes;  // the words, one after another
    std::vector<Word> words;
    std::vector<uint32_t> slots;  // word number plus 1, or 0 for a free slot
    std::string store;            // the postings' blocks

    // Made ready by the thread that fills it, which then touches its
    // slots first.
    void open() { slots.assign(1u << 14, 0); }

    void grow() {
        std::vector<uint32_t> bigger(slots.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t id = 0; id < words.size(); ++id) {
            size_t at = words[id].hash & mask;
            while (bigger[at] != 0)
                at = (at + 1) & mask;
            bigger[at] = id + 1;
        }
        slots.swap(bigger);
    }

    uint32_t new_block() {
        const uint32_t at = static_cast<uint32_t>(store.size());
        store.append(block, '\0');
        return at;
    }

    // Appends `value` to the postings of word `w`.
    void append_posting(Word& w, uint32_t value) {
        do {
            if (w.last_fill == block - 4) {
                const uint32_t next = new_block();
                std::memcpy(store.data() + w.last_block, &next, 4);
                w.last_block = next;
                w.last_fill = 0;
            }
            const unsigned char byte =
                static_cast<unsigned char>(value >= 0x80 ? (value & 0x7F) | 0x80 : value);
            store[w.last_block + 4 + w.last_fill++] = static_cast<char>(byte);
            ++w.posting_bytes;
            value >>= 7;
        } while (value != 0);
    }

    // Copies the postings of word `id` but the first `skip` bytes (fewer
    // than a block holds) to `out`.
    char* copy_postings(uint32_t id, char* out, uint32_t skip) const {
        const Word& w = words[id];
        uint32_t left = w.posting_bytes - skip, at = w.first_block, from = skip;
        while (left > 0) {
            const uint32_t n = std::min(left, block - 4 - from);
            std::memcpy(out, store.data() + at + 4 + from, n);
            out += n;
            left -= n;
            from = 0;
            std::memcpy(&at, store.data() + at, 4);
        }
        return out;
    }

    // Records that piece `piece` (no lower than any before) holds the `n`
    // bytes at w, a word with `slack` bytes readable after it.
    void add(const char* w, size_t n, uint32_t piece) {
        constexpr uint64_t k = 0x9E3779B97F4A7C15ULL;
        const uint64_t head = head_of(w, n);
        uint64_t h = (head ^ n) * k;
        for (size_t i = 8; i < n; i += 8)
            h = (h ^ (h >> 29) ^ head_of(w + i, n - i)) * k;
        h ^= h >> 32;
        const size_t mask = slots.size() - 1;
        size_t at = h & mask;
        uint32_t id;
        for (;;) {
            const uint32_t slot = slots[at];
            if (slot == 0) {
                id = static_cast<uint32_t>(words.size());
                slots[at] = id + 1;
                const uint32_t start = static_cast<uint32_t>(bytes.size());
                bytes.append(w, n);
                const uint32_t first = new_block();
                words.push_back({head, h, start, static_cast<uint32_t>(bytes.size()), piece, 0,
                                 first, first, 0, 0});
                if (words.size() * 2 > slots.size()) grow();
                break;
            }
            id = slot - 1;
            const Word& known = words[id];
            if (known.hash == h && known.head == head && known.end - known.start == n &&
                (n <= 8 || std::memcmp(bytes.data() + known.start + 8, w + 8, n - 8) == 0))
                break;
            at = (at + 1) & mask;
        }
        Word& word = words[id];
        if (word.last_piece != piece + 1) {
            // The first piece is stored as it is, each later one as the step from the one before.
            append_posting(word, word.last_piece == 0 ? piece : piece + 1 - word.last_piece);
            word.last_piece = piece + 1;
        }
    }

    std::string_view word(uint32_t id) const {
        return {bytes.data() + words[id].start, words[id].end - words[id].start};
    }
};

// A piece's text as the index reads its words: every letter and digit of
// its words and notes lower-cased, every other byte a blank, a blank for
// each mark and each note's end.
struct WordText {
    std::unique_ptr<char[]> text;
    size_t size = 0, capacity = 0;

    // Makes room for `n` bytes more than it holds, and the slack after them.
    void reserve(size_t n) {
        if (size + n + slack <= capacity) return;
        const size_t grown = std::max(capacity * 2, size + n + slack);
        auto bigger = std::make_unique<char[]>(grown);
        if (size > 0) std::memcpy(bigger.get(), text.get(), size);
        text = std::move(bigger);
        capacity = grown;
    }
    void blank() { text[size++] = ' '; }
    // Takes the `n` bytes at p, which the folding leaves as they are.
    void take(const unsigned char* p, size_t n) {
        char* out = text.get() + size;
        size_t i = 0;
#ifdef __SSE2__
        // Sixteen at a time: a letter or digit is kept, lower-cased; any other
        // byte (bytes of 0x80 or above are never given here) is a blank.
        const __m128i case_bit = _mm_set1_epi8(0x20);
        for (; i + 16 <= n; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i lower = _mm_or_si128(b, case_bit);
            const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                                 _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)),
                                                _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)));
            const __m128i kept =
                _mm_or_si128(_mm_and_si128(letter, lower), _mm_and_si128(digit, b));
            const __m128i blanks = _mm_andnot_si128(_mm_or_si128(letter, digit), case_bit);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(kept, blanks));
        }
#endif
        for (; i < n; ++i)
            out[i] = word_bytes[p[i]];
        size += n;
    }
};

// Adds each word of `text` (runs of bytes other than blanks) to `table`
// as held by piece `piece`.
void add_words(WordText& text, WordTable& table, uint32_t piece) {
    std::memset(text.text.get() + text.size, ' ', slack);
    const char* const base = text.text.get();
    const size_t n = text.size;
    size_t i = 0;
#ifdef __SSE2__
    // The blanks after the text end every word and every search; the
    // search for a word's start stops at the first of them.
    const __m128i blank = _mm_set1_epi8(' ');
    auto blanks_at = [&](size_t at) {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at)), blank)));
    };
    while (i < n) {
        for (;;) {
            const unsigned others = ~blanks_at(i) & 0xFFFFu;
            if (others != 0) {
                i += static_cast<size_t>(__builtin_ctz(others));
                break;
            }
            i += 16;
            if (i >= n) return;
        }
        if (i >= n) return;
        const size_t start = i;
        for (;;) {
            const unsigned blanks = blanks_at(i);
            if (blanks != 0) {
                i += static_cast<size_t>(__builtin_ctz(blanks));
                break;
            }
            i += 16;
        }
        table.add(base + start, i - start, piece);
    }
#else
    while (i < n) {
        while (i < n && base[i] == ' ')
            ++i;
        if (i == n) break;
        const size_t start = i;
        while (base[i] != ' ')
            ++i;
        table.add(base + start, i - start, piece);
    }
#endif
}

// The first '<' or carriage return at or after p, or `end`.
const unsigned char* next_special(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, cr))));
        if (stops != 0) return p + __builtin_ctz(stops);
    }
#endif
    while (p < end && *p != '<' && *p != '\r')
        ++p;
    return p;
}

// The first byte of 0x80 or above in [p, end), or `end`.
const unsigned char* next_non_ascii(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    for (; end - p >= 16; p += 16) {
        const unsigned high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (high != 0) return p + __builtin_ctz(high);
    }
#endif
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// Makes the word text of `piece` as build_search_text would make its words
// and notes, folded (a mark, a note's start or end is no part of a word,
// another tag and a carriage return drop out and join what stands on either
// side), and advances `cursor` by its tags. False, with `cursor` and `text`
// to be discarded, when a byte of 0x80 or above begins no whole character
// in its run: the run's text must then be joined and folded again, as only
// build_search_text does.
bool make_word_text(std::string_view piece, VerseCursor& cursor, WordText& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(piece.data());
    const unsigned char* const end = p + piece.size();
    text.size = 0;
    text.reserve(piece.size() + max_fold);
    // A run of plain bytes [from, to).
    auto run = [&](const unsigned char* from, const unsigned char* to) {
        while (from < to) {
            const unsigned char* const high = next_non_ascii(from, to);
            text.take(from, static_cast<size_t>(high - from));
            if (high == to) return true;
            char folded[max_fold];
            size_t written = 0;
            const size_t length =
                fold_character(high, static_cast<size_t>(to - high), folded, written);
            if (length == 0) return false;
            text.reserve(written + static_cast<size_t>(end - high));
            for (size_t i = 0; i < written; ++i)
                text.text[text.size++] = word_bytes[static_cast<unsigned char>(folded[i])];
            from = high + length;
        }
        return true;
    };
    while (p < end) {
        const unsigned char* stop = next_special(p, end);
        if (stop != p && !run(p, stop)) return false;
        if (stop == end) break;
        if (*stop == '<') {
            const int tag =
                tag_index(reinterpret_cast<const char*>(stop), static_cast<size_t>(end - stop));
            count_tag(tag, cursor);
            if (tag >= verse_tag) text.blank();
            p = reinterpret_cast<const unsigned char*>(past_tag(
                reinterpret_cast<const char*>(stop + 1), reinterpret_cast<const char*>(end)));
            continue;
        }
        // A carriage return is dropped; a tag right after it is dropped
        // without its effect, and any other byte is a run of its own.
        p = stop + 1;
        if (p == end) break;
        if (*p == '<') {
            p = reinterpret_cast<const unsigned char*>(
                past_tag(reinterpret_cast<const char*>(p + 1), reinterpret_cast<const char*>(end)));
        } else {
            if (!run(p, p + 1)) return false;
            ++p;
        }
    }
    return true;
}

// Appends to `text` the `n` bytes of a built text segment at `from`,
// which end where `ends` say (or at its end), a blank after each.
void take_segment(const char* from, size_t n, const std::vector<size_t>* ends, WordText& text) {
    text.reserve(n + (ends != nullptr ? ends->size() : 0) + 1);
    size_t at = 0;
    auto take_to = [&](size_t to) {
        text.take(reinterpret_cast<const unsigned char*>(from + at), to - at);
        text.blank();
        at = to;
    };
    if (ends != nullptr)
        for (size_t to : *ends)
            if (to >= at && to <= n) take_to(to);
    take_to(n);
}

// Adds the words of piece `number` to `table` and advances `cursor` by
// its tags, as build_search_text makes them.
void read_words(std::string_view piece, uint32_t number, VerseCursor& cursor, WordTable& table,
                WordText& words, SearchText& built) {
    VerseCursor moved = cursor;
    if (make_word_text(piece, moved, words)) {
        cursor = moved;
    } else {
        build_search_text(piece, cursor, built, false, true);
        words.size = 0;
        take_segment(built.words.text.get(), built.words.size, nullptr, words);
        take_segment(built.notes.text.get(), built.notes.size, &built.note_ends, words);
    }
    add_words(words, table, number);
}

// The size and modification time of the file at `path` (from the folder
// open as `folder`); false when it cannot be looked at or is no regular file.
bool stamp_of(int folder, const std::string& path, int64_t& size, int64_t& modified_ns) {
    struct stat st;
    if (::fstatat(folder, path.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<int64_t>(st.st_size);
    modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

// Reads the book file at `path` into its record, its pieces and the words'
// table; false with `why` when it cannot be read whole. A missing file is a
// book the index leaves to the scan.
bool index_book(const std::string& path, IndexedBook& record, std::vector<IndexedPiece>& pieces,
                WordTable& table, WordText& words, SearchText& text, PieceReader& reader,
                std::string& why) {
    if (!open_pieces(reader, path.c_str())) {
        if (errno != ENOENT) {
            why = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        // A book the edition's folder lacks: a search scans for it, and
        // says so, as without an index.
        record = IndexedBook{-1, 0, static_cast<uint32_t>(pieces.size()), 0, 0, 0, 0, 0};
        return true;
    }
    record.size = reader.stamp.size;
    record.modified_ns = reader.stamp.modified_ns;
    record.first_piece = static_cast<uint32_t>(pieces.size());
    VerseCursor cursor;
    std::string_view piece;
    long long read = 0;
    while (next_piece(reader, piece)) {
        const uint32_t number = static_cast<uint32_t>(pieces.size());
        pieces.push_back({static_cast<uint32_t>(piece_offset(reader, piece)),
                          static_cast<uint32_t>(piece.size()), cursor.chapter, cursor.verse});
        read += static_cast<long long>(piece.size());
        read_words(piece, number, cursor, table, words, text);
        if (number == record.first_piece) record.settled = cursor.book_starts > 0 ? 1 : 0;
    }
    const int error = reader.read_errno;
    close_pieces(reader);
    if (error != 0 || !reader.regular || read != record.size || read > UINT32_MAX) {
        why = "cannot read " + path + ": " +
              (error != 0 ? std::strerror(error) : "it is no regular file of a steady size");
        return false;
    }
    record.piece_count = static_cast<uint32_t>(pieces.size()) - record.first_piece;
    record.book_starts =
        static_cast<uint32_t>(std::min<unsigned long>(cursor.book_starts, UINT32_MAX));
    record.end_chapter = cursor.chapter;
    record.end_verse = cursor.verse;
    return true;
}

// The status of the map open as `fd`; false when it cannot be looked at or
// is no regular file.
bool map_status(int fd, struct stat& st) {
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The summary of the map at `path` as it stands and the chapters its lines
// name; none (state 0, no chapters) when there is none, or it cannot be read
// whole, changes while it is read, is larger than any map, holds a line
// that is no map line or names more chapters, or higher ones, than a
// summary can hold. With its chapters' runs packed (state 2) unless a line
// is malformed or a number does not fit.
IndexedMap summarize_map(const std::string& path, PackedMapRuns& packed) {
    IndexedMap summary{};
    packed = PackedMapRuns{};
    std::vector<uint16_t>& chapters = packed.chapters;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return summary;
    struct stat before, after;
    std::string text;
    bool whole = map_status(fd, before) && before.st_size <= max_map_bytes;
    if (whole) {
        text.resize(static_cast<size_t>(before.st_size));
        size_t got = 0;
        while (whole && got < text.size()) {
            const ssize_t n =
                ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n == 0 || errno != EINTR) {
                whole = false;
            }
        }
        whole = whole && map_status(fd, after) && after.st_size == before.st_size &&
                after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
    }
    ::close(fd);
    VersificationMap map;
    std::string why;
    if (!whole || !index_versification_map(std::move(text), map, why) ||
        map.versification.size() >= sizeof summary.versification ||
        map.versification.find('\0') != std::string::npos ||
        !chapters_with_lines(map, max_summarised_chapter, chapters) ||
        chapters.size() > max_map_chapters) {
        chapters.clear();
        return summary;
    }
    summary.state = 1;
    std::vector<uint16_t> listed = chapters;
    if (pack_map_runs(map, listed, packed) && packed.bytes.size() > chapters.size() * 8) {
        summary.state = 2;
    } else {
        packed.chapters = std::move(listed);
        packed.bytes.clear();
    }
    summary.versification_size = static_cast<uint32_t>(map.versification.size());
    summary.size = static_cast<int64_t>(before.st_size);
    summary.modified_ns =
        static_cast<int64_t>(before.st_mtim.tv_sec) * 1000000000LL + before.st_mtim.tv_nsec;
    summary.catalogue = identity_catalogue();
    std::memcpy(summary.versification, map.versification.data(), map.versification.size());
    return summary;
}

// A run of consecutive books indexed apart from the others, perhaps by a
// thread of its own: their records, their pieces numbered from the run's
// first, and the words' table.
struct BookRun {
    int first = 1, end = 1;  // books [first, end)
    uint64_t bytes = 0;      // their size as they were looked at
    std::vector<IndexedBook> books;
    std::vector<IndexedPiece> pieces;
    WordTable table;
    // The words' numbers by the share of the index's words each falls to:
    // those of share s at [share_starts[s], share_starts[s + 1]), in order.
    uint32_t shares = 1;
    std::vector<uint32_t> share_words, share_starts;
    bool ok = true;
    bool out_of_memory = false;  // else `why` says why a book of the run could not be read
    std::string why;
};

// The share of a word of hash `hash` among `count` shares.
inline size_t share_of(uint64_t hash, size_t count) {
    return static_cast<size_t>((hash >> 32) % count);
}

// Sorts the words of `run` by their share, so that each share reads only
// its own.
void sort_by_share(BookRun& run) {
    const std::vector<WordTable::Word>& words = run.table.words;
    std::vector<uint32_t>& starts = run.share_starts;
    starts.assign(run.shares + 1, 0);
    for (const WordTable::Word& w : words)
        ++starts[share_of(w.hash, run.shares) + 1];
    for (uint32_t s = 0; s < run.shares; ++s)
        starts[s + 1] += starts[s];
    std::vector<uint32_t> at(starts.begin(), starts.end() - 1);
    run.share_words.resize(words.size());
    for (uint32_t id = 0; id < words.size(); ++id)
        run.share_words[at[share_of(words[id].hash, run.shares)]++] = id;
}

// Reads the books of `run` from `folder`; stops at the first book that
// cannot be read, with the run's `why`.
void index_run(Translation t, const char* folder, BookRun& run) {
    run.table.open();
    run.books.resize(static_cast<size_t>(run.end - run.first));
    run.pieces.reserve(run.bytes / 96 + 16);
    run.table.store.reserve(run.bytes / 4 + 4096);
    WordText words;
    SearchText text;
    PieceReader reader;
    for (int book = run.first; book < run.end; ++book) {
        if (!index_book(book_path(t, book, folder),
                        run.books[static_cast<size_t>(book - run.first)], run.pieces, run.table,
                        words, text, reader, run.why)) {
            run.ok = false;
            return;
        }
    }
    sort_by_share(run);
}

// The books 1 to `count` of `t` cut into up to `wanted` runs of consecutive
// books, each ending at the end of a book nearest to its share of their
// bytes.
std::vector<BookRun> cut_runs(Translation t, const char* folder, int count, unsigned wanted) {
    std::vector<uint64_t> sizes(static_cast<size_t>(count), 0);
    uint64_t total = 0;
    const int folder_fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int book = 1; book <= count; ++book) {
        struct stat st;
        const bool known =
            folder_fd >= 0 ? ::fstatat(folder_fd, relative_book_path(t, book).c_str(), &st, 0) == 0
                           : ::stat(book_path(t, book, folder).c_str(), &st) == 0;
        uint64_t& size = sizes[static_cast<size_t>(book - 1)];
        if (known && st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
        total += size;
    }
    if (folder_fd >= 0) ::close(folder_fd);
    const unsigned n = std::max(1u, wanted);
    std::vector<BookRun> runs;
    int first = 1;
    unsigned k = 1;  // the run being cut should end near k n-ths of the bytes
    uint64_t done = 0, run_start = 0;
    for (int book = 1; book <= count; ++book) {
        done += sizes[static_cast<size_t>(book - 1)];
        const uint64_t next = book < count ? sizes[static_cast<size_t>(book)] : 0;
        // A run ends where taking the next book too would end it further
        // past its mark than it now stops short of it.
        if (book == count || (k < n && 2 * done + next >= 2 * (total * k / n))) {
            BookRun& run = runs.emplace_back();
            run.first = first;
            run.end = book + 1;
            run.bytes = done - run_start;
            first = book + 1;
            run_start = done;
            ++k;
            while (k < n && total * k / n <= done)
                ++k;
        }
    }
    return runs;
}

// The bytes `value` takes in LEB128.
uint32_t posting_length(uint32_t value) {
    uint32_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Writes `value` in LEB128 at `out`; the byte after it.
char* put_posting(char* out, uint32_t value) {
    do {
        *out++ = static_cast<char>(value >= 0x80 ? (value & 0x7F) | 0x80 : value);
        value >>= 7;
    } while (value != 0);
    return out;
}

// A word of one run.
struct WordPart {
    uint32_t run, id;
};

// The key a word is ordered by first: its first 8 bytes as a number.
inline uint64_t order_key(const WordTable::Word& w) {
    return __builtin_bswap64(w.head);
}

// The words of every run whose hash falls to one share of the index's
// words, merged (one entry for a word, however many runs hold it), in the
// index's order, with their postings made whole.
struct WordShare {
    struct Entry {
        uint64_t key;
        const char* text;  // the word, as the first run that holds it has it
        uint32_t length;
        uint32_t posting_end;  // its postings end in `postings`
    };
    std::vector<Entry> words;
    std::string postings;
    size_t words_bytes = 0;  // the words' text and a newline after each
    bool out_of_memory = false;
};

// What the shares are made from: the runs, read, and the number of pieces
// before each.
struct ShareInput {
    const std::vector<BookRun>* runs;
    const std::vector<uint32_t>* offsets;
    std::vector<WordShare>* shares;
};

// The words of one share, merged: each of the share's words of every run,
// run after run (`mine`), and which word it is (`merged_of`); each word as
// the first run that holds it has it (`leads`), and how many runs hold it.
struct ShareWords {
    std::vector<WordPart> mine;
    std::vector<uint32_t> merged_of;
    std::vector<WordPart> leads;
    std::vector<uint32_t> counts;
};

// Merges the words of share `s` of `runs`, each sorted by share.
ShareWords merge_share_words(const std::vector<BookRun>& runs, size_t s) {
    ShareWords out;
    for (uint32_t r = 0; r < runs.size(); ++r) {
        const BookRun& run = runs[r];
        for (uint32_t k = run.share_starts[s]; k < run.share_starts[s + 1]; ++k)
            out.mine.push_back({r, run.share_words[k]});
    }
    // Each one found among the words met so far, or added to them.
    size_t slot_count = 256;
    while (slot_count < 2 * out.mine.size())
        slot_count *= 2;
    const size_t mask = slot_count - 1;
    std::vector<uint32_t> slots(slot_count, 0);  // a word's number plus 1
    out.merged_of.resize(out.mine.size());
    for (size_t k = 0; k < out.mine.size(); ++k) {
        const WordTable& table = runs[out.mine[k].run].table;
        const WordTable::Word& w = table.words[out.mine[k].id];
        for (size_t at = w.hash & mask;; at = (at + 1) & mask) {
            const uint32_t slot = slots[at];
            if (slot == 0) {
                slots[at] = static_cast<uint32_t>(out.leads.size()) + 1;
                out.merged_of[k] = static_cast<uint32_t>(out.leads.size());
                out.leads.push_back(out.mine[k]);
                out.counts.push_back(1);
                break;
            }
            const WordPart lead = out.leads[slot - 1];
            const WordTable& known_table = runs[lead.run].table;
            const WordTable::Word& known = known_table.words[lead.id];
            if (known.hash == w.hash && known.head == w.head &&
                known_table.word(lead.id) == table.word(out.mine[k].id)) {
                out.merged_of[k] = slot - 1;
                ++out.counts[slot - 1];
                break;
            }
        }
    }
    return out;
}

// Makes share `s` of `in`'s shares.
void fill_share(const ShareInput& in, size_t s) {
    const std::vector<BookRun>& runs = *in.runs;
    const std::vector<uint32_t>& offsets = *in.offsets;
    WordShare& share = (*in.shares)[s];
    const ShareWords merged = merge_share_words(runs, s);
    const std::vector<WordPart>& mine = merged.mine;
    const std::vector<WordPart>& leads = merged.leads;
    const std::vector<uint32_t>& counts = merged.counts;
    const std::vector<uint32_t>& merged_of = merged.merged_of;
    // The words in order: by their first 8 bytes, then by the rest.
    struct Sorted {
        uint64_t key;
        uint32_t word;
    };
    std::vector<Sorted> order(leads.size());
    for (uint32_t g = 0; g < leads.size(); ++g)
        order[g] = {order_key(runs[leads[g].run].table.words[leads[g].id]), g};
    std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.key != b.key) return a.key < b.key;
        return runs[leads[a.word].run].table.word(leads[a.word].id) <
               runs[leads[b.word].run].table.word(leads[b.word].id);
    });
    // Each word's parts together, in the runs' order.
    std::vector<uint32_t> starts(leads.size() + 1), next(leads.size());
    uint32_t start = 0;
    for (size_t w = 0; w < order.size(); ++w) {
        starts[w] = start;
        next[order[w].word] = start;
        start += counts[order[w].word];
    }
    starts[order.size()] = start;
    std::vector<WordPart> parts(mine.size());
    size_t most = 0;  // the postings' bytes at most
    for (size_t k = 0; k < mine.size(); ++k) {
        parts[next[merged_of[k]]++] = mine[k];
        most += runs[mine[k].run].table.words[mine[k].id].posting_bytes + 5;
    }
    // Each run's first posting of a word becomes the step from the last
    // piece of the runs before (or stays the piece's number); its later
    // steps stay as they are.
    share.words.resize(order.size());
    share.postings.resize(most);
    char* const base = share.postings.data();
    char* out = base;
    for (size_t w = 0; w < order.size(); ++w) {
        const WordPart lead = parts[starts[w]];
        share.words_bytes += runs[lead.run].table.word(lead.id).size() + 1;
        uint32_t last = 0;  // the word's last piece so far, plus 1
        for (size_t p = starts[w]; p < starts[w + 1]; ++p) {
            const WordTable& table = runs[parts[p].run].table;
            const WordTable::Word& word = table.words[parts[p].id];
            const uint32_t first = word.first_piece + offsets[parts[p].run];
            out = put_posting(out, last == 0 ? first : first + 1 - last);
            out = table.copy_postings(parts[p].id, out, posting_length(word.first_piece));
            last = word.last_piece + offsets[parts[p].run];
        }
        const std::string_view text = runs[lead.run].table.word(lead.id);
        share.words[w] = {order[w].key, text.data(), static_cast<uint32_t>(text.size()),
                          static_cast<uint32_t>(out - base)};
    }
    share.postings.resize(static_cast<size_t>(out - base));
}

// make_share as a task: a thread cannot hand an exception on, so a share
// that ran out of memory says so.
void make_share(void* context, size_t s) {
    const ShareInput& in = *static_cast<const ShareInput*>(context);
    try {
        fill_share(in, s);
    } catch (const std::bad_alloc&) {
        (*in.shares)[s].out_of_memory = true;
    }
}

// The index file of `t` made whole in `bytes` from the summary of its map
// and its runs of books, read: the books' records and pieces one run after
// another, and the words in order, each with its postings from every run
// that holds it, merged by `threads` threads a share of the words each.
// False when a share ran out of memory.
bool assemble_index(Translation t, const IndexedMap& map, const PackedMapRuns& packed,
                    std::vector<BookRun>& runs, unsigned threads, std::string& bytes) {
    const std::vector<uint16_t>& chapters = packed.chapters;
    // The pieces of each run are numbered on from those of the runs before.
    std::vector<uint32_t> offsets(runs.size());
    uint32_t piece_count = 0;
    size_t book_count = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        offsets[r] = piece_count;
        for (IndexedBook& book : runs[r].books)
            book.first_piece += piece_count;
        piece_count += static_cast<uint32_t>(runs[r].pieces.size());
        book_count += runs[r].books.size();
    }
    std::vector<WordShare> shares(threads);
    ShareInput input{&runs, &offsets, &shares};
    for_each_task(shares.size(), threads, make_share, &input);
    size_t word_count = 0, words_bytes = 0, postings_bytes = 0;
    for (const WordShare& share : shares) {
        if (share.out_of_memory) return false;
        word_count += share.words.size();
        words_bytes += share.words_bytes;
        postings_bytes += share.postings.size();
    }

    IndexHeader header{};
    std::memcpy(header.magic, index_magic, sizeof index_magic);
    header.version = index_version;
    header.translation = static_cast<uint32_t>(t);
    header.book_count = static_cast<uint32_t>(book_count);
    header.piece_count = piece_count;
    header.word_count = static_cast<uint32_t>(word_count);
    header.words_bytes = static_cast<uint32_t>(words_bytes);
    header.postings_bytes = static_cast<uint32_t>(postings_bytes);
    header.map_chapters = static_cast<uint32_t>(chapters.size());
    if (!packed.bytes.empty())
        header.map_runs = static_cast<uint32_t>(
            (packed.bytes.size() - chapters.size() * sizeof(PackedMapChapter)) /
            sizeof(PackedMapRun));
    const IndexLayout layout = layout_of(header);
    bytes.assign(layout.size, '\0');
    char* const base = bytes.data();
    std::memcpy(base, &header, sizeof header);
    std::memcpy(base + layout.map, &map, sizeof map);
    if (!chapters.empty())
        std::memcpy(base + layout.map_chapters, chapters.data(), chapters.size() * 2);
    if (!packed.bytes.empty())
        std::memcpy(base + layout.map_runs, packed.bytes.data(), packed.bytes.size());
    char* books_out = base + layout.books;
    char* pieces_out = base + layout.pieces;
    for (const BookRun& run : runs) {
        if (!run.books.empty())
            std::memcpy(books_out, run.books.data(), run.books.size() * sizeof(IndexedBook));
        if (!run.pieces.empty())
            std::memcpy(pieces_out, run.pieces.data(), run.pieces.size() * sizeof(IndexedPiece));
        books_out += run.books.size() * sizeof(IndexedBook);
        pieces_out += run.pieces.size() * sizeof(IndexedPiece);
    }
    // The shares' words merged in order (no word is in two shares).
    char* word_ends = base + layout.word_ends;
    char* posting_ends = word_ends + word_count * 4;
    char* word_out = base + layout.words;
    char* const word_base = word_out;
    char* posting_out = base + layout.postings;
    char* const posting_base = posting_out;
    std::vector<size_t> at(shares.size(), 0);
    for (size_t left = word_count; left > 0; --left) {
        size_t least = shares.size();
        const WordShare::Entry* first = nullptr;
        for (size_t s = 0; s < shares.size(); ++s) {
            if (at[s] == shares[s].words.size()) continue;
            const WordShare::Entry& e = shares[s].words[at[s]];
            if (first != nullptr) {
                if (e.key > first->key) continue;
                if (e.key == first->key && !(std::string_view(e.text, e.length) <
                                             std::string_view(first->text, first->length)))
                    continue;
            }
            least = s;
            first = &e;
        }
        const WordShare& share = shares[least];
        const WordShare::Entry& e = *first;
        const std::string_view least_text(e.text, e.length);
        const uint32_t from = at[least] == 0 ? 0 : share.words[at[least] - 1].posting_end;
        ++at[least];
        std::memcpy(word_out, least_text.data(), least_text.size());
        word_out += least_text.size();
        *word_out++ = '\n';
        std::memcpy(posting_out, share.postings.data() + from, e.posting_end - from);
        posting_out += e.posting_end - from;
        const uint32_t word_end = static_cast<uint32_t>(word_out - word_base);
        const uint32_t posting_end = static_cast<uint32_t>(posting_out - posting_base);
        std::memcpy(word_ends, &word_end, 4);
        std::memcpy(posting_ends, &posting_end, 4);
        word_ends += 4;
        posting_ends += 4;
    }
    return true;
}

// True when the process's address space or data are limited.
bool memory_limited() {
    struct rlimit limit;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA})
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
    return false;
}

// Reads the `i`th run of `order` of the runs at `context`.
struct RunInput {
    Translation t;
    const char* folder;
    std::vector<BookRun>* runs;
    const std::vector<uint32_t>* order;
};
void read_run(void* context, size_t i) {
    const RunInput& in = *static_cast<const RunInput*>(context);
    BookRun& run = (*in.runs)[(*in.order)[i]];
    // A thread cannot hand an exception on: the run says it ran out of memory.
    try {
        index_run(in.t, in.folder, run);
    } catch (const std::bad_alloc&) {
        run.ok = false;
        run.out_of_memory = true;
    }
}

// make_search_index once memory is sure to be there; false with
// `out_of_memory` when it was not.
bool make_index_bytes(Translation t, std::string& bytes, std::string& why, unsigned threads,
                      bool& out_of_memory);

}  // namespace

std::string search_index_path(Translation t) {
    return search_index_path(t, texts_folder(t));
}

std::string search_index_path(Translation t, const char* folder) {
    // The folder of the first book file, then the index's name.
    std::string path = book_path(t, 1, folder);
    path.resize(path.rfind('/') + 1);
    return path + search_index_name;
}

bool make_search_index(Translation t, std::string& bytes, std::string& why, unsigned threads) {
    bool out_of_memory = false;
    try {
        if (make_index_bytes(t, bytes, why, threads, out_of_memory)) return true;
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    // What was made is let go before the reason is put into words.
    std::string().swap(bytes);
    if (out_of_memory) why = std::strerror(ENOMEM);
    return false;
}

namespace {

bool make_index_bytes(Translation t, std::string& bytes, std::string& why, unsigned threads,
                      bool& out_of_memory) {
    const int count = profile_of(t).books.count;
    const char* const folder = texts_folder(t);  // looked for once, not per book
    // Threads at once hold more memory at once: under a limit of it, one.
    if (threads == 0) threads = memory_limited() ? 1 : std::min(usable_cpus(), max_index_threads);
    // More runs than threads, so that they all keep busy to the end.
    std::vector<BookRun> runs = cut_runs(t, folder, count, threads == 1 ? 1 : 2 * threads);
    // The words are merged in as many shares as there are threads.
    for (BookRun& run : runs)
        run.shares = threads;
    // A lookup takes the map's summary while the map has the size and time
    // it had when it was read, and its status changed before the index was
    // written.
    PackedMapRuns packed;
    const IndexedMap map = summarize_map(
        std::string(folder) + "/" + profile_of(t).book_folder + "/" + versification_map_file,
        packed);
    // The longest runs first, so that the last to end are short ones.
    std::vector<uint32_t> order(runs.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return runs[a].bytes > runs[b].bytes; });
    RunInput input{t, folder, &runs, &order};
    for_each_task(runs.size(), threads, read_run, &input);
    // The first book that could not be read is told, as reading one book
    // after another would tell it.
    for (const BookRun& run : runs) {
        if (!run.ok) {
            out_of_memory = run.out_of_memory;
            if (!out_of_memory) why = run.why;
            return false;
        }
    }
    if (!assemble_index(t, map, packed, runs, threads, bytes)) {
        out_of_memory = true;
        return false;
    }
    seal_search_index(bytes);
    return true;
}

}  // namespace

void seal_search_index(std::string& bytes) {
    if (bytes.size() < sizeof(IndexHeader)) return;
    unsigned char* const data = reinterpret_cast<unsigned char*>(bytes.data());
    IndexHeader header;
    std::memcpy(&header, data, sizeof header);
    header.file_size = bytes.size();
    const IndexLayout l = layout_of(header);
    if (l.size == bytes.size()) {
        // The map's runs' own and its summary's own, for a lookup that reads
        // only them.
        if (header.map_runs > 0) {
            const uint64_t runs_sum = checksum_of(data + l.map_runs, l.map_end - l.map_runs);
            std::memcpy(data + l.map + offsetof(IndexedMap, runs_checksum), &runs_sum, 8);
        }
        const uint64_t map_sum = checksum_of(
            data + l.map + 8, l.map_chapters + uint64_t{header.map_chapters} * 2 - (l.map + 8));
        std::memcpy(data + l.map, &map_sum, 8);
        // The blocks' checksums, then the one over them.
        for (uint64_t b = 0; b < l.piece_blocks; ++b) {
            const uint64_t from = b * pieces_per_block;
            const uint64_t n = std::min<uint64_t>(pieces_per_block, header.piece_count - from);
            const uint64_t sum = checksum_of(data + l.pieces + from * sizeof(IndexedPiece),
                                             n * sizeof(IndexedPiece));
            std::memcpy(data + l.piece_sums + b * 8, &sum, 8);
        }
        for (uint64_t b = 0; b < l.posting_blocks; ++b) {
            const uint64_t from = b * posting_block;
            const uint64_t n = std::min<uint64_t>(posting_block, header.postings_bytes - from);
            const uint64_t sum = checksum_of(data + l.postings + from, n);
            std::memcpy(data + l.posting_sums + b * 8, &sum, 8);
        }
        std::memcpy(data, &header, sizeof header);
        header.checksum = opening_checksum(data, l);
    }
    std::memcpy(data, &header, sizeof header);
}

bool write_search_index(Translation t, std::string& why) {
    std::string bytes;
    if (!make_search_index(t, bytes, why)) return false;
    const std::string path = search_index_path(t);
    AtomicFile out;
    if (!atomic_open_unbuffered(out, path) || !atomic_write(out, bytes.data(), bytes.size()) ||
        !atomic_commit(out)) {
        why = "cannot write " + path + ": " + std::strerror(out.error);
        return false;
    }
    return true;
}

SearchIndex::~SearchIndex() {
    if (data != nullptr) ::munmap(const_cast<unsigned char*>(data), size);
}

bool check_search_index(const unsigned char* data, size_t size, uint32_t book_count,
                        SearchIndex& index, std::string& why) {
    IndexHeader header;
    if (size < sizeof header) {
        why = "too short";
        return false;
    }
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.magic, index_magic, sizeof index_magic) != 0) {
        why = "not a search index";
        return false;
    }
    if (header.version != index_version) {
        why = "made by another version";
        return false;
    }
    if (header.book_count != book_count) {
        why = "made for another edition";
        return false;
    }
    const IndexLayout l = layout_of(header);
    if (l.size != size || header.file_size != size) {
        why = "its length does not agree with its counts";
        return false;
    }
    if (opening_checksum(data, l) != header.checksum) {
        why = checksum_mismatch;
        return false;
    }
    index.book_count = header.book_count;
    index.books = reinterpret_cast<const IndexedBook*>(data + l.books);
    index.piece_count = header.piece_count;
    index.pieces = reinterpret_cast<const IndexedPiece*>(data + l.pieces);
    index.word_count = header.word_count;
    index.word_ends = reinterpret_cast<const uint32_t*>(data + l.word_ends);
    index.posting_ends = index.word_ends + header.word_count;
    index.words = {reinterpret_cast<const char*>(data + l.words), header.words_bytes};
    index.postings = {reinterpret_cast<const char*>(data + l.postings), header.postings_bytes};
    index.piece_sums = reinterpret_cast<const uint64_t*>(data + l.piece_sums);
    index.posting_sums = reinterpret_cast<const uint64_t*>(data + l.posting_sums);

    // The books' pieces follow one another; the pieces themselves are
    // checked a block at a time, as a search reads them.
    uint64_t next_piece = 0;
    for (uint32_t b = 0; b < index.book_count; ++b) {
        const IndexedBook& book = index.books[b];
        if (book.first_piece != next_piece || book.piece_count > index.piece_count - next_piece ||
            book.settled > 1 || book.size < -1 || (book.size == -1 && book.piece_count != 0)) {
            why = "its books do not agree with its pieces";
            return false;
        }
        next_piece += book.piece_count;
    }
    if (next_piece != index.piece_count) {
        why = "its books do not agree with its pieces";
        return false;
    }
    // The last bounds at the ends of their texts; each word's bounds are
    // checked against the one before when a search reads it.
    const bool none = index.word_count == 0;
    if ((none ? 0 : index.word_ends[index.word_count - 1]) != index.words.size() ||
        (none ? 0 : index.posting_ends[index.word_count - 1]) != index.postings.size()) {
        why = words_astray;
        return false;
    }
    return true;
}

IndexState open_search_index(Translation t, SearchIndex& index, std::string& why) {
    const std::string path = search_index_path(t);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return IndexState::missing;
        why = std::strerror(errno);
        // A new index replaces a file its reader may not read; one that is
        // out of descriptors or memory, or whose path leads nowhere (a loop
        // of links), is not mended by making the index again.
        const bool forbidden = errno == EACCES || errno == EPERM;
        return forbidden ? IndexState::damaged : IndexState::unopenable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        why = "not a search index";
        return IndexState::damaged;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // Only the parts a search reads are read: mapped as they are met.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        why = std::strerror(errno);
        return IndexState::unopenable;
    }
    index.data = static_cast<const unsigned char*>(mapped);
    index.size = size;
    // The stamps are looked at first: a stale index is told as such.
    const int count = profile_of(t).books.count;
    std::vector<int64_t> stamps(2 * static_cast<size_t>(count));
    const char* const folder = texts_folder(t);  // looked for once, not per book
    // Each book looked at from the texts' folder, open once: a shorter path
    // to walk for each.
    const int folder_fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int book = 1; book <= count; ++book) {
        const bool known = folder_fd >= 0
                               ? stamp_of(folder_fd, relative_book_path(t, book),
                                          stamps[2 * (book - 1)], stamps[2 * (book - 1) + 1])
                               : stamp_of(AT_FDCWD, book_path(t, book, folder),
                                          stamps[2 * (book - 1)], stamps[2 * (book - 1) + 1]);
        if (!known) {
            stamps[2 * (book - 1)] = -1;  // as a book the index found missing
            stamps[2 * (book - 1) + 1] = 0;
        }
    }
    if (folder_fd >= 0) ::close(folder_fd);
    if (!check_search_index(index.data, index.size, static_cast<uint32_t>(count), index, why))
        return IndexState::damaged;
    for (int book = 1; book <= count; ++book) {
        const IndexedBook& recorded = index.books[book - 1];
        if (stamps[2 * (book - 1)] != recorded.size ||
            stamps[2 * (book - 1) + 1] != recorded.modified_ns) {
            why = book_path(t, book, texts_folder(t));
            return IndexState::stale;
        }
    }
    return IndexState::ready;
}

namespace {

// True when the pieces of block `block` are the ones its checksum was made
// of, follow one another from the start of their books, and end where
// their books end; else false, with `why`. `book` is a book at or before
// the block's first piece (the books' pieces were found to follow one
// another from 0), and is left at the book of its last.
bool check_piece_block(const SearchIndex& index, uint32_t block, const IndexedBook*& book,
                       std::string& why) {
    const uint32_t from = block * pieces_per_block;
    const uint32_t to = std::min(index.piece_count, from + pieces_per_block);
    const IndexedPiece* const pieces = index.pieces;
    if (checksum_of(reinterpret_cast<const unsigned char*>(pieces + from),
                    size_t{to - from} * sizeof(IndexedPiece)) != index.piece_sums[block]) {
        why = checksum_mismatch;
        return false;
    }
    bool astray = false, short_of_end = false;
    uint32_t book_end = book->first_piece + book->piece_count;
    for (uint32_t i = from; i < to; ++i) {
        while (i >= book_end) {
            ++book;
            book_end = book->first_piece + book->piece_count;
        }
        const uint64_t offset =
            i == book->first_piece ? 0 : uint64_t{pieces[i - 1].offset} + pieces[i - 1].length;
        const uint64_t end = uint64_t{pieces[i].offset} + pieces[i].length;
        astray |= (pieces[i].offset != offset) | (pieces[i].length - 1u >= max_piece);
        short_of_end |=
            (i + 1 == book_end) & (book->size >= 0) & (end != static_cast<uint64_t>(book->size));
    }
    if (astray || short_of_end) {
        why =
            astray ? "its pieces do not follow one another" : "its pieces do not cover a book file";
        return false;
    }
    return true;
}

// Marks in `candidates` the pieces of the `to - from` bytes of postings at
// `from`, checking first each block of postings they lie in that `checked`
// does not yet hold. False, with `why`, when they are found damaged.
bool mark_postings(const SearchIndex& index, size_t from, size_t to, std::vector<uint8_t>& checked,
                   std::vector<uint8_t>& candidates, std::string& why) {
    for (size_t block = from / posting_block; from < to && block <= (to - 1) / posting_block;
         ++block) {
        if (checked[block]) continue;
        const size_t start = block * posting_block;
        const size_t n = std::min<size_t>(posting_block, index.postings.size() - start);
        if (checksum_of(reinterpret_cast<const unsigned char*>(index.postings.data()) + start, n) !=
            index.posting_sums[block]) {
            why = checksum_mismatch;
            return false;
        }
        checked[block] = 1;
    }
    why = "its postings are damaged";
    uint64_t number = 0;
    bool first = true;
    for (size_t i = from; i < to;) {
        uint64_t delta = 0;
        int shift = 0;
        for (;;) {
            if (i >= to || shift > 28) return false;
            const unsigned char byte = static_cast<unsigned char>(index.postings[i++]);
            delta |= uint64_t{byte & 0x7Fu} << shift;
            shift += 7;
            if ((byte & 0x80) == 0) break;
        }
        if (!first && delta == 0) return false;
        number += delta;
        first = false;
        if (number >= index.piece_count) return false;
        candidates[number] = 1;
    }
    return true;
}

}  // namespace

bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates) {
    std::string why;
    return mark_candidates(index, fragment, candidates, why);
}

bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates, std::string& why) {
    return mark_candidates(index, fragment, candidates, why, SIZE_MAX, nullptr);
}

bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates, std::string& why, size_t most_postings,
                     bool* too_common) {
    if (too_common != nullptr) *too_common = false;
    if (fragment.empty()) {
        candidates.assign(index.piece_count, 0);
        return true;
    }
    const std::string_view words = index.words;
    // The words that hold it, each checked within bounds, and the bytes of
    // their postings.
    std::vector<uint32_t> holding;
    size_t posting_bytes = 0;
    for (size_t at = find_nocase(words, 0, fragment); at != std::string_view::npos;) {
        // The word that holds it: the first that ends after it.
        const uint32_t* end = std::upper_bound(index.word_ends, index.word_ends + index.word_count,
                                               static_cast<uint32_t>(at));
        const size_t word = static_cast<size_t>(end - index.word_ends);
        if (word >= index.word_count) {
            why = "its postings are damaged";
            return false;
        }
        // Its bounds: after the ones before, within their texts, the word
        // ended by a newline.
        const size_t starts = word == 0 ? 0 : index.word_ends[word - 1];
        const size_t ends = index.word_ends[word];
        const size_t from = word == 0 ? 0 : index.posting_ends[word - 1];
        const size_t to = index.posting_ends[word];
        if (starts >= ends || ends > words.size() || words[ends - 1] != '\n' || from > to ||
            to > index.postings.size()) {
            why = words_astray;
            return false;
        }
        holding.push_back(static_cast<uint32_t>(word));
        posting_bytes += to - from;
        at = find_nocase(words, index.word_ends[word], fragment);
    }
    if (posting_bytes > most_postings && too_common != nullptr) {
        *too_common = true;
        return true;
    }
    candidates.assign(index.piece_count, 0);
    std::vector<uint8_t> checked((index.postings.size() + posting_block - 1) / posting_block, 0);
    for (const uint32_t word : holding) {
        const size_t from = word == 0 ? 0 : index.posting_ends[word - 1];
        if (!mark_postings(index, from, index.posting_ends[word], checked, candidates, why))
            return false;
    }
    // Then each block of pieces that holds a candidate: the next one looked
    // for past blocks without, then the blocks after it while they hold one
    // (their flags read eight at a time).
    static_assert(pieces_per_block == 8);
    const uint8_t* const marked = candidates.data();
    const uint32_t count = index.piece_count;
    const IndexedBook* book = index.books;
    for (uint32_t i = 0; i < count;) {
        const void* next = std::memchr(marked + i, 1, count - i);
        if (next == nullptr) break;
        uint32_t block =
            static_cast<uint32_t>(static_cast<const uint8_t*>(next) - marked) / pieces_per_block;
        uint64_t flags = 1;
        while (flags != 0) {
            if (!check_piece_block(index, block, book, why)) return false;
            const uint32_t from = ++block * pieces_per_block;
            if (from >= count) break;
            flags = 0;
            if (count - from >= 8)
                std::memcpy(&flags, marked + from, 8);
            else
                std::memcpy(&flags, marked + from, count - from);
        }
        i = block * pieces_per_block;
    }
    return true;
}

}  // namespace lectoran
