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

// The identity whose OSIS id is `word`; null when none is.
const BookIdentity* identity_of_word(std::string_view word) {
    char osis[16];
    if (word.size() >= sizeof osis) return nullptr;
    std::memcpy(osis, word.data(), word.size());
    osis[word.size()] = '\0';
    return identity_of_osis(osis);
}

// Reads "BOOK C:V[-W]" (or "-" when `allow_nothing`); `known` false when the
// book is outside the catalogue. The book of `left` is taken as it is.
bool parse_side(std::string_view& rest, Side& side, bool allow_nothing, bool& known,
                const BookIdentity* left) {
    std::string_view word = next_word(rest);
    if (word.empty()) return false;
    if (allow_nothing && word == "-") {
        side.nothing = true;
        return true;
    }
    if (left != nullptr) {
        side.book = left;
    } else {
        // Lines of one book follow each other: the books last found are tried first.
        static const BookIdentity* recent[2] = {};
        if (recent[0] != nullptr && word == recent[0]->osis) {
            side.book = recent[0];
        } else if (recent[1] != nullptr && word == recent[1]->osis) {
            side.book = recent[1];
        } else {
            side.book = identity_of_word(word);
            if (side.book != nullptr) {
                recent[1] = recent[0];
                recent[0] = side.book;
            }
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

// Cuts the next line off `rest`.
std::string_view next_line(std::string_view& rest) {
    const void* newline = std::memchr(rest.data(), '\n', rest.size());
    size_t length = newline ? static_cast<size_t>(static_cast<const char*>(newline) - rest.data())
                            : rest.size();
    std::string_view line = rest.substr(0, length);
    rest.remove_prefix(newline ? length + 1 : length);
    return line;
}

// Reads the map lines of one span into `runs` (null: only checks them).
// False, with `why` naming the line, on a malformed line.
bool read_lines(std::string_view text, int line_number, const BookIdentity* book, BookRuns* runs,
                std::string& why) {
    for (; !text.empty(); ++line_number) {
        std::string_view rest = next_line(text);
        std::string_view kind = next_word(rest);
        if (kind.empty() || kind[0] == '#' || kind == "versification") continue;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(line_number) + ": " + what;
            return false;
        };
        Side from, to;
        bool known = true;
        if (!parse_side(rest, from, false, known, book)) return bad("bad verse on the left");
        if (!parse_side(rest, to, true, known, nullptr)) return bad("bad verse on the right");
        if (!next_word(rest).empty()) return bad("more than two verses");
        bool run = from.last > from.verse;
        if (run && (to.nothing || to.last > to.verse)) return bad("a run onto a range");
        if (from.last - from.verse >= max_map_verses || (!to.nothing && to.last - to.verse >= max_map_verses))
            return bad("more verses than a chapter holds");
        if (!known || runs == nullptr) continue;
        MapRun r;
        r.from = VerseRef{from.book, from.chapter, from.verse};
        r.last = from.last;
        r.to = VerseRef{to.book, to.chapter, to.verse};
        r.to_last = to.last;
        r.nothing = to.nothing;
        (kind == ">" ? runs->to_kjv : runs->from_kjv).push_back(r);
    }
    return true;
}

// Reads every span of the chapter into a new entry of the map's chapters.
BookRuns* read_book_runs(VersificationMap& map, const BookIdentity* book, int chapter) {
    auto runs = std::make_unique<BookRuns>();
    runs->book = book;
    runs->chapter = chapter;
    for (const MapLines& span : map.lines) {
        if (span.book != book || span.chapter != chapter) continue;
        std::string_view text(map.text.data() + span.begin, span.end - span.begin);
        if (!read_lines(text, span.first_line, book, runs.get(), runs->why)) {
            runs->bad = true;
            runs->to_kjv.clear();
            runs->from_kjv.clear();
            break;
        }
    }
    settle(runs->to_kjv);
    settle(runs->from_kjv);
    map.books.push_back(std::move(runs));
    return map.books.back().get();
}

// The chapter of a left side "C:V...", -1 when it does not begin with one.
int chapter_of(std::string_view place) {
    int chapter = 0;
    if (!take_number(place, chapter) || place.empty() || place[0] != ':') return -1;
    return chapter;
}

}  // namespace

std::string relative_versification_map_path(Translation t) {
    const TranslationProfile& p = profile_of(t);
    if (p.book_file_key == BookFileKey::Name) return std::string(p.book_folder) + "/" + versification_map_file;
    std::string source = single_source_name(t);
    return source.substr(0, source.rfind('.')) + ".map";
}

bool index_versification_map(std::string text, VersificationMap& map, std::string& why) {
    map = VersificationMap{};
    map.text = std::move(text);
    const char* const base = map.text.data();
    const char* const text_end = base + map.text.size();
    std::string_view book_word;  // the book of the last span
    // The books last found, tried before the catalogue.
    std::string_view recent_word[2];
    const BookIdentity* recent[2] = {};
    int line_number = 0;
    for (const char* line = base; line < text_end;) {
        const void* newline = std::memchr(line, '\n', static_cast<size_t>(text_end - line));
        const char* const line_end = newline ? static_cast<const char*>(newline) : text_end;
        const char* const next = newline ? line_end + 1 : text_end;
        const size_t begin = static_cast<size_t>(line - base);
        ++line_number;
        const char* p = line;
        while (p != line_end && is_blank(*p))
            ++p;
        const bool map_line =
            p != line_end && (*p == '>' || *p == '<') && (p + 1 == line_end || is_blank(p[1]));
        if (!map_line) {
            std::string_view words(p, static_cast<size_t>(line_end - p));
            std::string_view kind = next_word(words);
            line = next;
            if (kind.empty() || kind[0] == '#') continue;
            if (kind == "versification") {
                map.versification = std::string(next_word(words));
                continue;
            }
            why = "line " + std::to_string(line_number) + ": not a map line";
            return false;
        }
        std::string_view words(p + 1, static_cast<size_t>(line_end - p - 1));
        std::string_view word = next_word(words);
        const int chapter = chapter_of(next_word(words));
        line = next;
        const size_t end = static_cast<size_t>(next - base);
        if (!map.lines.empty() && chapter == map.lines.back().chapter && word == book_word) {
            map.lines.back().end = end;
            continue;
        }
        MapLines span;
        if (!map.lines.empty() && word == book_word) {
            span.book = map.lines.back().book;
        } else if (recent[0] != nullptr && word == recent_word[0]) {
            span.book = recent[0];
        } else if (recent[1] != nullptr && word == recent_word[1]) {
            span.book = recent[1];
        } else {
            span.book = identity_of_word(word);
            recent[1] = recent[0];
            recent_word[1] = recent_word[0];
            recent[0] = span.book;
            recent_word[0] = word;
        }
        book_word = word;
        span.chapter = chapter;
        span.begin = begin;
        span.end = end;
        span.first_line = line_number;
        map.lines.push_back(span);
    }
    return true;
}

const BookRuns* book_runs(VersificationMap& map, const BookIdentity* book, int chapter) {
    if (map.last != nullptr && map.last->book == book && map.last->chapter == chapter)
        return map.last;
    for (const auto& runs : map.books) {
        if (runs->book == book && runs->chapter == chapter) return map.last = runs.get();
    }
    if (book == nullptr) return nullptr;
    return map.last = read_book_runs(map, book, chapter);
}

bool parse_versification_map(std::string_view text, VersificationMap& map, std::string& why) {
    if (!index_versification_map(std::string(text), map, why)) return false;
    for (const MapLines& span : map.lines) {
        if (span.book == nullptr || span.chapter < 0) {
            std::string_view lines(map.text.data() + span.begin, span.end - span.begin);
            if (!read_lines(lines, span.first_line, nullptr, nullptr, why)) return false;
            continue;
        }
        const BookRuns* runs = book_runs(map, span.book, span.chapter);
        if (runs->bad) {
            why = runs->why;
            return false;
        }
    }
    return true;
}

void map_to_kjv(const BookRuns* runs, const VerseRef& v, std::vector<VerseRef>& out) {
    if (runs == nullptr || runs->bad) {
        out.push_back(v);
        return;
    }
    find(runs->to_kjv, v, out);
}

void map_from_kjv(const BookRuns* runs, const VerseRef& v, std::vector<VerseRef>& out) {
    if (runs == nullptr || runs->bad) {
        out.push_back(v);
        return;
    }
    find(runs->from_kjv, v, out);
}

void map_to_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    map_to_kjv(book_runs(map, v.book, v.chapter), v, out);
}

void map_from_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    map_from_kjv(book_runs(map, v.book, v.chapter), v, out);
}

}  // namespace lectoran
