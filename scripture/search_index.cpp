#include "scripture/search_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scripture/atomic_file.h"
#include "scripture/book_files.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/search_text.h"

namespace lectoran {

namespace {

// The file: a header, then the books, the pieces, the words' ends, their
// postings' ends, the words and the postings, each right after the other.
// Numbers are stored as this machine has them (little-endian here); the
// version tells a file of another layout.
constexpr char index_magic[8] = {'L', 'C', 'T', 'N', 'I', 'D', 'X', '\n'};
constexpr uint32_t index_version = 1;

struct IndexHeader {
    char magic[8];
    uint32_t version;
    uint32_t translation;
    uint32_t book_count;
    uint32_t piece_count;
    uint32_t word_count;
    uint32_t words_bytes;
    uint32_t postings_bytes;
    uint32_t unused;
    uint64_t checksum;  // of everything after the header
    uint64_t file_size;
    uint64_t unused2;
};
static_assert(sizeof(IndexHeader) == 64);
static_assert(sizeof(IndexedBook) == 40);
static_assert(sizeof(IndexedPiece) == 16);

// A checksum of `n` bytes: two running sums of their 32-bit words (the
// second, of the first's values, tells where a word changed), four lanes
// at a time, mixed with the length.
uint64_t checksum_of(const unsigned char* p, size_t n) {
    uint32_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    size_t i = 0;
#ifdef __SSE2__
    __m128i sum = _mm_setzero_si128(), sums = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        sums = _mm_add_epi32(sums, sum);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), sums);
#endif
    for (; i < n; ++i) {
        a[i % 4] += p[i];
        b[i % 4] += a[i % 4];
    }
    uint64_t h = 0x243F6A8885A308D3ULL ^ n;
    for (int k = 0; k < 4; ++k) {
        h = (h ^ a[k]) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ b[k]) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

// Per byte: its lower case when it is an ASCII letter or digit, else 0.
constexpr std::array<char, 256> word_bytes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) table[c] = static_cast<char>(c);
        if (c >= 'A' && c <= 'Z') table[c] = static_cast<char>(c + ('a' - 'A'));
    }
    return table;
}();

// Calls `take(word)` for each run of ASCII letters and digits of the `n`
// bytes at `text`, lower-casing the run where it stands.
template <class Take>
void each_word(char* text, size_t n, Take&& take) {
    const unsigned char* const u = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n;) {
        if (word_bytes[u[i]] == 0) {
            ++i;
            continue;
        }
        const size_t start = i;
        for (char lower; i < n && (lower = word_bytes[u[i]]) != 0; ++i)
            text[i] = lower;
        take(std::string_view(text + start, i - start));
    }
}

