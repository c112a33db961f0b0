// Fuzz target: parse_versification_map on arbitrary text. A map that parses
// must be sorted with each listed verse once, its targets inside the target
// table, and every listed verse must look up to exactly its own targets; an
// unlisted verse to itself.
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

void check_direction(const VersificationMap& map, const std::vector<MapEntry>& entries,
                     bool to_kjv) {
    std::vector<VerseRef> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const MapEntry& e = entries[i];
        if (i > 0 && !before(entries[i - 1].from, e.from)) fail("entries not sorted or repeated");
        if (e.from.book == nullptr) fail("an entry without a book");
        if (e.first_target < 0 || e.target_count < 0 ||
            static_cast<size_t>(e.first_target) + static_cast<size_t>(e.target_count) >
                map.targets.size())
            fail("targets outside the table");
        out.clear();
        if (to_kjv) {
            map_to_kjv(map, e.from, out);
        } else {
            map_from_kjv(map, e.from, out);
        }
        if (out.size() != static_cast<size_t>(e.target_count)) fail("lookup gives other targets");
        for (int t = 0; t < e.target_count; ++t)
            if (!(out[static_cast<size_t>(t)] == map.targets[static_cast<size_t>(e.first_target + t)]))
                fail("lookup gives other targets");
    }
    // A verse no line lists corresponds to itself.
    VerseRef unlisted{identity_named("Gen"), 999999, 999999};
    out.clear();
    map_to_kjv(map, unlisted, out);
    if (to_kjv && (out.size() != 1 || !(out[0] == unlisted))) fail("unlisted verse moved");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    VersificationMap map;
    std::string why;
    if (!parse_versification_map(text, map, why)) {
        if (why.empty()) fail("a refused map without a reason");
        return 0;
    }
    check_direction(map, map.to_kjv, true);
    check_direction(map, map.from_kjv, false);
    return 0;
}
