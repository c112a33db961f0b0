#include "import/versification_map_writer.h"

#include <versificationmgr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "front/diagnostics.h"
#include "import/sword_books.h"
#include "scripture/atomic_file.h"
#include "scripture/book_identity.h"
#include "scripture/versification_map.h"

namespace lectoran::import {
namespace {

using System = sword::VersificationMgr::System;

struct Ref {
    std::string book;  // OSIS id
    int chapter = 0;
    int verse = 0;
    bool operator==(const Ref& o) const {
        return book == o.book && chapter == o.chapter && verse == o.verse;
    }
};

// One listed verse: '>' an edition verse, '<' a King James verse, and the
// verses it corresponds to on the other side (none, one or several).
struct Line {
    char direction;
    Ref from;
    std::vector<Ref> to;
};

// Where the chapters of the module's books went in the edition: module book
// and chapter to edition book (OSIS id of its identity) and chapter.
using ChapterPlaces = std::map<std::pair<std::string, int>, std::pair<std::string, int>>;

// The verses libsword gives for `osis` c:v translated from `src` to `dst`.
std::vector<Ref> translate(const System& src, const System& dst, const char* osis, int c, int v) {
    const char* book = osis;
    int chapter = c, verse = v, verse_end = 0;
    src.translateVerse(&dst, &book, &chapter, &verse, &verse_end);
    std::vector<Ref> out;
    for (int x = verse; x <= (verse_end > verse ? verse_end : verse); ++x)
        out.push_back(Ref{book, chapter, x});
    return out;
}

const sword::VersificationMgr::Book* book_of(const System& system, const char* osis) {
    int number = system.getBookNumberByOSISName(osis);
    return number < 1 ? nullptr : system.getBook(number - 1);
}

bool in_catalogue(const std::string& osis) {
    const BookIdentity* id = identity_named(osis.c_str());
    return id != nullptr && osis == id->osis;
}

// The edition's verses against the King James ones: for each book the
// module has, every verse it reads, where libsword puts it.
void edition_lines(const System& module, const System& kjv, Translation edition,
                   const std::vector<const ChapterSpan*>& spans, ChapterPlaces& places,
                   std::vector<Line>& lines) {
    int count = 0;
    const BookSource* sources = book_sources(edition, count);
    for (int p = 1; p <= count && p < static_cast<int>(spans.size()); ++p) {
        const ChapterSpan* span = spans[static_cast<size_t>(p)];
        // A second reading of another book's verses (the Hebrew psalter)
        // shares that book's versification.
        if (span == nullptr || sources[p].needs_variants) continue;
        const sword::VersificationMgr::Book* book = book_of(module, span->osis);
        if (book == nullptr) continue;
        std::string id = book_identity(edition, p)->osis;
        int chapters = book->getChapterMax();
        int first = span->first < 1 ? 1 : span->first;
        int last = span->last == 0 || span->last > chapters ? chapters : span->last;
        for (int c = first; c <= last; ++c) {
            int chapter = c - first + 1;
            places.emplace(std::make_pair(std::string(span->osis), c), std::make_pair(id, chapter));
            for (int v = 1; v <= book->getVerseMax(c); ++v) {
                Line line{'>', Ref{id, chapter, v}, translate(module, kjv, span->osis, c, v)};
                if (line.to.size() == 1 && line.to[0] == line.from) continue;
                lines.push_back(std::move(line));
            }
        }
    }
}

// True when some chapter of the edition is of book `osis`.
bool has_book(const ChapterPlaces& places, const char* osis) {
    for (const auto& [from, to] : places)
        if (to.first == osis) return true;
    return false;
}

// The King James verses against the edition's: libsword's verses of the
// module, placed in the edition's books.
void kjv_lines(const System& module, const System& kjv, const ChapterPlaces& places,
               std::vector<Line>& lines) {
    for (int b = 0; b < kjv.getBookCount(); ++b) {
        const sword::VersificationMgr::Book* book = kjv.getBook(b);
        const char* osis = book->getOSISName();
        if (!in_catalogue(osis)) continue;
        for (int c = 1; c <= book->getChapterMax(); ++c) {
            for (int v = 1; v <= book->getVerseMax(c); ++v) {
                Line line{'<', Ref{osis, c, v}, {}};
                for (const Ref& r : translate(kjv, module, osis, c, v)) {
                    auto place = places.find(std::make_pair(r.book, r.chapter));
                    if (place == places.end()) continue;
                    line.to.push_back(Ref{place->second.first, place->second.second, r.verse});
                }
                if (line.to.size() == 1 && line.to[0] == line.from) continue;
                // Nothing, for a book the edition does not have: so says identity too.
                if (line.to.empty() && !has_book(places, osis)) continue;
                lines.push_back(std::move(line));
            }
        }
    }
}

// True when `next` continues `run` (whose last verse is `last`) by one verse
// on both sides.
bool continues(const Line& run, int last, const Line& next) {
    if (next.direction != run.direction || run.to.size() != 1 || next.to.size() != 1) return false;
    const Ref& a = run.to[0];
    const Ref& b = next.to[0];
    return next.from.book == run.from.book && next.from.chapter == run.from.chapter &&
           next.from.verse == last + 1 && b.book == a.book && b.chapter == a.chapter &&
           b.verse == a.verse + (last + 1 - run.from.verse);
}

// Writes the lines, joining runs of consecutive verses.
void put_lines(FILE* f, const std::vector<Line>& lines) {
    for (size_t i = 0; i < lines.size();) {
        const Line& run = lines[i];
        int last = run.from.verse;
        size_t j = i + 1;
        while (j < lines.size() && continues(run, last, lines[j])) {
            ++last;
            ++j;
        }
        std::fprintf(f, "%c %s %d:%d", run.direction, run.from.book.c_str(), run.from.chapter,
                     run.from.verse);
        if (last > run.from.verse) std::fprintf(f, "-%d", last);
        if (run.to.empty()) {
            std::fputs(" -\n", f);
        } else {
            const Ref& to = run.to[0];
            std::fprintf(f, " %s %d:%d", to.book.c_str(), to.chapter, to.verse);
            // Several verses: a range of one chapter (as libsword gives them).
            if (run.to.size() > 1) std::fprintf(f, "-%d", run.to.back().verse);
            std::fputc('\n', f);
        }
        i = j;
    }
}

}  // namespace

bool write_versification_map(const char* versification, Translation edition,
                             const std::vector<const ChapterSpan*>& spans, const std::string& path,
                             std::string& why) {
    sword::VersificationMgr* manager = sword::VersificationMgr::getSystemVersificationMgr();
    const System* module = manager->getVersificationSystem(versification);
    const System* kjv = manager->getVersificationSystem(kjv_versification);
    if (module == nullptr || kjv == nullptr) {
        why = std::string("unknown versification ") +
              (module == nullptr ? versification : kjv_versification);
        return false;
    }
    ChapterPlaces places;
    std::vector<Line> lines;
    edition_lines(*module, *kjv, edition, spans, places, lines);
    kjv_lines(*module, *kjv, places, lines);
    // In the catalogue's order of books, as the reader keeps them.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.direction != b.direction) return a.direction == '>';
        const BookIdentity* x = identity_of_osis(a.from.book.c_str());
        const BookIdentity* y = identity_of_osis(b.from.book.c_str());
        if (x != y) return std::less<const BookIdentity*>()(x, y);
        if (a.from.chapter != b.from.chapter) return a.from.chapter < b.from.chapter;
        return a.from.verse < b.from.verse;
    });

    // Replaced whole or not at all, like the book files.
    AtomicFile out;
    if (!atomic_open(out, path)) {
        why = std::strerror(out.error);
        return false;
    }
    FILE* f = out.file;
    std::fprintf(
        f,
        "# Lectoran versification map, written by lectoran-import with libsword's\n"
        "# mapping: \"> verse kjv-verse\" for this edition's verses, \"< kjv-verse verse\"\n"
        "# for the King James (%s) ones; verses not listed correspond by number.\n"
        "versification %s\n",
        kjv_versification, versification);
    put_lines(f, lines);
    if (!atomic_commit(out)) {
        why = std::strerror(out.error);
        return false;
    }
    return true;
}

bool write_edition_map(const SwordModule& module, Translation edition,
                       const std::vector<const ChapterSpan*>& spans) {
    std::string path = relative_versification_map_path(edition);
    std::string why;
    if (write_versification_map(versification_of(module).c_str(), edition, spans, path, why))
        return true;
    report_error("writing %s: %s", path.c_str(), why.c_str());
    return false;
}

}  // namespace lectoran::import
