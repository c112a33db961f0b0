#include "import/sword_books.h"

#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>
#include <versificationmgr.h>

#include <memory>

#include "import/book_title.h"
#include "import/latin1_to_utf8.h"
#include "import/osis_to_gbf.h"

namespace lectoran::import {

struct SwordModule {
    std::unique_ptr<sword::SWMgr> manager;
    sword::SWModule* module = nullptr;
    std::unique_ptr<sword::VerseKey> key;
    const sword::VersificationMgr::System* system = nullptr;
    bool latin1 = false;
    std::string recoded;
    ConvertedVerse converted;
};

SwordModule* open_module(const char* sword_path, const char* name, std::string& why) {
    sword::SWLog::getSystemLog()->setLogLevel(sword::SWLog::LOG_ERROR);
    auto m = std::make_unique<SwordModule>();
    if (sword_path != nullptr) {
        m->manager = std::make_unique<sword::SWMgr>(sword_path, true, nullptr, false, false);
    } else {
        m->manager = std::make_unique<sword::SWMgr>();
    }
    m->module = m->manager->getModule(name);
    if (m->module == nullptr) {
        why = "no such module in the SWORD library";
        if (sword_path != nullptr) {
            why += " at ";
            why += sword_path;
        }
        return nullptr;
    }
    if (std::string(m->module->getType()) != sword::SWMgr::MODTYPE_BIBLES) {
        why = "not a Bible text module (";
        why += m->module->getType();
        why += ")";
        return nullptr;
    }
    char encoding = m->module->getEncoding();
    if (encoding != sword::ENC_UTF8 && encoding != sword::ENC_LATIN1 &&
        encoding != sword::ENC_UNKNOWN) {
        why = "unsupported text encoding (only UTF-8 and Latin-1 are read)";
        return nullptr;
    }
    m->latin1 = encoding == sword::ENC_LATIN1;
    m->key.reset(static_cast<sword::VerseKey*>(m->module->createKey()));
    m->key->setIntros(true);
    m->key->setAutoNormalize(false);
    m->system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
        m->key->getVersificationSystem());
    if (m->system == nullptr) {
        why = "unknown versification";
        return nullptr;
    }
    return m.release();
}

void close_module(SwordModule* module) {
    delete module;
}

namespace {

// The raw entry at chapter:verse of the current book, as UTF-8.
std::string_view entry(SwordModule& m, int chapter, int verse) {
    m.key->setChapter(chapter);
    m.key->setVerse(verse);
    m.module->setKey(*m.key);
    const char* raw = m.module->getRawEntry();
    if (raw == nullptr) return {};
    if (!m.latin1) return raw;
    latin1_to_utf8(raw, m.recoded);
    return m.recoded;
}

// The versification's record of book `osis`, or null when it lacks the book.
const sword::VersificationMgr::Book* find_book(const SwordModule& m, const char* osis) {
    int number = m.system->getBookNumberByOSISName(osis);  // 1-based, -1 when absent
    return number < 1 ? nullptr : m.system->getBook(number - 1);
}

// Points the key at book `osis`; false when the versification lacks it.
bool select_book(SwordModule& m, const char* osis, int& chapters) {
    const sword::VersificationMgr::Book* book = find_book(m, osis);
    if (book == nullptr) return false;
    int number = m.system->getBookNumberByOSISName(osis);
    m.key->setTestament(1);
    int old_books = m.key->getBookMax();
    int testament = number <= old_books ? 1 : 2;
    m.key->setTestament(static_cast<char>(testament));
    m.key->setBook(static_cast<char>(testament == 1 ? number : number - old_books));
    chapters = book->getChapterMax();
    return true;
}

bool marks_variants(std::string_view raw) {
    return raw.find("x-variant") != std::string_view::npos;
}

}  // namespace

bool read_book(SwordModule& m, const BookSource& source, BookText& out) {
    out.title.clear();
    out.chapters.clear();
    out.verses = 0;
    out.notes = 0;
    out.has_text = false;
    out.has_variants = false;

    int chapters = 0;
    const ChapterSpan* span = &source.primary;
    bool found = select_book(m, span->osis, chapters);
    if (found) {
        // A book the versification knows but the module leaves empty counts as absent.
        bool any = false;
        for (int c = 1; c <= chapters && !any; ++c) {
            int verses = find_book(m, span->osis)->getVerseMax(c);
            for (int v = 1; v <= verses && !any; ++v)
                any = !entry(m, c, v).empty();
        }
        if (!any && source.fallback.osis != nullptr) found = false;
    }
    if (!found && source.fallback.osis != nullptr) {
        span = &source.fallback;
        found = select_book(m, span->osis, chapters);
    }
    if (!found) return false;

    const sword::VersificationMgr::Book* book = find_book(m, span->osis);
    int first = span->first < 1 ? 1 : span->first;
    int last = span->last == 0 || span->last > chapters ? chapters : span->last;

    if (span->title != nullptr) {
        out.title = span->title;
    } else {
        book_title(entry(m, 0, 0), span->osis, out.title);
        if (out.title.empty()) out.title = book->getLongName();
    }

    ConvertOptions options;
    options.variant = source.variant;
    ConvertedVerse& converted = m.converted;
    for (int c = first; c <= last; ++c) {
        ChapterText& chapter = out.chapters.emplace_back();
        // A canonical title at the head of the chapter (a psalm title) goes on
        // the chapter line; canonical titles further in are dropped with the
        // other headings.
        std::string_view head = entry(m, c, 0);
        if (!head.empty()) {
            osis_to_gbf(head, options, converted);
            chapter.title = converted.title;
        }
        int verses = book->getVerseMax(c);
        chapter.verses.resize(static_cast<size_t>(verses));
        for (int v = 1; v <= verses; ++v) {
            std::string_view raw = entry(m, c, v);
            if (raw.empty()) continue;
            out.has_text = true;
            if (marks_variants(raw)) out.has_variants = true;
            osis_to_gbf(raw, options, converted);
            chapter.verses[static_cast<size_t>(v - 1)] = converted.text;
            out.notes += converted.notes;
            if (v == 1 && !converted.title.empty()) {
                if (!chapter.title.empty()) chapter.title.push_back(' ');
                chapter.title.append(converted.title);
            }
        }
        out.verses += verses;
    }
    return true;
}

}  // namespace lectoran::import
