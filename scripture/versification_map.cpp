#include "scripture/versification_map.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "scripture/book_files.h"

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
    if (word.size() >= sizeof osis || std::memchr(word.data(), '\0', word.size()) != nullptr) {
        return nullptr;
    }
    std::memcpy(osis, word.data(), word.size());
    osis[word.size()] = '\0';
    return identity_of_osis(osis);
}

// Whether `word` is the OSIS id `osis`. A word may hold a zero byte, so the
// id's end is looked for as the letters are compared, never past it.
bool is_osis(std::string_view word, const char* osis) {
    for (size_t i = 0; i < word.size(); ++i) {
        if (osis[i] == '\0' || osis[i] != word[i]) return false;
    }
    return osis[word.size()] == '\0';
}

// The first newline from `p` on, or `end`: a map's lines are short, and
// sixteen bytes are looked at a time without a call.
inline const char* newline_from(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline));
        if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (p != end && *p != '\n')
        ++p;
    return p;
}

// The word naming the book of a span's lines.
inline std::string_view span_word(const VersificationMap& map, const MapLines& span) {
    return std::string_view(map.text.data() + span.word_begin, span.word_size);
}

// The identity whose OSIS id is `word`, null when none is. Lines of one
// book follow each other: the books last found are tried first.
const BookIdentity* book_of_word(std::string_view word, const BookIdentity* (&recent)[2]) {
    if (recent[0] != nullptr && is_osis(word, recent[0]->osis)) return recent[0];
    if (recent[1] != nullptr && is_osis(word, recent[1]->osis)) return recent[1];
    const BookIdentity* const book = identity_of_word(word);
    if (book != nullptr) {
        recent[1] = recent[0];
        recent[0] = book;
    }
    return book;
}

// Reads "BOOK C:V[-W]" (or "-" when `allow_nothing`); `known` false when the
// book is outside the catalogue. The book of `left` is taken as it is.
bool parse_side(std::string_view& rest, Side& side, bool allow_nothing, bool& known,
                const BookIdentity* left, const BookIdentity* (&recent)[2]) {
    std::string_view word = next_word(rest);
    if (word.empty()) return false;
    if (allow_nothing && word == "-") {
        side.nothing = true;
        return true;
    }
    side.book = left != nullptr ? left : book_of_word(word, recent);
    if (side.book == nullptr) known = false;
    return parse_place(next_word(rest), side.chapter, side.verse, side.last);
}

// Reads up to six digits at `p` (what take_number reads); null when there
// is none or a seventh follows, which the general reading is left to judge.
inline const char* quick_number(const char* p, const char* end, int& n) {
    int value = 0;
    const char* const start = p;
    while (p != end && *p >= '0' && *p <= '9') {
        if (p - start == 6) return nullptr;
        value = value * 10 + (*p - '0');
        ++p;
    }
    if (p == start) return nullptr;
    n = value;
    return p;
}

// "C:V" or "C:V-W" at `p`: where the place ends, or null when it is not so
// plainly one.
inline const char* quick_place(const char* p, const char* end, int& chapter, int& verse,
                               int& last) {
    p = quick_number(p, end, chapter);
    if (p == nullptr || p == end || *p != ':') return nullptr;
    p = quick_number(p + 1, end, verse);
    if (p == nullptr) return nullptr;
    last = verse;
    if (p != end && *p == '-') {
        p = quick_number(p + 1, end, last);
        if (p == nullptr || last < verse) return nullptr;
    }
    return p;
}

