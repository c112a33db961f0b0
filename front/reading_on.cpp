#include "front/reading_on.h"

#include <algorithm>
#include <vector>

#include "front/diagnostics.h"
#include "scripture/book_outline.h"
#include "scripture/parallel_editions.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The first verse of a verse passage and its last (the first when there is no
// later end verse).
long long first_verse(const PassageRequest& r) {
    return r.verse;
}
long long final_verse(const PassageRequest& r) {
    return r.end_verse > r.verse ? r.end_verse : r.verse;
}

// No chapter has this many verses: a larger size reads as this one.
constexpr long long max_passage_size = 1 << 20;

// A chapter found by stepping: its book, number and last verse.
struct Place {
    int book = 0;
    int chapter = 0;
    int last_verse = 0;
};

// The first chapter after `chapter` in `book`, else the first chapter of the
// next book that has one. A book whose file cannot be read stops the search
// at its chapter 1, which a request then reports. The books are counted
// with the state's reader from its counters, as a print of them would count.
Place chapter_after(int book, int chapter, ReadingState& state) {
    for (int b = book; is_book(state.edition, b); ++b) {
        BookOutline outline = read_book_outline(state, b);
        if (!outline.readable && b != book) return {b, 1, 0};
        auto it = b == book ? outline.last_verse.upper_bound(chapter) : outline.last_verse.begin();
        if (it != outline.last_verse.end()) return {b, it->first, it->second};
    }
    return {};
}

// The last chapter before `chapter` in `book`, else the last chapter of the
// previous book that has one; as chapter_after backwards.
Place chapter_before(int book, int chapter, ReadingState& state) {
    for (int b = book; is_book(state.edition, b); --b) {
        BookOutline outline = read_book_outline(state, b);
        if (!outline.readable && b != book) return {b, 1, 0};
        auto it = b == book ? outline.last_verse.lower_bound(chapter) : outline.last_verse.end();
        if (it != outline.last_verse.begin()) {
            --it;
            return {b, it->first, it->second};
        }
    }
    return {};
}

// Verses `from` to `to` of a chapter, as typed: a single verse without an end.
PassageRequest verses(int book, int chapter, int from, int to) {
    PassageRequest r;
    r.book = book;
    r.chapter = chapter;
    r.verse = from;
    r.end_verse = to > from ? to : 0;
    return r;
}

// The passage `direction` (+1 or -1) from `last`, books counted from
// the state's counters; book 0 when there is none.
PassageRequest step(const PassageRequest& last, int direction, ReadingState& state) {
    PassageRequest none;
    if (!is_book(state.edition, last.book)) return none;
    if (last.chapter == 0 && last.verse == 0) {
        PassageRequest r;
        r.book = last.book + direction;
        return is_book(state.edition, r.book) ? r : none;
    }
    if (last.verse == 0) {
        Place p = direction > 0 ? chapter_after(last.book, last.chapter, state)
                                : chapter_before(last.book, last.chapter, state);
        PassageRequest r;
        r.book = p.book;
        r.chapter = p.chapter;
        return r;
    }
    const int n = state.shown_passage.size;
    BookOutline outline = read_book_outline(state, last.book);
    auto here = outline.last_verse.find(last.chapter);
    const bool chapter_known = here != outline.last_verse.end();
    const int count = chapter_known ? here->second : 0;
    if (direction > 0) {
        long long after = std::max(final_verse(last) + 1, 1LL);
        if (chapter_known && after <= count) {
            int from = static_cast<int>(after);
            return verses(last.book, last.chapter, from, from + n - 1);
        }
        Place p = chapter_after(last.book, last.chapter, state);
        return p.book == 0 ? none : verses(p.book, p.chapter, 1, n);
    }
    int to = static_cast<int>(std::min(first_verse(last) - 1, static_cast<long long>(count)));
    if (chapter_known && to >= 1)
        return verses(last.book, last.chapter, std::max(to - n + 1, 1), to);
    Place p = chapter_before(last.book, last.chapter, state);
    if (p.book == 0) return none;
    int end = std::max(p.last_verse, 1);
    return verses(p.book, p.chapter, std::max(end - n + 1, 1), end);
}

// The last passage, shown in `from`, as the current edition has it, for
// reading on in `direction`: its book by canonical identity, and the verse
// it ends with (going on) or begins with (going back) through the
// versification maps, the last or the first of the verses that verse is
// there; a chapter by its first verse. Numbers are kept where the maps give
// no verse. False, said on stderr, when the current edition `to` has no such
// book.
bool carry_over(ReadingState& state, PassageRequest& last, Translation from, Translation to,
                int direction) {
    const int book = book_in_edition(from, last.book, to);
    if (book == 0) {
        report_error("the %s has no %s", edition_name(to), profile_of(from).books.names[last.book]);
        return false;
    }
    PassageRequest here;
    here.book = book;
    if (last.chapter == 0 && last.verse == 0) {
        last = here;
        return true;
    }
    long long at = last.verse == 0 ? 1 : (direction > 0 ? final_verse(last) : first_verse(last));
    const int verse = static_cast<int>(std::min(at, max_passage_size));
    std::vector<EditionVerse> found =
        verses_in_edition(state, from, last.book, last.chapter, verse, to);
    EditionVerse v{book, last.chapter, verse};
    if (!found.empty()) v = direction > 0 ? found.back() : found.front();
    here.book = v.book;
    here.chapter = v.chapter;
    if (last.verse != 0) here.verse = v.verse;
    last = here;
    return true;
}

}  // namespace

void remember_passage(ReadingState& state, const PassageRequest& request) {
    ShownPassage& shown = state.shown_passage;
    shown.request = request;
    shown.edition = state.edition;
    long long size = request.verse != 0 ? final_verse(request) - first_verse(request) + 1 : 1;
    shown.size = static_cast<int>(std::min(size, max_passage_size));
}

PassageRequest read_on(ReadingState& state, int direction) {
    ShownPassage& shown = state.shown_passage;
    PassageRequest from = shown.request;
    if (from.book != 0 && shown.edition != state.edition &&
        !carry_over(state, from, shown.edition, state.edition, direction))
        return PassageRequest();
    PassageRequest request = step(from, direction, state);
    if (is_book(state.edition, request.book)) {
        shown.request = request;
        shown.edition = state.edition;
    }
    return request;
}

void forget_passages(ReadingState& state) {
    state.shown_passage.request = PassageRequest();
    state.shown_passage.size = 1;
}

}  // namespace lectoran
