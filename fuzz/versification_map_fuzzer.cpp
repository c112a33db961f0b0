// Fuzz target: parse_versification_map on arbitrary text. A map that parses
// must hold, for each book, sorted runs that do not overlap and name at most
// a chapter of verses, each verse at a run's ends must look up to what the
// run says, and an unlisted verse to itself. The same text with every blank
// doubled (which the shortcuts for the importer's lines leave to the general
// reading) is refused alike or reads the same runs. The chapters a summary
// of the map lists are those whose lookup reads a line of it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "scripture/book_identity.h"
#include "scripture/versification_map.h"

using namespace lectoran;
using lectoran::fuzzing::fail;

namespace {

bool before(const VerseRef& a, const VerseRef& b) {
    if (a.book != b.book) return std::less<const BookIdentity*>()(a.book, b.book);
    if (a.chapter != b.chapter) return a.chapter < b.chapter;
    return a.verse < b.verse;
}

void check_direction(VersificationMap& map, const std::vector<MapRun>& runs, bool to_kjv) {
    std::vector<VerseRef> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        const MapRun& r = runs[i];
        if (r.from.book == nullptr) fail("a run without a book");
        if (r.last < r.from.verse) fail("a run that ends before it begins");
        if (i > 0) {
            const MapRun& p = runs[i - 1];
            if (!before(p.from, r.from)) fail("runs not sorted");
            if (p.from.book == r.from.book && p.from.chapter == r.from.chapter &&
                r.from.verse <= p.last)
                fail("runs overlap");
        }
        // Every verse of the run looks up to what the run says, the ends at least.
        for (int v : {r.from.verse, r.last}) {
            out.clear();
            VerseRef at{r.from.book, r.from.chapter, v};
            if (to_kjv) {
                map_to_kjv(map, at, out);
            } else {
                map_from_kjv(map, at, out);
            }
            size_t want = r.last > r.from.verse ? 1
                          : r.nothing           ? 0
                                                : static_cast<size_t>(r.to_last - r.to.verse + 1);
            if (out.size() != want) fail("lookup gives another number of verses");
            if (want > 0 && !(out[0].book == r.to.book && out[0].chapter == r.to.chapter))
                fail("lookup gives another chapter");
        }
    }
    // A verse no line lists corresponds to itself.
    VerseRef unlisted{identity_named("Gen"), 999999, 999999};
    out.clear();
    map_to_kjv(map, unlisted, out);
    if (to_kjv && (out.size() != 1 || !(out[0] == unlisted))) fail("unlisted verse moved");
}

}  // namespace

bool same_runs(const std::vector<MapRun>& a, const std::vector<MapRun>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].from == b[i].from) || a[i].last != b[i].last || !(a[i].to == b[i].to) ||
            a[i].nothing != b[i].nothing || (!a[i].nothing && a[i].to_last != b[i].to_last))
            return false;
    }
    return true;
}

// The text read with each blank doubled: refused alike, or the same runs.
void check_respaced(std::string_view text, bool read, const std::string& why,
                    VersificationMap& map) {
    std::string spaced;
    spaced.reserve(text.size() * 2);
    for (char c : text) {
        spaced.push_back(c);
        if (c == ' ') spaced.push_back(' ');
    }
    VersificationMap other;
    std::string other_why;
    const bool other_read = parse_versification_map(spaced, other, other_why);
    if (read != other_read) fail("the map with its blanks doubled read otherwise");
    if (!read) {
        if (why != other_why) fail("the map with its blanks doubled refused otherwise");
        return;
    }
    if (map.versification != other.versification) fail("another versification respaced");
    for (const auto& book : map.books) {
        for (const auto& chapter : book->chapters) {
            const BookRuns* runs = find_book_runs(other, book->book, chapter->chapter);
            if (runs == nullptr || runs->bad || !same_runs(chapter->to_kjv, runs->to_kjv) ||
                !same_runs(chapter->from_kjv, runs->from_kjv))
                fail("the map with its blanks doubled reads other runs");
        }
    }
}

// Whether a run holds a number that 16 bits cannot.
bool outsized(const BookRuns& runs) {
    for (const auto* list : {&runs.to_kjv, &runs.from_kjv}) {
        for (const MapRun& r : *list) {
            for (int v :
                 {r.from.chapter, r.from.verse, r.last, r.to.chapter, r.to.verse, r.to_last})
                if (v < 0 || v > 65535) return true;
        }
    }
    return false;
}