// Reads a map line as the importer writes it, "> BOOK C:V[-W] BOOK C:V[-W]"
// (or "-" on the right), one blank between words and none at the end, the
// left side's book being `left`: what the general reading makes of it, at a
// fraction of the cost. False, having read nothing, for any other line.
bool quick_sides(std::string_view line, const BookIdentity* left, const BookIdentity* (&recent)[2],
                 Side& from, Side& to, bool& known) {
    const char* p = line.data();
    const char* const end = p + line.size();
    if (line.size() < 6 || (p[0] != '>' && p[0] != '<') || p[1] != ' ' || left == nullptr)
        return false;
    p += 2;
    if (is_blank(*p)) return false;
    while (p != end && !is_blank(*p))
        ++p;
    if (p == end || *p != ' ') return false;
    Side f;
    f.book = left;
    p = quick_place(p + 1, end, f.chapter, f.verse, f.last);
    if (p == nullptr || p == end || *p != ' ') return false;
    ++p;
    Side t;
    if (end - p == 1 && *p == '-') {
        t.nothing = true;
    } else {
        const char* const word = p;
        while (p != end && !is_blank(*p))
            ++p;
        if (p == word || p == end || *p != ' ') return false;
        const std::string_view name(word, static_cast<size_t>(p - word));
        if (name == "-") return false;
        p = quick_place(p + 1, end, t.chapter, t.verse, t.last);
        if (p != end) return false;
        t.book = book_of_word(name, recent);
        if (t.book == nullptr) known = false;
    }
    from = f;
    to = t;
    return true;
}

bool run_less(const MapRun& a, const MapRun& b) {
    return ref_less(a.from, b.from);
}

bool verse_before_run(int verse, const MapRun& r) {
    return verse < r.from.verse;
}

// Whether every run begins in the chapter of `v`, as a chapter's lookup
// holds: then only their verses differ.
inline bool runs_of_chapter(const std::vector<MapRun>& runs, const VerseRef& v) {
    return !runs.empty() && runs.front().from.book == v.book && runs.back().from.book == v.book &&
           runs.front().from.chapter == v.chapter && runs.back().from.chapter == v.chapter;
}

// Appends what verse `v` is by the run before `it` (the first run that
// begins past `v`), or `v` itself when that run does not hold it.
void take_run(const std::vector<MapRun>& runs, std::vector<MapRun>::const_iterator it,
              const VerseRef& v, std::vector<VerseRef>& out);

void find(const std::vector<MapRun>& runs, const VerseRef& v, std::vector<VerseRef>& out) {
    std::vector<MapRun>::const_iterator it;
    if (runs_of_chapter(runs, v)) {
        it = std::upper_bound(runs.begin(), runs.end(), v.verse, verse_before_run);
    } else {
        MapRun key;
        key.from = v;
        it = std::upper_bound(runs.begin(), runs.end(), key, run_less);
    }
    take_run(runs, it, v, out);
}

