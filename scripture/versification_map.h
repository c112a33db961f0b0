// An edition's versification map: which of its verses are which King James
// verses where the numbers differ (one to one, one to several, several to
// one), read from the plain-text file the importer writes beside the books.
//
// The file: "#" lines are comments; "versification NAME" names the edition's
// versification; "> B C:V B' C':V'" says that verse C:V of book B (an OSIS id)
// of this edition is King James verse C':V' of book B'; "< ..." the same from
// King James verses to this edition's. The left side may be a run "C:V-W"
// (verses V to W, each to the next verse of the right side); a single verse
// may have a range "C':V'-W'" or "-" (nothing) on the right. Unlisted verses
// correspond by number. No line names more verses than max_map_verses.
//
// A map is indexed by the book its lines begin with; the lines of a book are
// sorted by chapter when a verse of it is first looked up, and those of a
// chapter read when a verse of the chapter is (the last few chapters read
// of each book are kept so).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripture/book_identity.h"

namespace lectoran {

// The file name of a map in an edition's book folder, where the reader
// looks for it first.
inline constexpr const char* versification_map_file = "versification.map";

// A map file larger than this is refused: the largest real one is some
// 16 KB.
inline constexpr long long max_map_bytes = 4LL << 20;

// The most verses one side of a map line may name: a range or run is at
// most a chapter, and the longest chapter (Psalm 119) has 176 verses.
inline constexpr int max_map_verses = 256;

// Where the importer writes an edition's map, relative to the texts folder:
// in the book folder of an edition with book-named files
// ("drv.dir/versification.map"), beside the single-file source of the others
// ("KJV.map", "WEB.map"), whose book folder the splitter makes; the reader
// looks there when the book folder has none.
std::string relative_versification_map_path(Translation t);

// A verse: book identity, chapter and verse.
struct VerseRef {
    const BookIdentity* book = nullptr;
    int chapter = 0;
    int verse = 0;
};

inline bool operator==(const VerseRef& a, const VerseRef& b) {
    return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse;
}

// One line of a map: verses `from.verse` to `last` of a chapter and the
// verses they are. A run (last above from.verse) takes verse v to
// `to.verse + (v - from.verse)`; a single verse is `to.verse` to `to_last`
// of `to`'s chapter, or none when `nothing`.
struct MapRun {
    VerseRef from;
    int last = 0;
    VerseRef to;
    int to_last = 0;
    bool nothing = false;
};

// The lines of one chapter of a book (those whose left side names it), read.
struct BookRuns {
    const BookIdentity* book = nullptr;
    int chapter = 0;
    bool bad = false;              // a line of the chapter is malformed: see `why`
    std::string why;               // "line 7: bad verse on the right"
    bool reported = false;         // left for the reader: `why` was reported
    std::vector<MapRun> to_kjv;    // sorted by `from`, none overlapping
    std::vector<MapRun> from_kjv;  // sorted by `from`, none overlapping
};

// Consecutive lines whose left side names one book, by the word that names
// it (an OSIS id, or a word outside the catalogue, whose lines no lookup
// reads): the book is told by the word only when one is looked up.
struct MapLines {
    size_t word_begin = 0;  // offsets in the map's text
    size_t word_size = 0;
    size_t begin = 0;
    size_t end = 0;
    int first_line = 0;  // the line number of the first
};

// One line of a book looked up: its left side's chapter (-1 when it has
// none that can be read), its number and where it lies.
struct MapLine {
    int chapter = 0;
    int number = 0;
    unsigned begin = 0;  // a map's text is far shorter than 4 GiB
    unsigned end = 0;
};

// A book looked up: its lines by chapter (file order within one) and the
// chapters read last (and every malformed one), the latest last.
struct BookLines {
    const BookIdentity* book = nullptr;
    std::vector<MapLine> lines;
    std::vector<std::unique_ptr<BookRuns>> chapters;
};

// A run as a search index keeps it: books by identity number, numbers in
// 16 bits.
struct PackedMapRun {
    uint16_t from_chapter, from_verse, last;
    uint16_t to_chapter, to_verse, to_last;
    uint8_t from_book, to_book;
    uint8_t nothing;
    uint8_t unused;
};
static_assert(sizeof(PackedMapRun) == 16);

// Where the packed runs of one chapter lie among all of a map's: `to_kjv`
// of them from `first`, then `from_kjv`.
struct PackedMapChapter {
    uint32_t first;
    uint16_t to_kjv;
    uint16_t from_kjv;
};
static_assert(sizeof(PackedMapChapter) == 8);

// A map's chapters' runs as its edition's search index holds them, for
// the chapters `chapters` names (as chapters_with_lines gives them), one
// entry each; their bytes, the entries and then the runs, are those of the
// index.
struct PackedMapRuns {
    std::vector<uint16_t> chapters;
    std::string bytes;
    // Where the bytes lie in the index, before they are read, and their
    // checksum.
    uint64_t at = 0, size = 0, checksum = 0;
};

struct VersificationMap {
    std::string versification;  // "Vulg"; empty when the file names none
    std::string text;           // the map file's text
    std::vector<MapLines> lines;
    std::vector<std::unique_ptr<BookLines>> books;  // the books looked up
    BookRuns* last = nullptr;                       // the chapter looked up last
    BookRuns none;  // no runs: what a chapter no line names has (the last such)
    // Counts the chapters read and let go: a chapter's runs found since the
    // count stood last stay where they were while it stands.
    unsigned chapters_read = 0;
    // The books the right sides of lines named last, tried first: lines of
    // one book follow each other.
    const BookIdentity* recent[2] = {};
    // A map taken from a summary of it holds none of its lines yet: these
    // chapters (as chapters_with_lines gives them) have some, and the map is
    // read whole before one of them is looked up.
    bool lines_unread = false;
    std::vector<uint16_t> unread_chapters;
    // A map taken from a summary that holds every chapter's runs: a lookup
    // takes them from there (read before one of `packed.chapters` is looked
    // up), and the map has no lines.
    bool runs_packed = false;
    bool packed_unsound = false;  // a chapter's packed runs were not sound
    PackedMapRuns packed;
};

// Whether `map`'s runs are packed but not yet read, and chapter `chapter`
// of `book` has some.
bool packed_unread_for(const VersificationMap& map, const BookIdentity* book, int chapter);

// Whether `map` was left unread where it names lines of chapter `chapter`
// of `book`.
bool unread_chapter(const VersificationMap& map, const BookIdentity* book, int chapter);
inline bool unread_for(const VersificationMap& map, const BookIdentity* book, int chapter) {
    return map.lines_unread && unread_chapter(map, book, chapter);
}

// The chapters whose lines `map` holds (those a lookup of them reads), each
// as identity_number(book) << 8 | chapter, rising; false when a chapter is
// above `highest`. Indexes the books it names for lookups.
bool chapters_with_lines(VersificationMap& map, int highest, std::vector<uint16_t>& chapters);

// Takes map text into `map` (emptied first) and notes where each book's
// lines lie; reads no verse yet. False, with `why` naming the line, on a
// line that is no map line.
bool index_versification_map(std::string text, VersificationMap& map, std::string& why);

// The runs of chapter `chapter` of `book`, its lines read on first use
// (marked bad, with the line, when one of them is malformed); the map's
// `none`, empty, when no line names the chapter. find_book_runs is the
// same, the chapter looked up last not tried first inline.
BookRuns* find_book_runs(VersificationMap& map, const BookIdentity* book, int chapter);
inline BookRuns* book_runs(VersificationMap& map, const BookIdentity* book, int chapter) {
    // A passage looks up the verses of one chapter after another.
    if (map.last != nullptr && map.last->book == book && map.last->chapter == chapter)
        return map.last;
    if (book != nullptr && map.none.book == book && map.none.chapter == chapter) return &map.none;
    return find_book_runs(map, book, chapter);
}

// Packs the runs of every chapter `chapters` names (chapters_with_lines of
// `map`) into `out`; false, with `out` empty, when a chapter's lines are
// malformed or a number does not fit in 16 bits.
bool pack_map_runs(VersificationMap& map, const std::vector<uint16_t>& chapters,
                   PackedMapRuns& out);

// Whether `packed` holds entries as pack_map_runs writes them: one a
// chapter, in order, the runs in order with none left out. Each chapter's
// runs are checked when it is looked up (each in its own chapter, sorted,
// none overlapping, none naming more than max_map_verses on a side): when
// they are not sound, the lookup finds none and `packed_unsound` is set.
bool packed_entries_sound(const PackedMapRuns& packed);

// Indexes the map text and reads every chapter's lines (the lines of books
// outside the catalogue are checked and left out). Of lines that list a
// verse twice, the one whose verses begin lower (or, beginning alike, comes
// first) keeps it. False, with `why` naming the line, on a malformed line.
bool parse_versification_map(std::string_view text, VersificationMap& map, std::string& why);

// The King James verses that verse `v` is by `runs` (appended to `out`);
// by number when `runs` is null or bad.
void map_to_kjv(const BookRuns* runs, const VerseRef& v, std::vector<VerseRef>& out);

// The verses that King James verse `v` is by `runs` (appended to `out`).
// A passage looks up every verse: a chapter without runs is told inline.
void map_runs_from_kjv(const BookRuns& runs, const VerseRef& v, std::vector<VerseRef>& out);
inline void map_from_kjv(const BookRuns* runs, const VerseRef& v, std::vector<VerseRef>& out) {
    if (runs == nullptr || runs->bad || runs->from_kjv.empty()) {
        out.push_back(v);
        return;
    }
    map_runs_from_kjv(*runs, v, out);
}

// map_from_kjv for verses looked up one after another, mostly rising:
// `at` (0 for the first) keeps where the last one stood in the runs.
void map_runs_from_kjv_onward(const BookRuns& runs, const VerseRef& v, size_t& at,
                              std::vector<VerseRef>& out);
inline void map_from_kjv_onward(const BookRuns* runs, const VerseRef& v, size_t& at,
                                std::vector<VerseRef>& out) {
    if (runs == nullptr || runs->bad || runs->from_kjv.empty()) {
        out.push_back(v);
        return;
    }
    map_runs_from_kjv_onward(*runs, v, at, out);
}

// The same through book_runs(map, v.book, v.chapter).
void map_to_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out);
void map_from_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out);

}  // namespace lectoran
