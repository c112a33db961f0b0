// Fuzz target: parse_versification_map on arbitrary text. A map that parses
// must hold, for each book, sorted runs that do not overlap and name at most
// a chapter of verses, each verse at a run's ends must look up to what the
// run says, and an unlisted verse to itself. The same text with every blank
// doubled (which the shortcuts for the importer's lines leave to the general
// reading) is refused alike or reads the same runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    VersificationMap map;
    std::string why;
    const bool parsed = parse_versification_map(text, map, why);
    check_respaced(text, parsed, why, map);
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