void take_run(const std::vector<MapRun>& runs, std::vector<MapRun>::const_iterator it,
              const VerseRef& v, std::vector<VerseRef>& out) {
    if (it != runs.begin()) {
        const MapRun& r = *(it - 1);
        if (r.from.book == v.book && r.from.chapter == v.chapter && r.from.verse <= v.verse &&
            v.verse <= r.last) {
            if (r.last > r.from.verse) {
                out.push_back(
                    VerseRef{r.to.book, r.to.chapter, r.to.verse + (v.verse - r.from.verse)});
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
    const char* const end = rest.data() + rest.size();
    const char* const newline = newline_from(rest.data(), end);
    std::string_view line(rest.data(), static_cast<size_t>(newline - rest.data()));
    rest.remove_prefix(line.size() + (newline != end ? 1 : 0));
    return line;
}

// Reads the map lines of one span into `runs` (null: only checks them).
// False, with `why` naming the line, on a malformed line.
bool read_lines(VersificationMap& map, std::string_view text, int line_number,
                const BookIdentity* book, BookRuns* runs, std::string& why) {
    for (; !text.empty(); ++line_number) {
        std::string_view rest = next_line(text);
        const std::string_view line = rest;
        auto bad = [&](const char* what) {
            why = "line " + std::to_string(line_number) + ": " + what;
            return false;
        };
        Side from, to;
        bool known = true;
        bool to_kjv = line.size() > 0 && line[0] == '>';
        if (!quick_sides(line, book, map.recent, from, to, known)) {
            std::string_view kind = next_word(rest);
            if (kind.empty() || kind[0] == '#' || kind == "versification") continue;
            to_kjv = kind == ">";
            if (!parse_side(rest, from, false, known, book, map.recent))
                return bad("bad verse on the left");
            if (!parse_side(rest, to, true, known, nullptr, map.recent))
                return bad("bad verse on the right");
            if (!next_word(rest).empty()) return bad("more than two verses");
        }
        bool run = from.last > from.verse;
        if (run && (to.nothing || to.last > to.verse)) return bad("a run onto a range");
        if (from.last - from.verse >= max_map_verses ||
            (!to.nothing && to.last - to.verse >= max_map_verses))
            return bad("more verses than a chapter holds");
        if (!known || runs == nullptr) continue;
        MapRun r;
        r.from = VerseRef{from.book, from.chapter, from.verse};
        r.last = from.last;
        r.to = VerseRef{to.book, to.chapter, to.verse};
        r.to_last = to.last;
        r.nothing = to.nothing;
        (to_kjv ? runs->to_kjv : runs->from_kjv).push_back(r);
    }
    return true;
}

// The chapter of the left side that `words` begins with after any blanks,
// as chapter_of reads the word there, without cutting it off.
int leading_chapter(std::string_view words) {
    size_t i = 0;
    while (i < words.size() && is_blank(words[i]))
        ++i;
    const size_t start = i;
    int chapter = 0;
    while (i < words.size() && i - start < 6 && words[i] >= '0' && words[i] <= '9') {
        chapter = chapter * 10 + (words[i] - '0');
        ++i;
    }
    if (i == start || i == words.size() || words[i] != ':') return -1;
    return chapter;
}

// Whether `text` begins with the `n` characters of `word` (a few letters:
// compared here, not by a call).
inline bool begins_with(const char* text, const char* word, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (text[i] != word[i]) return false;
    }
    return true;
}

// The chapter of a left side "C:V...", -1 when it does not begin with one.
int chapter_of(std::string_view place) {
    int chapter = 0;
    if (!take_number(place, chapter) || place.empty() || place[0] != ':') return -1;
    return chapter;
}

bool line_less(const MapLine& a, const MapLine& b) {
    return a.chapter < b.chapter;
}

// Sorts the lines of every span of `book` by chapter, into a new entry.
BookLines* index_book(VersificationMap& map, const BookIdentity* book) {
    auto entry = std::make_unique<BookLines>();
    entry->book = book;
    const char* const base = map.text.data();
    const size_t book_length = std::strlen(book->osis);
    for (const MapLines& span : map.lines) {
        // An OSIS id names one identity: the span's word is the book's own.
        if (!is_osis(span_word(map, span), book->osis)) continue;
        std::string_view rest(base + span.begin, span.end - span.begin);
        for (int number = span.first_line; !rest.empty(); ++number) {
            const size_t begin = static_cast<size_t>(rest.data() - base);
            std::string_view words = next_line(rest);
            MapLine line;
            // The importer's lines: "> BOOK C:V...", the book as the catalogue spells it.
            if (words.size() > book_length + 3 && (words[0] == '>' || words[0] == '<') &&
                words[1] == ' ' && begins_with(words.data() + 2, book->osis, book_length) &&
                words[2 + book_length] == ' ') {
                line.chapter = leading_chapter(words.substr(3 + book_length));
            } else {
                std::string_view kind = next_word(words);
                if (kind.empty() || kind[0] == '#' || kind == "versification") continue;
                next_word(words);
                line.chapter = chapter_of(next_word(words));
            }
            line.number = number;
            line.begin = static_cast<unsigned>(begin);
            line.end = static_cast<unsigned>(rest.data() - base);
            entry->lines.push_back(line);
        }
    }
    // Each direction lists its chapters in order: the two sorted runs are
    // merged; lines in any other order are sorted.
    std::vector<MapLine>& lines = entry->lines;
    auto first_end = std::is_sorted_until(lines.begin(), lines.end(), line_less);
    if (first_end != lines.end()) {
        if (std::is_sorted(first_end, lines.end(), line_less)) {
            std::inplace_merge(lines.begin(), first_end, lines.end(), line_less);
        } else {
            std::stable_sort(lines.begin(), lines.end(), line_less);
        }
    }
    map.books.push_back(std::move(entry));
    return map.books.back().get();
}

// The chapters of a book kept read: a passage looks up a few at a time, and
// a whole book would hold them all.
constexpr size_t kept_chapters = 4;

// Makes room for one more chapter read: the one read first is let go, but
// for a malformed one, which keeps that it was reported. Returns what it let
// go, for the next chapter read to take.
std::unique_ptr<BookRuns> forget_a_chapter(VersificationMap& map, BookLines& book) {
    std::vector<std::unique_ptr<BookRuns>>& chapters = book.chapters;
    if (chapters.size() < kept_chapters) return nullptr;
    for (auto it = chapters.begin(); it != chapters.end(); ++it) {
        if ((*it)->bad) continue;
        if (map.last == it->get()) map.last = nullptr;
        std::unique_ptr<BookRuns> gone = std::move(*it);
        chapters.erase(it);
        return gone;
    }
    return nullptr;
}

// Reads the lines of a chapter into a new entry of the book's chapters; the
// map's `none` when no line names it.
BookRuns* read_chapter(VersificationMap& map, BookLines& book, int chapter) {
    MapLine key;
    key.chapter = chapter;
    auto range = std::equal_range(book.lines.begin(), book.lines.end(), key, line_less);
    if (range.first == range.second) {
        map.none.book = book.book;
        map.none.chapter = chapter;
        return &map.none;
    }
    ++map.chapters_read;
    // The entry let go is taken again, with the room its runs had.
    std::unique_ptr<BookRuns> runs = forget_a_chapter(map, book);
    if (runs) {
        runs->bad = false;
        runs->why.clear();
        runs->reported = false;
        runs->to_kjv.clear();
        runs->from_kjv.clear();
    } else {
        runs = std::make_unique<BookRuns>();
    }
    runs->book = book.book;
    runs->chapter = chapter;
    for (auto it = range.first; it != range.second; ++it) {
        std::string_view text(map.text.data() + it->begin, it->end - it->begin);
        if (!read_lines(map, text, it->number, book.book, runs.get(), runs->why)) {
            runs->bad = true;
            runs->to_kjv.clear();
            runs->from_kjv.clear();
            break;
        }
    }
    settle(runs->to_kjv);
    settle(runs->from_kjv);
    book.chapters.push_back(std::move(runs));
    return book.chapters.back().get();
}

}  // namespace

std::string relative_versification_map_path(Translation t) {
    return profile_of(t).map_path;
}

bool chapters_with_lines(VersificationMap& map, int highest, std::vector<uint16_t>& chapters) {
    chapters.clear();
    for (const MapLines& span : map.lines) {
        const BookIdentity* const book = identity_of_word(span_word(map, span));
        const int n = identity_number(book);
        if (n < 0) continue;
        bool indexed = false;
        for (const auto& known : map.books)
            indexed = indexed || known->book == book;
        if (indexed) continue;
        for (const MapLine& line : index_book(map, book)->lines) {
            // A line whose chapter cannot be read is read by no lookup.
            if (line.chapter < 0) continue;
            if (line.chapter > highest) return false;
            chapters.push_back(static_cast<uint16_t>(n << 8 | line.chapter));
        }
    }
    std::sort(chapters.begin(), chapters.end());
    chapters.erase(std::unique(chapters.begin(), chapters.end()), chapters.end());
    return true;
}

bool packed_unread_for(const VersificationMap& map, const BookIdentity* book, int chapter) {
    if (!map.runs_packed || !map.packed.bytes.empty()) return false;
    const int n = identity_number(book);
    if (n < 0 || chapter < 0 || chapter > 255) return false;
    return std::binary_search(map.packed.chapters.begin(), map.packed.chapters.end(),
                              static_cast<uint16_t>(n << 8 | chapter));
}

bool unread_chapter(const VersificationMap& map, const BookIdentity* book, int chapter) {
    const int n = identity_number(book);
    if (n < 0 || chapter < 0 || chapter > 255) return false;
    return std::binary_search(map.unread_chapters.begin(), map.unread_chapters.end(),
                              static_cast<uint16_t>(n << 8 | chapter));
}

bool index_versification_map(std::string text, VersificationMap& map, std::string& why) {
    const unsigned reads = map.chapters_read;
    map = VersificationMap{};
    map.chapters_read = reads + 1;
    map.text = std::move(text);
    const char* const base = map.text.data();
    const char* const text_end = base + map.text.size();
    std::string_view book_word;  // the book of the last span
    // The first bytes of the importer's lines of that book, "> BOOK " and
    // "< BOOK ", compared eight bytes at once where they fit in eight.
    bool quick = false;
    uint64_t quick_mask = 0, quick_to = 0, quick_from = 0;
    size_t quick_size = 0;  // the bytes of "> BOOK "
    int line_number = 0;
    // The importer's books have some eight lines each: room for most maps'
    // books at once, not grown a step at a time.
    map.lines.reserve(map.text.size() / 128 + 1);
    for (const char* line = base; line < text_end;) {
        // The importer's lines: "> BOOK ...", of the book of the line before,
        // taken in a loop of their own (most lines are such).
        if (quick) {
            const char* q = line;
            while (text_end - q >= 8) {
                uint64_t head;
                std::memcpy(&head, q, 8);
                head &= quick_mask;
                if (head != quick_to && head != quick_from) break;
                ++line_number;
                // "> BOOK " holds no newline.
                const char* const q_end = newline_from(q + quick_size, text_end);
                q = q_end != text_end ? q_end + 1 : text_end;
            }
            if (q != line) {
                map.lines.back().end = static_cast<size_t>(q - base);
                line = q;
                continue;
            }
        }
        const char* const line_end = newline_from(line, text_end);
        const char* const next = line_end != text_end ? line_end + 1 : text_end;
        const size_t begin = static_cast<size_t>(line - base);
        const size_t end = static_cast<size_t>(next - base);
        ++line_number;
        const char* p = line;
        line = next;
        if (!map.lines.empty() && !book_word.empty() &&
            line_end - p > static_cast<long>(book_word.size()) + 2 && (*p == '>' || *p == '<') &&
            p[1] == ' ' && begins_with(p + 2, book_word.data(), book_word.size()) &&
            is_blank(p[2 + book_word.size()])) {
            map.lines.back().end = end;
            continue;
        }
        std::string_view word;
        if (line_end - p > 2 && (*p == '>' || *p == '<') && p[1] == ' ' && !is_blank(p[2])) {
            // "> BOOK ...", as the importer begins a book's lines.
            const char* word_end = p + 2;
            while (word_end != line_end && !is_blank(*word_end))
                ++word_end;
            word = std::string_view(p + 2, static_cast<size_t>(word_end - (p + 2)));
        } else {
            std::string_view words(p, static_cast<size_t>(line_end - p));
            std::string_view kind = next_word(words);
            if (kind.empty() || kind[0] == '#') continue;
            if (kind.size() != 1 || (kind[0] != '>' && kind[0] != '<')) {
                if (kind == "versification") {
                    map.versification = std::string(next_word(words));
                    continue;
                }
                why = "line " + std::to_string(line_number) + ": not a map line";
                return false;
            }
            word = next_word(words);
        }
        if (!map.lines.empty() && word == book_word) {
            map.lines.back().end = end;
            continue;
        }
        book_word = word;
        // A line that names no book starts no shortcut: its head, ">  ", may
        // begin a line of any book.
        quick = !word.empty() && word.size() + 3 <= 8;
        quick_size = word.size() + 3;
        if (quick) {
            char head[8] = {'>', ' '};
            std::memcpy(head + 2, word.data(), word.size());
            head[word.size() + 2] = ' ';
            std::memcpy(&quick_to, head, 8);
            head[0] = '<';
            std::memcpy(&quick_from, head, 8);
            quick_mask =
                word.size() + 3 == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * (word.size() + 3))) - 1;
        }
        MapLines span;
        span.word_begin = static_cast<size_t>(word.data() - base);
        span.word_size = word.size();
        span.begin = begin;
        span.end = end;
        span.first_line = line_number;
        map.lines.push_back(span);
    }
    return true;
}

