// What the parallel editions keep in the reading state: the editions on, the
// books and maps open for a request and what a passage has printed of them.
// Only parallel_editions.cpp reads and changes what is inside.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scripture/book_index.h"
#include "scripture/file_status.h"
#include "scripture/index_file.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/translation.h"
#include "scripture/versification_map.h"

namespace lectoran {

// What the parallel printer could not read: a parallel edition's book file
// (told once a request for each edition) or a versification map (told once
// for each reading of it, and once for each malformed line).
struct ParallelFailure {
    bool map = false;  // a versification map; else a book file of `edition`
    Translation edition = Translation::Web;
    FileStatus file;            // the operation, the path and errno
    const char* why = nullptr;  // why, when errno does not say it; null when it does
};

// Is told each failure when the printer meets it, mid-passage, and reports
// it: after the text written out before it, as it happens.
using ParallelFailureSink = void (*)(const ParallelFailure& failure);

// One verse piece of the chapter of a parallel book read last: its verse and
// where its bytes lie in the chapter's text.
struct ParallelPiece {
    int verse;
    // A chapter's display text is far below 4 GiB: its book file is at most
    // 64 MiB, and formats to at most three times its bytes.
    uint32_t offset;
    uint32_t length;
};

// A book of a parallel edition, open for one request, read chapter by
// chapter as its verses are needed.
struct ParallelBook {
    Translation edition;
    int book;
    std::string path;
    std::string label;   // what its lines begin with: "KJV Psalms "
    BookMemory* memory;  // the session's memory of book files
    bool readable = false;
    PieceReader reader;
    std::vector<ChapterRun> runs;  // the session's memory of the file, when it has one
    // Reading on from the start: the counters after the last piece read, the
    // piece read past the chapter gathered last (with the counters before
    // it), and whether the rest of the file was checked for a book start.
    bool reading = false;
    VerseCursor cursor;
    std::string pending;
    bool has_pending = false;
    VerseCursor pending_before;
    bool rest_checked = false;
    bool restarts = false;       // a book start after the first piece: chapters may come again
    bool index_refused = false;  // the search index cannot tell where its chapters lie
    // Where reading on goes on after a chapter read where the index told
    // (the reader, which let go of its buffer, is seeked there first); -1
    // when it goes on where the reader stands.
    long long resume_at = -1;
    IndexBuilder builder;
    // The chapter gathered, the display text of its pieces at `column`
    // (grown without being filled first) and the pieces by verse. Only the
    // pieces of verses `first_wanted` to `last_wanted` are kept: the others
    // are counted.
    int chapter = -1;
    int column = 0;
    int first_wanted = 1;
    int last_wanted = INT_MAX;
    std::unique_ptr<char[]> text;
    size_t text_size = 0;
    size_t text_capacity = 0;
    std::vector<ParallelPiece> pieces;
    // The chapter gathered whole before this one and the last verse it
    // held (chapter -1: none).
    int closed_chapter = -1;
    int closed_last = 0;
};

// An edition's map as read from one file, kept while the file's stamp holds.
struct LoadedMap {
    Translation edition = Translation::Web;  // whose book folder it is in
    std::string path;
    FileStamp stamp;
    bool present = false;
    VersificationMap map;
};

// A verse of a parallel edition already printed in this passage.
struct ShownVerse {
    int book, chapter, verse;
};
// The verses of a book from `first` of `first_chapter` to `last` of
// `last_chapter`, all printed in this passage. A run goes on into the next
// chapter only from the last verse its book holds in a chapter to the first
// it holds in the next, so that no verse of the book lies between them: a
// passage's verses mostly come in order, so a book of them is mostly one
// run.
struct ShownRun {
    int book, first_chapter, first, last_chapter, last;
};

// How the verses of one chapter of the edition shown lead to one parallel
// edition's, as the lookup of a verse of it found: used for the chapter's
// next verses while the maps keep the chapters it found (their
// `chapters_read` stands) and, for the books, while the request lasts.
struct ChapterLead {
    const BookIdentity* book = nullptr;  // the chapter's; null when none is kept
    int chapter = 0;
    Translation from = Translation::Web;
    VersificationMap* from_map = nullptr;
    VersificationMap* to_map = nullptr;
    unsigned from_reads = 0, to_reads = 0;  // the maps' chapters_read then
    bool same = false;                      // one versification: a verse is itself
    const BookRuns* to_runs = nullptr;      // else the way back from the King James verse
    size_t at = 0;                          // where the last verse stood in to_runs
    // The book of the edition the last verse led to (when `target_known`),
    // its position there (0: none) and where it is open.
    bool target_known = false;
    const BookIdentity* target = nullptr;
    int position = 0;
    ParallelBook* open = nullptr;
};

struct ParallelState {
    // Told what could not be read; null tells nobody.
    ParallelFailureSink tell = nullptr;
    // The parallel editions, in the order named; empty when off.
    std::vector<Translation> editions;
    // Whether the passage being printed is the last of the process: then
    // nothing is remembered for a later one, and a parallel book is read
    // only as far as its verses reach.
    bool passage_last = false;
    // Whether the passage is one verse: then of each parallel chapter only
    // the verses that verse leads to are formatted.
    bool passage_one_verse = false;
    // The books open for this request, and the editions that have reported
    // an unreadable book in it.
    std::vector<std::unique_ptr<ParallelBook>> books;
    bool reported[edition_count] = {};
    // The maps read in the session, and each edition's as found for this
    // request.
    std::vector<std::unique_ptr<LoadedMap>> loaded_maps;
    VersificationMap* request_maps[edition_count] = {};
    bool request_maps_found[edition_count] = {};
    // Each edition's texts folder, as found for this request.
    std::string folders[edition_count];
    bool folders_found[edition_count] = {};
    // In the last passage of a process, each parallel edition's search
    // index, opened once a request for its map's summary and its chapters.
    IndexFile indexes[edition_count];
    bool indexes_tried[edition_count] = {};
    // The numbers of the additions to Esther, read on first use.
    VersificationMap additions;
    bool additions_read = false;
    // The verses printed in this passage, by edition: sorted runs, none
    // overlapping.
    std::vector<ShownRun> shown[edition_count];
    // The buffer of a parallel book's reader that let it go once its
    // chapter was read, taken by the next book opened: fresh pages cost
    // more than reading.
    std::unique_ptr<char[]> spare_block;
    // By parallel edition: how the chapter looked up last leads to it.
    ChapterLead leads[edition_count];
    // Room reused by each verse's lookup.
    std::vector<VerseRef> targets, kjv, added, back;
};

}  // namespace lectoran
