#include "scripture/versification_map.h"

#include "scripture/book_files.h"

#include <algorithm>
#include <functional>


namespace lectoran {
namespace {

// Book identities order by address: any fixed order will do for searching.
bool ref_less(const VerseRef& a, const VerseRef& b) {
    if (a.book != b.book) return std::less<const BookIdentity*>()(a.book, b.book);
    if (a.chapter != b.chapter) return a.chapter < b.chapter;
    return a.verse < b.verse;
}

// Cuts the next blank-separated word off `rest`.
std::string_view next_word(std::string_view& rest) {
    size_t start = rest.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(" \t\r");
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return word;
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
    // Lines of one book follow each other: the last book found is tried first.
    static const BookIdentity* last = nullptr;
    if (last != nullptr && word == last->osis) {
        side.book = last;
    } else {
        side.book = identity_of_osis(std::string(word).c_str());
        if (side.book != nullptr) last = side.book;
    }
    if (side.book == nullptr) known = false;
    return parse_place(next_word(rest), side.chapter, side.verse, side.last);
}

void find(const std::vector<MapEntry>& entries, const std::vector<VerseRef>& targets,
          const VerseRef& v, std::vector<VerseRef>& out) {
    auto it = std::lower_bound(entries.begin(), entries.end(), v,
                               [](const MapEntry& e, const VerseRef& r) { return ref_less(e.from, r); });
    if (it == entries.end() || !(it->from == v)) {
        out.push_back(v);
        return;
    }
    for (int i = 0; i < it->target_count; ++i)
        out.push_back(targets[static_cast<size_t>(it->first_target + i)]);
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
        std::vector<MapEntry>& entries = kind == ">" ? map.to_kjv : map.from_kjv;
        for (int v = from.verse; v <= from.last; ++v) {
            MapEntry e;
            e.from = VerseRef{from.book, from.chapter, v};
            e.first_target = static_cast<int>(map.targets.size());
            if (!to.nothing) {
                if (run) {
                    map.targets.push_back(VerseRef{to.book, to.chapter, to.verse + (v - from.verse)});
                } else {
                    for (int t = to.verse; t <= to.last; ++t)
                        map.targets.push_back(VerseRef{to.book, to.chapter, t});
                }
            }
            e.target_count = static_cast<int>(map.targets.size()) - e.first_target;
            entries.push_back(e);
        }
    }
    for (std::vector<MapEntry>* entries : {&map.to_kjv, &map.from_kjv}) {
        std::stable_sort(entries->begin(), entries->end(),
                         [](const MapEntry& a, const MapEntry& b) { return ref_less(a.from, b.from); });
        // A verse listed twice keeps its first line.
        entries->erase(std::unique(entries->begin(), entries->end(),
                                   [](const MapEntry& a, const MapEntry& b) { return a.from == b.from; }),
                       entries->end());
    }
    return true;
}

void map_to_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    find(map.to_kjv, map.targets, v, out);
}

void map_from_kjv(const VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    find(map.from_kjv, map.targets, v, out);
}

}  // namespace lectoran