namespace {

// A new entry for a book of a map whose runs are packed: it has no lines.
BookLines* add_packed_book(VersificationMap& map, const BookIdentity* book) {
    auto entry = std::make_unique<BookLines>();
    entry->book = book;
    map.books.push_back(std::move(entry));
    return map.books.back().get();
}

// Appends `n` packed runs from `at` to `out`.
void unpack_runs(const char* at, size_t n, std::vector<MapRun>& out) {
    for (size_t i = 0; i < n; ++i) {
        PackedMapRun p;
        std::memcpy(&p, at + i * sizeof p, sizeof p);
        MapRun r;
        r.from = VerseRef{identity_of_number(p.from_book), p.from_chapter, p.from_verse};
        r.last = p.last;
        r.to = VerseRef{identity_of_number(p.to_book), p.to_chapter, p.to_verse};
        r.to_last = p.to_last;
        r.nothing = p.nothing != 0;
        out.push_back(r);
    }
}

// Whether `n` packed runs from `at`, in order, each begin in chapter
// `chapter` of the book numbered `book`, none overlapping, and no side of
// one names more than max_map_verses.
bool packed_list_sound(const char* at, size_t n, int book, int chapter) {
    int after = -1;  // the last verse of the run before
    for (size_t i = 0; i < n; ++i) {
        PackedMapRun p;
        std::memcpy(&p, at + i * sizeof p, sizeof p);
        if (p.from_book != book || p.from_chapter != chapter || p.from_verse <= after ||
            p.last < p.from_verse || p.last - p.from_verse >= max_map_verses || p.nothing > 1 ||
            p.unused != 0)
            return false;
        if (p.nothing == 0 && (identity_of_number(p.to_book) == nullptr || p.to_last < p.to_verse ||
                               p.to_last - p.to_verse >= max_map_verses))
            return false;
        after = p.last;
    }
    return true;
}

// read_chapter for a map whose runs are packed: the chapter's runs, as its
// lines would read, into a new entry of the book's chapters; the map's
// `none` when no line names it.
BookRuns* unpack_chapter(VersificationMap& map, BookLines& book, int chapter) {
    const std::vector<uint16_t>& chapters = map.packed.chapters;
    const int n = identity_number(book.book);
    const uint16_t key = static_cast<uint16_t>(n << 8 | (chapter & 255));
    const auto it = n < 0 || chapter < 0 || chapter > 255
                        ? chapters.end()
                        : std::lower_bound(chapters.begin(), chapters.end(), key);
    // Runs not read (which a lookup reads first) count as none.
    if (it == chapters.end() || *it != key || map.packed.bytes.empty()) {
        map.none.book = book.book;
        map.none.chapter = chapter;
        return &map.none;
    }
    PackedMapChapter entry;
    const char* const bytes = map.packed.bytes.data();
    std::memcpy(&entry, bytes + static_cast<size_t>(it - chapters.begin()) * sizeof entry,
                sizeof entry);
    const char* const first =
        bytes + chapters.size() * sizeof entry + size_t{entry.first} * sizeof(PackedMapRun);
    const char* const from_first = first + size_t{entry.to_kjv} * sizeof(PackedMapRun);
    // A chapter's runs are checked when it is first looked up: unsound, the
    // map says so and is to be read from its lines.
    if (!packed_list_sound(first, entry.to_kjv, n, chapter) ||
        !packed_list_sound(from_first, entry.from_kjv, n, chapter)) {
        map.packed_unsound = true;
        return &map.none;
    }
    ++map.chapters_read;
    std::unique_ptr<BookRuns> runs = forget_a_chapter(map, book);
    if (runs) {
        runs->to_kjv.clear();
        runs->from_kjv.clear();
    } else {
        runs = std::make_unique<BookRuns>();
    }
    runs->book = book.book;
    runs->chapter = chapter;
    unpack_runs(first, entry.to_kjv, runs->to_kjv);
    unpack_runs(from_first, entry.from_kjv, runs->from_kjv);
    book.chapters.push_back(std::move(runs));
    return book.chapters.back().get();
}

// A run packed; false when a number does not fit.
bool pack_run(const MapRun& r, PackedMapRun& p) {
    const int from_book = identity_number(r.from.book);
    const int to_book = r.to.book == nullptr ? 255 : identity_number(r.to.book);
    const int numbers[] = {r.from.chapter, r.from.verse, r.last,
                           r.to.chapter,   r.to.verse,   r.to_last};
    for (int v : numbers) {
        if (v < 0 || v > 65535) return false;
    }
    if (from_book < 0 || to_book < 0) return false;
    p = PackedMapRun{static_cast<uint16_t>(r.from.chapter),   static_cast<uint16_t>(r.from.verse),
                     static_cast<uint16_t>(r.last),           static_cast<uint16_t>(r.to.chapter),
                     static_cast<uint16_t>(r.to.verse),       static_cast<uint16_t>(r.to_last),
                     static_cast<uint8_t>(from_book),         static_cast<uint8_t>(to_book),
                     static_cast<uint8_t>(r.nothing ? 1 : 0), 0};
    return true;
}

}  // namespace

