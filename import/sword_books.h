// Reading the books of a SWORD Bible module through libsword: opening the
// module and turning the entries of a span of chapters into GBF text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/book_sources.h"
#include "import/sword_library.h"

namespace lectoran::import {

struct ChapterText {
    std::string title;                // a canonical psalm title, or ""
    std::vector<std::string> verses;  // GBF text of verse 1, 2, ... (may be "")
};

struct BookText {
    std::string title;
    std::vector<ChapterText> chapters;
    int verses = 0;
    int notes = 0;
    bool has_text = false;              // some entry of the span holds text
    bool has_variants = false;          // some entry marks variant readings
    const ChapterSpan* span = nullptr;  // the span read (the source's primary or fallback)
    std::string fault;                  // "": the entries are text; else why the book is unreadable
};

struct SwordModule;

// Closes a module and the SWORD library it was opened from.
struct ModuleCloser {
    void operator()(SwordModule* module) const;
};

// An open module; closed when the handle goes.
using ModuleHandle = std::unique_ptr<SwordModule, ModuleCloser>;

// Opens Bible module `name` of `library`, which must stay open while the
// module is. Returns null and sets `why` on failure; a module the library
// lacks is reported with where it was looked for and what is there.
ModuleHandle open_module(SwordLibrary& library, const char* name, std::string& why);

// The name of the module's versification ("KJV", "Vulg", ...).
std::string versification_of(const SwordModule& module);

// The module's description, as UTF-8.
std::string description_of(const SwordModule& module);

// How many books of the module's versification have text in some verse.
int books_with_text(SwordModule& module);

// A book of a module's versification: its OSIS id and its long name there.
struct VersificationBook {
    std::string osis;
    std::string name;  // "3 Maccabees"
};

// The books of the module's versification, in its order, that have text in
// some verse and whose OSIS ids `placed` does not name.
std::vector<VersificationBook> books_with_text_besides(SwordModule& module,
                                                       const std::vector<std::string>& placed);

// The folder the module's data files are read from, as the SWORD library
// found it from the module's DataPath; "" when it names none.
std::string data_folder(const SwordModule& module);

// What is wrong with the module's verse index, where its driver keeps one
// in files of its own (zText, zText4, RawText): an index shorter than the
// versification needs (cut off), or, of a compressed module, more than 1% of
// a testament's text that no entry refers to (an index zeroed or garbled
// there). "" when nothing is.
std::string index_fault(const SwordModule& module);

// Reads the span of `source` (its fallback when the module's versification
// lacks the primary book) into `out`. Returns false, with `out.has_text`
// false, when the versification has neither. An entry that is not text
// (see text_fault), or that the module's index gives text and that reads as
// nothing (its data cut off or damaged), sets `out.fault`, naming the first
// such entry.
bool read_book(SwordModule& module, const BookSource& source, BookText& out);

}  // namespace lectoran::import