// The runs of the summary's chapters packed, as the search index keeps
// them, look up as the lines read; a map is left unpacked only for a
// malformed chapter or a number too large.
void check_packed(std::string_view text, const std::vector<uint16_t>& chapters,
                  const std::vector<const BookIdentity*>& books) {
    VersificationMap lines, read;
    std::string why;
    if (!index_versification_map(std::string(text), lines, why) ||
        !index_versification_map(std::string(text), read, why))
        fail("a map indexed once only");
    PackedMapRuns packed;
    const bool made = pack_map_runs(lines, chapters, packed);
    if (!made) {
        bool reason = false;
        for (uint16_t c : chapters) {
            const BookRuns* runs = find_book_runs(read, identity_of_number(c >> 8), c & 255);
            reason = reason || runs->bad || outsized(*runs);
        }
        if (!reason) fail("a map's runs not packed for no reason");
        return;
    }
    if (!packed_entries_sound(packed)) fail("packed runs that a reader refuses");
    VersificationMap kept;
    kept.runs_packed = true;
    kept.packed = packed;
    for (const BookIdentity* book : books) {
        for (int chapter = 0; chapter <= 256; ++chapter) {
            const BookRuns* a = book_runs(read, book, chapter);
            const BookRuns* b = book_runs(kept, book, chapter);
            if ((a == &read.none) != (b == &kept.none) || !same_runs(a->to_kjv, b->to_kjv) ||
                !same_runs(a->from_kjv, b->from_kjv) || kept.packed_unsound)
                fail("packed runs look up otherwise than the lines");
        }
    }
}

// The chapters chapters_with_lines lists, rising, are those whose lookup in
// the map indexed afresh reads a line: each listed, those next to them and
// the first few of every book the lines begin with.
void check_summary(std::string_view text) {
    VersificationMap summed, looked_up;
    std::string why;
    if (!index_versification_map(std::string(text), summed, why)) return;
    if (!index_versification_map(std::string(text), looked_up, why))
        fail("a map indexed once only");
    std::vector<uint16_t> chapters;
    if (!chapters_with_lines(summed, 255, chapters)) return;
    for (size_t i = 1; i < chapters.size(); ++i)
        if (chapters[i - 1] >= chapters[i]) fail("a summary's chapters not rising");
    summed.lines_unread = true;
    summed.unread_chapters = chapters;
    // The books the lines begin with, and two others.
    std::vector<const BookIdentity*> books = {identity_of_osis("Gen"), identity_of_osis("Ps")};
    for (const MapLines& span : summed.lines) {
        const std::string word(summed.text, span.word_begin, span.word_size);
        const BookIdentity* book = identity_of_osis(word.c_str());
        if (book != nullptr && std::find(books.begin(), books.end(), book) == books.end())
            books.push_back(book);
    }
    for (const BookIdentity* book : books) {
        std::vector<int> tried = {0, 1, 2};
        for (uint16_t c : chapters) {
            if (c >> 8 != identity_number(book)) continue;
            for (int near : {-1, 0, 1})
                tried.push_back((c & 0xff) + near);
        }
        for (int chapter : tried) {
            // No verse has a chapter below 0; a line whose chapter is no
            // number is under -1.
            if (chapter < 0) continue;
            const bool read = book_runs(looked_up, book, chapter) != &looked_up.none;
            if (unread_for(summed, book, chapter) != read)
                fail("a summary lists other chapters than those whose lookup reads a line");
        }
    }
    check_packed(text, chapters, books);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    VersificationMap map;
    std::string why;
    const bool parsed = parse_versification_map(text, map, why);
    check_respaced(text, parsed, why, map);
    check_summary(text);
    if (!parsed) {
        if (why.empty()) fail("a refused map without a reason");
        return 0;
    }
    std::vector<const BookRuns*> read;
    for (const auto& book : map.books)
        for (const auto& chapter : book->chapters)
            read.push_back(chapter.get());
    for (const BookRuns* chapter : read) {
        const BookRuns& runs = *chapter;
        if (runs.bad) fail("a map read whole with a bad book");
        for (const std::vector<MapRun>* list : {&runs.to_kjv, &runs.from_kjv}) {
            for (const MapRun& r : *list) {
                if (r.from.book != runs.book || r.from.chapter != runs.chapter)
                    fail("a run under another chapter");
                if (r.last - r.from.verse >= max_map_verses ||
                    (!r.nothing && r.to_last - r.to.verse >= max_map_verses))
                    fail("a line naming more verses than a chapter");
            }
        }
        check_direction(map, runs.to_kjv, true);
        check_direction(map, runs.from_kjv, false);
    }
    return 0;
}