bool pack_map_runs(VersificationMap& map, const std::vector<uint16_t>& chapters,
                   PackedMapRuns& out) {
    out.chapters = chapters;
    out.bytes.assign(chapters.size() * sizeof(PackedMapChapter), '\0');
    uint32_t count = 0;
    bool fits = true;
    for (size_t i = 0; fits && i < chapters.size(); ++i) {
        const BookRuns* runs =
            find_book_runs(map, identity_of_number(chapters[i] >> 8), chapters[i] & 255);
        fits = runs != nullptr && !runs->bad && runs->to_kjv.size() <= 65535 &&
               runs->from_kjv.size() <= 65535;
        if (!fits) break;
        const PackedMapChapter entry{count, static_cast<uint16_t>(runs->to_kjv.size()),
                                     static_cast<uint16_t>(runs->from_kjv.size())};
        std::memcpy(out.bytes.data() + i * sizeof entry, &entry, sizeof entry);
        for (const auto* list : {&runs->to_kjv, &runs->from_kjv}) {
            for (const MapRun& r : *list) {
                PackedMapRun p;
                fits = fits && pack_run(r, p);
                out.bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
                ++count;
            }
        }
    }
    // What a reader would refuse is not written.
    bool sound = fits && packed_entries_sound(out);
    for (size_t i = 0; sound && i < chapters.size(); ++i) {
        PackedMapChapter entry;
        std::memcpy(&entry, out.bytes.data() + i * sizeof entry, sizeof entry);
        const char* const first = out.bytes.data() + chapters.size() * sizeof entry +
                                  size_t{entry.first} * sizeof(PackedMapRun);
        sound = packed_list_sound(first, entry.to_kjv, chapters[i] >> 8, chapters[i] & 255) &&
                packed_list_sound(first + size_t{entry.to_kjv} * sizeof(PackedMapRun),
                                  entry.from_kjv, chapters[i] >> 8, chapters[i] & 255);
    }
    if (!sound) {
        out.chapters.clear();
        out.bytes.clear();
        return false;
    }
    return true;
}

