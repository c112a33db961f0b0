// The layout of the search index file, shared by its writer, the search
// and the readers of a book's chapters from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scripture/book_identity.h"
#include "scripture/search_index.h"
#include "scripture/versification_map.h"

namespace lectoran {

// The file: a header, the summary of the edition's versification map, its
// chapters and (from a multiple of 8 on) their runs, the books, the pieces, the words'
// ends, their postings' ends, the words and the postings, each right after
// the other; then, from the next multiple of 8, a checksum of each block of
// `pieces_per_block` pieces and one of each `posting_block` bytes of the
// postings. The header's checksum covers the header, the map's summary, the
// books, the words' ends and the words, and those block checksums: what
// every search reads is checked at opening, and a block of pieces or
// postings only once a search reads it. The map's summary has a checksum of
// its own, for a lookup that reads only it. Numbers are stored as this
// machine has them (little-endian here); the version tells a file of
// another layout.
inline constexpr char index_magic[8] = {'L', 'C', 'T', 'N', 'I', 'D', 'X', '\n'};
inline constexpr uint32_t index_version = 4;
inline constexpr uint32_t pieces_per_block = 8;
inline constexpr uint32_t posting_block = 1024;

struct IndexHeader {
    char magic[8];
    uint32_t version;
    uint32_t translation;
    uint32_t book_count;
    uint32_t piece_count;
    uint32_t word_count;
    uint32_t words_bytes;
    uint32_t postings_bytes;
    uint32_t map_chapters;
    uint64_t checksum;  // of the parts checked at opening
    uint64_t file_size;
    uint32_t map_runs;  // the runs of the map's chapters; 0 when it holds none
    uint32_t unused2;
};
static_assert(sizeof(IndexHeader) == 64);

// What the index knows of the versification map in its edition's book
// folder: the size and time the map had, its versification and the
// chapters its lines begin with, which follow it (`IndexHeader::map_chapters`
// of them, each identity_number(book) << 8 | chapter, rising, for the
// catalogue whose sum is `catalogue`). A parallel lookup of a chapter it
// names no line of can then leave the map unread. `state` is 0, with no
// chapters, when the folder held no map that reads as one, or one of more
// chapters or of chapters higher than this can tell. With
// `IndexHeader::map_runs` above 0 (`state` 2) the chapters' runs follow,
// from the next multiple of 8, as pack_map_runs writes them (a
// PackedMapChapter a chapter, then the runs), so that a lookup need not
// read the map; they have a checksum of their own, read only when a
// lookup needs them.
struct IndexedMap {
    uint64_t checksum;  // of the bytes after it, to the end of the chapters
    uint32_t state;     // 1: summarised; 2: with the chapters' runs
    uint32_t versification_size;
    int64_t size;
    int64_t modified_ns;
    uint64_t catalogue;
    uint64_t runs_checksum;  // of the runs' entries and the runs
    char versification[24];
};
static_assert(sizeof(IndexedMap) == 72);
inline constexpr uint32_t max_map_chapters = 2048;
// Far more runs than any map's (some thousands).
inline constexpr uint32_t max_map_runs = 1 << 18;
inline constexpr int max_summarised_chapter = 255;
static_assert(max_identities <= 256, "an identity fits above a chapter in 16 bits");
static_assert(sizeof(IndexedBook) == 40);
static_assert(sizeof(IndexedPiece) == 16);

// Where the parts of an index of the header's counts lie, in bytes from
// its start.
struct IndexLayout {
    uint64_t map, map_chapters, map_runs, map_end, books, pieces, word_ends, words, postings,
        piece_sums, posting_sums, size;
    uint64_t piece_blocks, posting_blocks;
};

inline IndexLayout layout_of(const IndexHeader& h) {
    IndexLayout l;
    l.map = sizeof(IndexHeader);
    l.map_chapters = l.map + sizeof(IndexedMap);
    l.map_runs = l.map_chapters + (uint64_t{h.map_chapters} * 2 + 7) / 8 * 8;
    l.map_end = h.map_runs == 0 ? l.map_chapters + uint64_t{h.map_chapters} * 2
                                : l.map_runs + uint64_t{h.map_chapters} * sizeof(PackedMapChapter) +
                                      uint64_t{h.map_runs} * sizeof(PackedMapRun);
    l.books = (l.map_end + 7) / 8 * 8;
    l.pieces = l.books + uint64_t{h.book_count} * sizeof(IndexedBook);
    l.word_ends = l.pieces + uint64_t{h.piece_count} * sizeof(IndexedPiece);
    l.words = l.word_ends + uint64_t{h.word_count} * 8;
    l.postings = l.words + h.words_bytes;
    l.piece_sums = (l.postings + h.postings_bytes + 7) / 8 * 8;
    l.piece_blocks = (uint64_t{h.piece_count} + pieces_per_block - 1) / pieces_per_block;
    l.posting_blocks = (uint64_t{h.postings_bytes} + posting_block - 1) / posting_block;
    l.posting_sums = l.piece_sums + l.piece_blocks * 8;
    l.size = l.posting_sums + l.posting_blocks * 8;
    return l;
}

// A checksum of `n` bytes: two running sums of their 32-bit words (the
// second, of the first's values, tells where a word changed), four lanes
// at a time, mixed with the length.
uint64_t checksum_of(const unsigned char* p, size_t n);

}  // namespace lectoran
