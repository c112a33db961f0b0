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
// correspond by number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scripture/book_identity.h"

namespace lectoran {

// The file name of a map in an edition's book folder, where the reader
// looks for it first.
inline constexpr const char* versification_map_file = "versification.map";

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

struct VersificationMap {
    std::string versification;     // "Vulg"; empty when the file names none
    std::vector<MapRun> to_kjv;    // sorted by `from`, none overlapping
    std::vector<MapRun> from_kjv;  // sorted by `from`, none overlapping
};

// Reads map text into `map` (emptied first). Lines naming a book outside the
// catalogue are skipped; of lines that list a verse twice, the one whose
// verses begin lower (or, beginning alike, comes first) keeps it. False, with
// `why` naming the line, on a malformed line.
bool parse_versification_map(std::string_view text, VersificationMap& map, std::string& why);

// The King James verses that verse `v` of the map's edition is (appended to `out`).
void map_to_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out);

// The verses of the map's edition that King James verse `v` is (appended to `out`).
void map_from_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out);

}  // namespace lectoran