bool packed_entries_sound(const PackedMapRuns& packed) {
    const std::vector<uint16_t>& chapters = packed.chapters;
    const size_t entries = chapters.size() * sizeof(PackedMapChapter);
    if (packed.bytes.size() < entries ||
        (packed.bytes.size() - entries) % sizeof(PackedMapRun) != 0)
        return false;
    const size_t count = (packed.bytes.size() - entries) / sizeof(PackedMapRun);
    size_t next = 0;
    for (size_t i = 0; i < chapters.size(); ++i) {
        PackedMapChapter entry;
        std::memcpy(&entry, packed.bytes.data() + i * sizeof entry, sizeof entry);
        if ((i > 0 && chapters[i - 1] >= chapters[i]) ||
            identity_of_number(chapters[i] >> 8) == nullptr || entry.first != next ||
            size_t{entry.to_kjv} + entry.from_kjv > count - next)
            return false;
        next += size_t{entry.to_kjv} + entry.from_kjv;
    }
    return next == count;
}

BookRuns* find_book_runs(VersificationMap& map, const BookIdentity* book, int chapter) {
    if (map.last != nullptr && map.last->book == book && map.last->chapter == chapter)
        return map.last;
    if (book == nullptr) return nullptr;
    // `none` keeps the chapter last found to have no line.
    if (map.none.book == book && map.none.chapter == chapter) return &map.none;
    BookLines* lines = nullptr;
    for (const auto& known : map.books) {
        if (known->book == book) lines = known.get();
    }
    if (lines == nullptr)
        lines = map.runs_packed ? add_packed_book(map, book) : index_book(map, book);
    for (const auto& runs : lines->chapters) {
        if (runs->chapter == chapter) return map.last = runs.get();
    }
    BookRuns* runs =
        map.runs_packed ? unpack_chapter(map, *lines, chapter) : read_chapter(map, *lines, chapter);
    if (runs != &map.none) map.last = runs;
    return runs;
}

