// Reading the books of a SWORD Bible module through libsword: opening the
// module and turning the entries of a span of chapters into GBF text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/book_sources.h"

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
    bool has_text = false;      // some entry of the span holds text
    bool has_variants = false;  // some entry marks variant readings
};

struct SwordModule;

// Closes a module and the SWORD library it was opened from.
struct ModuleCloser {
    void operator()(SwordModule* module) const;
};

// An open module; closed when the handle goes.
using ModuleHandle = std::unique_ptr<SwordModule, ModuleCloser>;

// Opens module `name` from the SWORD library at `sword_path` (or from the
// library's usual places when null). Returns null and sets `why` on failure.
ModuleHandle open_module(const char* sword_path, const char* name, std::string& why);

// The folder the module's data files are read from, as the SWORD library
// found it from the module's DataPath; "" when it names none.
std::string data_folder(const SwordModule& module);

// Reads the span of `source` (its fallback when the module's versification
// lacks the primary book) into `out`. Returns false, with `out.has_text`
// false, when the versification has neither.
bool read_book(SwordModule& module, const BookSource& source, BookText& out);

}  // namespace lectoran::import
