// The search index of an edition: a file beside its book files
// (web.dir/search.index) that names, for every word of letters and digits
// in the folded text of every piece, the pieces that hold it, with where
// each piece lies in its book file and the counters before it, and the size
// and modification time of every book file it was made from. It holds no
// text of the books: a search reads every candidate piece from its book
// file and the matcher decides, so a search answered with the index prints
// what a scan prints, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scripture/translation.h"

namespace lectoran {

// The index file's name in an edition's book folder.
inline constexpr char search_index_name[] = "search.index";

// The path of the index of translation `t` under its texts_folder(), or
// under `folder`, the texts folder found for it.
std::string search_index_path(Translation t);
std::string search_index_path(Translation t, const char* folder);

// Makes the index of translation `t` from its book files and writes it
// whole (replacing the old one only once written). False, with a message in
// `why`, when a book file cannot be read or the index cannot be written.
bool write_search_index(Translation t, std::string& why);

// The most threads that read books for an index at once.
inline constexpr unsigned max_index_threads = 8;

// The index bytes of translation `t`'s books as they stand, read by up to
// `threads` threads (0: as many as the machine gives this process, up to
// max_index_threads, or one when its memory is limited); the same bytes
// whatever their number. False, with `why`, when a book file cannot be
// read (the first such book's) or there is not the memory to make them
// ("Cannot allocate memory").
bool make_search_index(Translation t, std::string& bytes, std::string& why, unsigned threads = 0);

// One piece as the index records it.
struct IndexedPiece {
    uint32_t offset;  // in its book file
    uint32_t length;  // 1 to max_piece bytes
    int32_t chapter;  // the counters before it, counted from the start of its file
    int32_t verse;
};

// One book file as the index records it.
struct IndexedBook {
    int64_t size;          // bytes
    int64_t modified_ns;   // modification time
    uint32_t first_piece;  // its pieces in the index's list
    uint32_t piece_count;
    uint32_t book_starts;  // the book-start tags it holds
    uint32_t settled;      // 1 when its first piece holds a book-start tag
    int32_t end_chapter;   // the counters after its last piece
    int32_t end_verse;
};

// An index that was read and checked: its header, books, words and their
// bounds agree with the file's length and with its checksum, its books
// with one another, and every book it covers has the size and time it was
// made from. Its pieces and postings carry a checksum a block at a time,
// checked (with the pieces' offsets and the words' bounds) when a search
// first reads them.
struct SearchIndex {
    const unsigned char* data = nullptr;  // the mapped file
    size_t size = 0;
    uint32_t book_count = 0;
    const IndexedBook* books = nullptr;  // books[0] is book 1
    uint32_t piece_count = 0;
    const IndexedPiece* pieces = nullptr;
    uint32_t word_count = 0;
    const uint32_t* word_ends = nullptr;     // word i ends before word_ends[i] in `words`
    const uint32_t* posting_ends = nullptr;  // its postings end before posting_ends[i]
    std::string_view words;                  // the words, each followed by a newline
    std::string_view postings;               // per word, its pieces' numbers as deltas in LEB128
    const uint64_t* piece_sums = nullptr;    // a checksum of each block of pieces
    const uint64_t* posting_sums = nullptr;  // and of each block of the postings

    SearchIndex() = default;
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;
    ~SearchIndex();
};

// What became of opening an index.
enum class IndexState {
    ready,       // checked and in step with the book files
    missing,     // there is none
    stale,       // a book file changed since it was made (`why` says which)
    damaged,     // it cannot be used (`why` says why)
    unopenable,  // it could not be mapped, or opened for another reason than
                 // a permission (`why`: the system's reason), which making it
                 // again would not mend
};

// Is told why an edition's index is not used (the index's path, what is
// wrong with it, and whether making it again would mend that), once a
// session, when a search first meets it, and reports it: between the lines
// the search has written out, as it happens.
using IndexTroubleSink = void (*)(const std::string& index_path, const std::string& why,
                                  bool remaking_mends);

// Opens, maps and checks translation `t`'s index.
IndexState open_search_index(Translation t, SearchIndex& index, std::string& why);

// Checks index bytes as open_search_index does, all but the book files'
// stamps, and points `index` into them (the blocks of pieces and postings
// are left to mark_candidates). False, with `why`, when they cannot
// be used.
bool check_search_index(const unsigned char* data, size_t size, uint32_t book_count,
                        SearchIndex& index, std::string& why);

// Sets the length and checksums that index bytes record to theirs (the
// map's summary's too), as an index written whole has them: the last step
// of making one, and for tests and the fuzzer, a damaged index that only
// the checks past those are then left to refuse.
void seal_search_index(std::string& bytes);

// Marks in `candidates` (one flag per piece of the index) every piece that
// holds a word containing `fragment` (lower-case ASCII letters and digits),
// having checked the blocks of postings it reads and the blocks of pieces
// that hold a candidate. False, with `why`, when one is found damaged.
bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates, std::string& why);
// The same, but when the words that hold `fragment` have more than
// `most_postings` bytes of postings, marks nothing and sets `*too_common`:
// nearly every piece would be a candidate.
bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates, std::string& why, size_t most_postings,
                     bool* too_common);
bool mark_candidates(const SearchIndex& index, std::string_view fragment,
                     std::vector<uint8_t>& candidates);

}  // namespace lectoran