// The postings' words are looked up as views of the word just read, hashed
// eight bytes at a time, and no string is made for a word seen before.
struct WordHash {
    using is_transparent = void;
    size_t operator()(std::string_view w) const noexcept {
        constexpr uint64_t k = 0x9E3779B97F4A7C15ULL;
        uint64_t h = (w.size() + 1) * k;
        size_t i = 0;
        for (; i + 8 <= w.size(); i += 8) {
            uint64_t x;
            std::memcpy(&x, w.data() + i, 8);
            h = (h ^ x) * k;
            h ^= h >> 29;
        }
        if (i < w.size()) {
            uint64_t x = 0;
            for (size_t j = i; j < w.size(); ++j)
                x |= static_cast<uint64_t>(static_cast<unsigned char>(w[j])) << (8 * (j - i));
            h = (h ^ x) * k;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }
};

struct WordEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

using Postings = std::unordered_map<std::string, std::vector<uint32_t>, WordHash, WordEqual>;

void append_bytes(std::string& out, const void* p, size_t n) {
    out.append(static_cast<const char*>(p), n);
}

void append_leb128(std::string& out, uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// The size and modification time of the file at `path`; false when it
// cannot be looked at or is no regular file.
bool stamp_of(const std::string& path, int64_t& size, int64_t& modified_ns) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<int64_t>(st.st_size);
    modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

std::string search_index_path(Translation t) {
    // The folder of the first book file, then the index's name.
    std::string path = book_path(t, 1, texts_folder(t));
    path.resize(path.rfind('/') + 1);
    return path + search_index_name;
}

bool make_search_index(Translation t, std::string& bytes, std::string& why) {
    const int count = profile_of(t).books.count;
    std::vector<IndexedBook> books(static_cast<size_t>(count));
    std::vector<IndexedPiece> pieces;
    Postings postings;
    SearchText text;
    PieceReader reader;
    for (int book = 1; book <= count; ++book) {
        const std::string path = book_path(t, book, texts_folder(t));
        IndexedBook& record = books[static_cast<size_t>(book - 1)];
        if (!open_pieces(reader, path.c_str())) {
            if (errno != ENOENT) {
                why = "cannot open " + path + ": " + std::strerror(errno);
                return false;
            }
            // A book the edition's folder lacks: a search scans for it, and
            // says so, as without an index.
            record = IndexedBook{-1, 0, static_cast<uint32_t>(pieces.size()), 0, 0, 0, 0, 0};
            continue;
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
            build_search_text(piece, cursor, text, false, true);
            if (number == record.first_piece) record.settled = cursor.book_starts > 0 ? 1 : 0;
            auto add = [&](std::string_view w) {
                auto found = postings.find(w);
                if (found == postings.end())
                    found = postings.emplace(std::string(w), std::vector<uint32_t>{}).first;
                std::vector<uint32_t>& list = found->second;
                if (list.empty() || list.back() != number) list.push_back(number);
            };
            each_word(text.words.text.get(), text.words.size, add);
            each_word(text.notes.text.get(), text.notes.size, add);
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
    }

    std::vector<const Postings::value_type*> words;
    words.reserve(postings.size());
    for (const auto& entry : postings)
        words.push_back(&entry);
    std::sort(words.begin(), words.end(),
              [](const Postings::value_type* a, const Postings::value_type* b) {
                  return a->first < b->first;
              });
    std::string word_text, posting_bytes;
    std::vector<uint32_t> word_ends, posting_ends;
    for (const Postings::value_type* w : words) {
        word_text += w->first;
        word_text.push_back('\n');
        word_ends.push_back(static_cast<uint32_t>(word_text.size()));
        uint32_t previous = 0;
        for (uint32_t number : w->second) {
            append_leb128(posting_bytes, number - previous);
            previous = number;
        }
        posting_ends.push_back(static_cast<uint32_t>(posting_bytes.size()));
    }

    std::string body;
    append_bytes(body, books.data(), books.size() * sizeof(IndexedBook));
    append_bytes(body, pieces.data(), pieces.size() * sizeof(IndexedPiece));
    append_bytes(body, word_ends.data(), word_ends.size() * sizeof(uint32_t));
    append_bytes(body, posting_ends.data(), posting_ends.size() * sizeof(uint32_t));
    body += word_text;
    body += posting_bytes;

    IndexHeader header{};
    std::memcpy(header.magic, index_magic, sizeof index_magic);
    header.version = index_version;
    header.translation = static_cast<uint32_t>(t);
    header.book_count = static_cast<uint32_t>(count);
    header.piece_count = static_cast<uint32_t>(pieces.size());
    header.word_count = static_cast<uint32_t>(words.size());
    header.words_bytes = static_cast<uint32_t>(word_text.size());
    header.postings_bytes = static_cast<uint32_t>(posting_bytes.size());
    bytes.clear();
    append_bytes(bytes, &header, sizeof header);
    bytes += body;
    seal_search_index(bytes);
    return true;
}

void seal_search_index(std::string& bytes) {
    if (bytes.size() < sizeof(IndexHeader)) return;
    IndexHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.checksum =
        checksum_of(reinterpret_cast<const unsigned char*>(bytes.data()) + sizeof header,
                    bytes.size() - sizeof header);
    header.file_size = bytes.size();
    std::memcpy(bytes.data(), &header, sizeof header);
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
    const uint64_t expected = sizeof header + uint64_t{header.book_count} * sizeof(IndexedBook) +
                              uint64_t{header.piece_count} * sizeof(IndexedPiece) +
                              uint64_t{header.word_count} * 8 + header.words_bytes +
                              header.postings_bytes;
    if (expected != size || header.file_size != size) {
        why = "its length does not agree with its counts";
        return false;
    }
    if (checksum_of(data + sizeof header, size - sizeof header) != header.checksum) {
        why = "its checksum does not agree with its contents";
        return false;
    }
    const unsigned char* p = data + sizeof header;
    index.book_count = header.book_count;
    index.books = reinterpret_cast<const IndexedBook*>(p);
    p += size_t{header.book_count} * sizeof(IndexedBook);
    index.piece_count = header.piece_count;
    index.pieces = reinterpret_cast<const IndexedPiece*>(p);
    p += size_t{header.piece_count} * sizeof(IndexedPiece);
    index.word_count = header.word_count;
    index.word_ends = reinterpret_cast<const uint32_t*>(p);
    p += size_t{header.word_count} * 4;
    index.posting_ends = reinterpret_cast<const uint32_t*>(p);
    p += size_t{header.word_count} * 4;
    index.words = {reinterpret_cast<const char*>(p), header.words_bytes};
    p += header.words_bytes;
    index.postings = {reinterpret_cast<const char*>(p), header.postings_bytes};

    // The books' pieces follow one another and cover each file exactly.
    uint64_t next_piece = 0;
    for (uint32_t b = 0; b < index.book_count; ++b) {
        const IndexedBook& book = index.books[b];
        if (book.first_piece != next_piece || book.piece_count > index.piece_count - next_piece ||
            book.settled > 1 || book.size < -1 || (book.size == -1 && book.piece_count != 0)) {
            why = "its books do not agree with its pieces";
            return false;
        }
        uint64_t offset = 0;
        for (uint32_t i = 0; i < book.piece_count; ++i) {
            const IndexedPiece& piece = index.pieces[book.first_piece + i];
            if (piece.offset != offset || piece.length == 0 || piece.length > max_piece) {
                why = "its pieces do not follow one another";
                return false;
            }
            offset += piece.length;
        }
        if (book.size >= 0 && offset != static_cast<uint64_t>(book.size)) {
            why = "its pieces do not cover a book file";
            return false;
        }
        next_piece += book.piece_count;
    }
    if (next_piece != index.piece_count) {
        why = "its books do not agree with its pieces";
        return false;
    }
    uint32_t word_end = 0, posting_end = 0;
    for (uint32_t i = 0; i < index.word_count; ++i) {
        if (index.word_ends[i] <= word_end || index.word_ends[i] > index.words.size() ||
            index.words[index.word_ends[i] - 1] != '\n' || index.posting_ends[i] < posting_end ||
            index.posting_ends[i] > index.postings.size()) {
            why = "its words do not agree with their bounds";
            return false;
        }
        word_end = index.word_ends[i];
        posting_end = index.posting_ends[i];
    }
    if (word_end != index.words.size() || posting_end != index.postings.size()) {
        why = "its words do not agree with their bounds";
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
        return IndexState::damaged;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        why = "not a search index";
        return IndexState::damaged;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // Every page is read by the checks: mapped at once, not one fault each.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        why = std::strerror(errno);
        return IndexState::damaged;
    }
    index.data = static_cast<const unsigned char*>(mapped);
    index.size = size;
    // The stamps are looked at first: a stale index is told as such.
    const int count = profile_of(t).books.count;
    std::vector<int64_t> stamps(2 * static_cast<size_t>(count));
    for (int book = 1; book <= count; ++book) {
        if (!stamp_of(book_path(t, book, texts_folder(t)), stamps[2 * (book - 1)],
                      stamps[2 * (book - 1) + 1])) {
            stamps[2 * (book - 1)] = -1;  // as a book the index found missing
            stamps[2 * (book - 1) + 1] = 0;
        }
    }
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

bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates) {
    candidates.assign(index.piece_count, 0);
    if (fragment.empty()) return true;
    const std::string_view words = index.words;
    for (size_t at = find_nocase(words, 0, fragment); at != std::string_view::npos;) {
        // The word that holds it: the first that ends after it.
        const uint32_t* end = std::upper_bound(index.word_ends, index.word_ends + index.word_count,
                                               static_cast<uint32_t>(at));
        const size_t word = static_cast<size_t>(end - index.word_ends);
        if (word >= index.word_count) return false;
        const size_t from = word == 0 ? 0 : index.posting_ends[word - 1];
        const size_t to = index.posting_ends[word];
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
        at = find_nocase(words, index.word_ends[word], fragment);
    }
    return true;
}

}  // namespace lectoran