bool parse_versification_map(std::string_view text, VersificationMap& map, std::string& why) {
    if (!index_versification_map(std::string(text), map, why)) return false;
    for (size_t i = 0; i < map.lines.size(); ++i) {
        const MapLines& span = map.lines[i];
        const BookIdentity* const span_book = identity_of_word(span_word(map, span));
        if (span_book == nullptr) {
            std::string_view lines(map.text.data() + span.begin, span.end - span.begin);
            if (!read_lines(map, lines, span.first_line, nullptr, nullptr, why)) return false;
            continue;
        }
        bool known = false;
        for (const auto& book : map.books)
            known = known || book->book == span_book;
        if (known) continue;
        BookLines& lines = *index_book(map, span_book);
        for (const MapLine& line : lines.lines) {
            if (line.chapter < 0) {
                std::string_view one(map.text.data() + line.begin, line.end - line.begin);
                if (!read_lines(map, one, line.number, nullptr, nullptr, why)) return false;
                continue;
            }
            const BookRuns* runs = book_runs(map, span_book, line.chapter);
            if (runs->bad) {
                why = runs->why;
                return false;
            }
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

void map_runs_from_kjv(const BookRuns& runs, const VerseRef& v, std::vector<VerseRef>& out) {
    find(runs.from_kjv, v, out);
}

void map_runs_from_kjv_onward(const BookRuns& runs, const VerseRef& v, size_t& at,
                              std::vector<VerseRef>& out) {
    const std::vector<MapRun>& list = runs.from_kjv;
    if (!runs_of_chapter(list, v)) {
        find(list, v, out);
        return;
    }
    // From where the last verse stood, or from the start for a verse before it.
    if (at > list.size() || (at > 0 && list[at - 1].from.verse > v.verse)) at = 0;
    while (at < list.size() && list[at].from.verse <= v.verse)
        ++at;
    take_run(list, list.begin() + static_cast<long>(at), v, out);
}

void map_to_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    map_to_kjv(book_runs(map, v.book, v.chapter), v, out);
}

void map_from_kjv(VersificationMap& map, const VerseRef& v, std::vector<VerseRef>& out) {
    map_from_kjv(book_runs(map, v.book, v.chapter), v, out);
}

}  // namespace lectoran
