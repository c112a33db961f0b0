#include "scripture/versification_map.h"

#include "scripture/book_files.h"

#include <algorithm>
#include <cstring>
#include <functional>


namespace lectoran {
namespace {

// Book identities order by address: any fixed order will do for searching.
bool ref_less(const VerseRef& a, const VerseRef& b) {
    if (a.book != b.book) return std::less<const BookIdentity*>()(a.book, b.book);
    if (a.chapter != b.chapter) return a.chapter < b.chapter;
    return a.verse < b.verse;
}

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Cuts the next blank-separated word off `rest`.
std::string_view next_word(std::string_view& rest) {
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p != end && is_blank(*p))
        ++p;
    const char* const start = p;
    while (p != end && !is_blank(*p))
        ++p;
    rest = std::string_view(p, static_cast<size_t>(end - p));
    return std::string_view(start, static_cast<size_t>(p - start));
}

// Reads a decimal number of at least one digit from the front of `text`.
bool take_number(std::string_view& text, int& n) {
    size_t i = 0;
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 6) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == 0) return false;
    n = static_cast<int>(value);
    text.remove_prefix(i);
    return true;
}

// "C:V" or "C:V-W"; `last` is V when there is no "-W".
bool parse_place(std::string_view text, int& chapter, int& verse, int& last) {
    if (!take_number(text, chapter) || text.empty() || text[0] != ':') return false;
    text.remove_prefix(1);
    if (!take_number(text, verse)) return false;
    last = verse;
    if (!text.empty() && text[0] == '-') {
        text.remove_prefix(1);
        if (!take_number(text, last) || last < verse) return false;
    }
    return text.empty();
}

struct Side {
    const BookIdentity* book = nullptr;
    int chapter = 0, verse = 0, last = 0;
    bool nothing = false;  // "-": corresponds to no verse
};

// Reads "BOOK C:V[-W]" (or "-" when `allow_nothing`); `known` false when the
// book is outside the catalogue.
bool parse_side(std::string_view& rest, Side& side, bool allow_nothing, bool& known) {
    std::string_view word = next_word(rest);
    if (word.empty()) return false;
    if (allow_nothing && word == "-") {
        side.nothing = true;
        return true;
    }
    // Lines of one book follow each other: the books last found are tried first.
    static const BookIdentity* recent[2] = {};
    if (recent[0] != nullptr && word == recent[0]->osis) {
        side.book = recent[0];
    } else if (recent[1] != nullptr && word == recent[1]->osis) {
        side.book = recent[1];
    } else {
        char osis[16];
        side.book = nullptr;
        if (word.size() < sizeof osis) {
            std::memcpy(osis, word.data(), word.size());
            osis[word.size()] = '\0';
            side.book = identity_of_osis(osis);
        }
        if (side.book != nullptr) {
            recent[1] = recent[0];
            recent[0] = side.book;
        }
    }
    if (side.book == nullptr) known = false;
    return parse_place(next_word(rest), side.chapter, side.verse, side.last);
}

bool run_less(const MapRun& a, const MapRun& b) {
    return ref_less(a.from, b.from);
}

void find(const std::vector<MapRun>& runs, const VerseRef& v, std::vector<VerseRef>& out) {
    MapRun key;
    key.from = v;
    auto it = std::upper_bound(runs.begin(), runs.end(), key, run_less);
    if (it != runs.begin()) {
        const MapRun& r = *(it - 1);
        if (r.from.book == v.book && r.from.chapter == v.chapter && r.from.verse <= v.verse &&
            v.verse <= r.last) {
            if (r.last > r.from.verse) {
                out.push_back(VerseRef{r.to.book, r.to.chapter, r.to.verse + (v.verse - r.from.verse)});
            } else if (!r.nothing) {
                for (int t = r.to.verse; t <= r.to_last; ++t)
                    out.push_back(VerseRef{r.to.book, r.to.chapter, t});
            }
            return;
        }
    }
    out.push_back(v);
}

// Sorts the runs and trims each verse listed twice off the later run.
void settle(std::vector<MapRun>& runs) {
    // The importer writes the runs in order: most maps need no sorting.
    if (!std::is_sorted(runs.begin(), runs.end(), run_less))
        std::stable_sort(runs.begin(), runs.end(), run_less);
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        MapRun r = runs[i];
        if (kept > 0) {
            const MapRun& prev = runs[kept - 1];
            if (prev.from.book == r.from.book && prev.from.chapter == r.from.chapter &&
                r.from.verse <= prev.last) {
                if (r.last <= prev.last) continue;
                int shift = prev.last + 1 - r.from.verse;
                r.from.verse += shift;
                // Only runs reach past a verse already listed.
                r.to.verse += shift;
                r.to_last += shift;
            }
        }
        runs[kept++] = r;
    }
    runs.resize(kept);
}

}  // namespace

std::string relative_versification_map_path(Translation t) {
    const TranslationProfile& p = profile_of(t);
    if (p.book_file_key == BookFileKey::Name) return std::string(p.book_folder) + "/" + versification_map_file;
    std::string source = single_source_name(t);
    return source.substr(0, source.rfind('.')) + ".map";
}

bool parse_versification_map(std::string_view text, VersificationMap& map, std::string& why) {
    map = VersificationMap{};
    // Room for a run a line in each direction: pages never written cost nothing.
    size_t lines = text.size() / 16 + 1;
    map.to_kjv.reserve(lines);
    map.from_kjv.reserve(lines);
    int line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        std::string_view rest = line;
        std::string_view kind = next_word(rest);
        if (kind.empty() || kind[0] == '#') continue;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(line_number) + ": " + what;
            return false;
        };
        if (kind == "versification") {
            map.versification = std::string(next_word(rest));
            continue;
        }
        if (kind != ">" && kind != "<") return bad("not a map line");
        Side from, to;
        bool known = true;
        if (!parse_side(rest, from, false, known)) return bad("bad verse on the left");
        if (!parse_side(rest, to, true, known)) return bad("bad verse on the right");
        if (!next_word(rest).empty()) return bad("more than two verses");
        bool run = from.last > from.verse;
        if (run && (to.nothing || to.last > to.verse)) return bad("a run onto a range");
        if (!known) continue;
        MapRun r;
        r.from = VerseRef{from.book, from.chapter, from.verse};
        r.last = from.last;
        r.to = VerseRef{to.book, to.chapter, to.verse};
        r.to_last = to.last;
        r.nothing = to.nothing;
        (kind == ">" ? map.to_kjv : map.from_kjv).push_back(r);
    }
    settle(map.to_kjv);
    settle(map.from_kjv);
    return true;
}

void map_to_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    find(map.to_kjv, v, out);
}

void map_from_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    find(map.from_kjv, v, out);
}

}  // namespace lectoran
