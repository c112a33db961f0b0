// The SWORD library the importer reads: the folder --sword-path names, else
// the one SWORD_PATH names, else the one libsword finds by its own order (the
// system's library and the user's ~/.sword). Opening it, saying where it was
// looked for, and listing its Bible modules.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sword {
class SWMgr;
}

namespace lectoran::import {

struct SwordLibrary;

// Closes a SWORD library.
struct LibraryCloser {
    void operator()(SwordLibrary* library) const;
};

// An open library; closed when the handle goes. Modules opened from it must
// be closed first.
using LibraryHandle = std::unique_ptr<SwordLibrary, LibraryCloser>;

// The folder to read: `sword_path` when not null, else SWORD_PATH when set and
// not empty, else null for libsword's own order.
const char* chosen_library(const char* sword_path);

// Opens the library at `path` (a folder holding mods.d/ or mods.conf), or
// libsword's own when `path` is null. Returns null and sets `why` when `path`
// is no SWORD library.
LibraryHandle open_library(const char* path, std::string& why);

// Where the library was looked for, for messages: "at DIR", or "at A and B"
// for libsword's own places; "nowhere" when libsword found none.
std::string library_places(const SwordLibrary& library);

// libsword's manager of the library, for opening its modules.
sword::SWMgr& library_manager(SwordLibrary& library);

// The names of the library's Bible text modules, in the library's order.
std::vector<std::string> bible_module_names(const SwordLibrary& library);

// One line of the module list.
struct ModuleSummary {
    std::string name;
    std::string versification;
    int books_with_text = 0;  // books of the versification with some verse text
    std::string description;  // as UTF-8 when the module can be read
    std::string unreadable;   // why the importer cannot read it, or ""
};

// Every Bible text module of the library.
std::vector<ModuleSummary> list_bible_modules(SwordLibrary& library);

}  // namespace lectoran::import
