#include "import/sword_books.h"

#include <rawverse.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>
#include <versificationmgr.h>
#include <zverse.h>
#include <zverse4.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "import/book_title.h"
#include "import/latin1_to_utf8.h"
#include "import/osis_to_gbf.h"
#include "import/text_check.h"

namespace lectoran::import {

struct SwordModule {
    sword::SWModule* module = nullptr;  // owned by the library
    std::unique_ptr<sword::VerseKey> key;
    const sword::VersificationMgr::System* system = nullptr;
    bool latin1 = false;
    std::string recoded;
    ConvertedVerse converted;
    std::string fault;  // the first entry of the current book that is not text
    // The module's verse index, where its driver has one of these.
    const sword::zVerse* zverse = nullptr;
    const sword::zVerse4* zverse4 = nullptr;
    const sword::RawVerse* rawverse = nullptr;
};

void ModuleCloser::operator()(SwordModule* module) const {
    delete module;
}

namespace {

// "(its Bible modules: A, B)", or "(it has no Bible modules)".
std::string holdings(const SwordLibrary& library) {
    std::vector<std::string> names = bible_module_names(library);
    if (names.empty()) return "(it has no Bible modules)";
    std::string text = "(its Bible modules: ";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text + ")";
}

}  // namespace

ModuleHandle open_module(SwordLibrary& library, const char* name, std::string& why) {
    ModuleHandle m(new SwordModule);
    m->module = library_manager(library).getModule(name);
    if (m->module == nullptr) {
        why = "no such module in the SWORD library " + library_places(library) + " " +
              holdings(library);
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
    m->zverse = dynamic_cast<const sword::zVerse*>(m->module);
    m->zverse4 = dynamic_cast<const sword::zVerse4*>(m->module);
    m->rawverse = dynamic_cast<const sword::RawVerse*>(m->module);
    m->key.reset(static_cast<sword::VerseKey*>(m->module->createKey()));
    m->key->setIntros(true);
    m->key->setAutoNormalize(false);
    m->system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
        m->key->getVersificationSystem());
    if (m->system == nullptr) {
        why = "unknown versification";
        return nullptr;
    }
    return m;
}

std::string data_folder(const SwordModule& m) {
    const char* path = m.module->getConfigEntry("AbsoluteDataPath");
    return path != nullptr ? path : "";
}

namespace {

// The size the module's index gives the entry the key is at (0 for an
// entry it says is empty, and where the driver keeps no index of these).
unsigned long indexed_size(const SwordModule& m) {
    char testament = m.key->getTestament();
    long index = m.key->getTestamentIndex();
    long start = 0;
    unsigned long block = 0;
    if (m.zverse != nullptr) {
        unsigned short size = 0;
        m.zverse->findOffset(testament, index, &start, &size, &block);
        return size;
    }
    if (m.zverse4 != nullptr) {
        unsigned long size = 0;
        m.zverse4->findOffset(testament, index, &start, &size, &block);
        return size;
    }
    if (m.rawverse != nullptr) {
        unsigned short size = 0;
        m.rawverse->findOffset(testament, index, &start, &size);
        return size;
    }
    return 0;
}

// Notes in `m.fault` the first entry of the book that is not text, or that
// the index says holds text and that reads as nothing (its data is cut off,
// zeroed or not what it should be).
void check_text(SwordModule& m, std::string_view text, int chapter, int verse) {
    if (!m.fault.empty()) return;
    std::string where = "entry " + std::to_string(chapter) + ":" + std::to_string(verse);
    if (text.empty()) {
        unsigned long size = indexed_size(m);
        if (size > 0)
            m.fault = where + " reads as nothing, though the module's index gives it " +
                      std::to_string(size) + " bytes (a damaged module?)";
        return;
    }
    size_t at = 0;
    const char* fault = text_fault(text, at);
    if (fault == nullptr) return;
    m.fault = where + " is " + fault + " at byte " + std::to_string(at) +
              " (a wrong CompressType or a damaged module?)";
}

// The raw entry at chapter:verse of the current book, as UTF-8.
std::string_view entry(SwordModule& m, int chapter, int verse) {
    m.key->setChapter(chapter);
    m.key->setVerse(verse);
    m.module->setKey(*m.key);
    const char* raw = m.module->getRawEntry();
    if (raw == nullptr) {
        check_text(m, {}, chapter, verse);
        return {};
    }
    std::string_view text = raw;
    if (m.latin1) {
        latin1_to_utf8(raw, m.recoded);
        text = m.recoded;
    }
    check_text(m, text, chapter, verse);
    return text;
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

// True when some verse of chapters 1 to `chapters` of book `osis` holds text.
bool has_any_text(SwordModule& m, const char* osis, int chapters) {
    const sword::VersificationMgr::Book* book = find_book(m, osis);
    for (int c = 1; c <= chapters; ++c) {
        int verses = book->getVerseMax(c);
        for (int v = 1; v <= verses; ++v)
            if (!entry(m, c, v).empty()) return true;
    }
    return false;
}

// Points the key at the book of `source` and returns its span: the primary
// one, or the fallback when the versification lacks the primary book or the
// module leaves it empty. Null when the versification has neither.
const ChapterSpan* choose_span(SwordModule& m, const BookSource& source, int& chapters) {
    const ChapterSpan* span = &source.primary;
    bool found = select_book(m, span->osis, chapters);
    // A book the versification knows but the module leaves empty counts as absent.
    if (found && source.fallback.osis != nullptr && !has_any_text(m, span->osis, chapters))
        found = false;
    if (!found && source.fallback.osis != nullptr) {
        span = &source.fallback;
        found = select_book(m, span->osis, chapters);
    }
    return found ? span : nullptr;
}

// The book's title: the span's own, the one in the book's introduction, or
// the versification's long name.
void read_title(SwordModule& m, const ChapterSpan& span, std::string& title) {
    if (span.title != nullptr) {
        title = span.title;
        return;
    }
    book_title(entry(m, 0, 0), span.osis, title);
    if (title.empty()) title = find_book(m, span.osis)->getLongName();
}

// Reads chapter `c` of the selected book into a new chapter of `out`.
void read_chapter(SwordModule& m, const sword::VersificationMgr::Book& book, int c,
                  const ConvertOptions& options, BookText& out) {
    ConvertedVerse& converted = m.converted;
    ChapterText& chapter = out.chapters.emplace_back();
    // A canonical title at the head of the chapter (a psalm title) goes on
    // the chapter line; canonical titles further in are dropped with the
    // other headings.
    std::string_view head = entry(m, c, 0);
    if (!head.empty()) {
        osis_to_gbf(head, options, converted);
        chapter.title = converted.title;
    }
    int verses = book.getVerseMax(c);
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

}  // namespace

bool read_book(SwordModule& m, const BookSource& source, BookText& out) {
    out = BookText{};
    m.fault.clear();
    int chapters = 0;
    const ChapterSpan* span = choose_span(m, source, chapters);
    if (span == nullptr) return false;

    const sword::VersificationMgr::Book* book = find_book(m, span->osis);
    int first = span->first < 1 ? 1 : span->first;
    int last = span->last == 0 || span->last > chapters ? chapters : span->last;
    read_title(m, *span, out.title);
    out.span = span;

    ConvertOptions options;
    options.variant = source.variant;
    for (int c = first; c <= last; ++c)
        read_chapter(m, *book, c, options, out);
    out.fault = m.fault;
    return true;
}

namespace {

// The bytes of the file `path`; false when it cannot be read.
bool read_bytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The little-endian number of `width` bytes at `at` of `bytes`.
unsigned long little_endian(const std::string& bytes, size_t at, int width) {
    unsigned long value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// How many entries the index of `testament` (1 or 2) has in the module's
// versification, introductions included.
long index_entries(const SwordModule& m, char testament) {
    sword::VerseKey key(*m.key);
    key.setIntros(true);
    key.setAutoNormalize(false);
    key.setTestament(testament);
    key.setBook(static_cast<char>(key.getBookMax()));
    key.setChapter(key.getChapterMax());
    key.setVerse(key.getVerseMax());
    return key.getTestamentIndex() + 1;
}

// The letter of the module's block files: ot.bzv for BlockType=BOOK, ...
char block_letter(const SwordModule& m) {
    const char* type = m.module->getConfigEntry("BlockType");
    std::string t = type != nullptr ? type : "";
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
    return t == "VERSE" ? 'v' : t == "BOOK" ? 'b' : 'c';
}

// Of a compressed module's testament: text that no entry of the index
// refers to, as where the index was zeroed or garbled. A sound module may
// leave a few small blocks so (text outside its versification: a quarter of
// a percent at most of the modules known), so only more than 1% of the
// testament's text counts. "" when no more is.
std::string unreferenced_text(const std::string& index, const std::string& blocks,
                              const std::string& blocks_name) {
    std::vector<bool> referred(blocks.size() / 12, false);
    for (size_t at = 0; at + 10 <= index.size(); at += 10) {
        unsigned long block = little_endian(index, at, 4);
        if (little_endian(index, at + 8, 2) > 0 && block < referred.size()) referred[block] = true;
    }
    unsigned long long total = 0;
    unsigned long long unreferred = 0;
    size_t count = 0;
    for (size_t b = 0; b < referred.size(); ++b) {
        unsigned long size = little_endian(blocks, b * 12 + 8, 4);
        total += size;
        if (referred[b] || size == 0) continue;
        unreferred += size;
        ++count;
    }
    if (unreferred * 100 <= total) return "";
    return "no entry of its index refers to " + std::to_string(count) + " of the " +
           std::to_string(referred.size()) + " blocks of " + blocks_name + " (" +
           std::to_string(unreferred * 100 / total) + "% of the text; a damaged index?)";
}

}  // namespace

std::string index_fault(const SwordModule& m) {
    std::string folder = data_folder(m);
    if (folder.empty()) return "";
    if (folder.back() != '/') folder.push_back('/');
    size_t entry_size = 0;
    std::string suffix;
    if (m.zverse != nullptr || m.zverse4 != nullptr) {
        entry_size = m.zverse != nullptr ? 10 : 12;
        suffix = std::string(1, block_letter(m)) + "zv";
    } else if (m.rawverse != nullptr) {
        entry_size = 6;
        suffix = "vss";
    } else {
        return "";
    }
    for (char testament : {1, 2}) {
        std::string prefix = folder + (testament == 1 ? "ot." : "nt.");
        std::string index;
        // A testament without an index (or with an empty one) is a testament
        // the module lacks.
        if (!read_bytes(prefix + suffix, index) || index.empty()) continue;
        size_t needed = static_cast<size_t>(index_entries(m, testament)) * entry_size;
        if (index.size() < needed)
            return "its index " + prefix + suffix + " is cut short (" +
                   std::to_string(index.size()) + " of " + std::to_string(needed) +
                   " bytes; a damaged module?)";
        if (m.zverse == nullptr) continue;
        std::string blocks_name = prefix + block_letter(m) + "zs";
        std::string blocks;
        if (!read_bytes(blocks_name, blocks)) continue;
        std::string fault = unreferenced_text(index, blocks, blocks_name);
        if (!fault.empty()) return fault;
    }
    return "";
}

std::string versification_of(const SwordModule& m) {
    return m.key->getVersificationSystem();
}

std::string description_of(const SwordModule& m) {
    const char* text = m.module->getDescription();
    if (text == nullptr) return {};
    if (!m.latin1) return text;
    std::string recoded;
    latin1_to_utf8(text, recoded);
    return recoded;
}

std::vector<VersificationBook> books_with_text_besides(SwordModule& m,
                                                       const std::vector<std::string>& placed) {
    std::vector<VersificationBook> out;
    for (int b = 0; b < m.system->getBookCount(); ++b) {
        const sword::VersificationMgr::Book* book = m.system->getBook(b);
        const char* osis = book->getOSISName();
        if (std::find(placed.begin(), placed.end(), osis) != placed.end()) continue;
        int chapters = 0;
        if (select_book(m, osis, chapters) && has_any_text(m, osis, chapters))
            out.push_back({osis, book->getLongName()});
    }
    return out;
}

int books_with_text(SwordModule& m) {
    int count = 0;
    for (int b = 0; b < m.system->getBookCount(); ++b) {
        const char* osis = m.system->getBook(b)->getOSISName();
        int chapters = 0;
        if (select_book(m, osis, chapters) && has_any_text(m, osis, chapters)) ++count;
    }
    return count;
}

}  // namespace lectoran::import
