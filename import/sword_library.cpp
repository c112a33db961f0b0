/*
 * Keeps libsword's manager and the folder it was opened on behind one handle, and answers
 * questions about that library from the pair. A null path means libsword's own search; it is
 * stored as an empty string, which later decides how the places searched are worded. Listing goes
 * by module name through open_module, so each module is opened, measured and closed before the
 * next, while the library stays open throughout.
 */
#include "import/sword_library.h"

#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "import/sword_books.h"

namespace lectoran::import {

struct SwordLibrary {
    // Set before open_library hands out a handle, so the functions here dereference it unchecked.
    std::unique_ptr<sword::SWMgr> manager;
    std::string path;  // the folder named, or "" for libsword's own places
};

void LibraryCloser::operator()(SwordLibrary* library) const {
    delete library;
}

namespace {

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `folder` with one '/' at its end.
std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

}  // namespace

// Nothing is copied: the result may point into the environment, and then holds only until
// SWORD_PATH is changed.
const char* chosen_library(const char* sword_path) {
    if (sword_path != nullptr) return sword_path;
    const char* from_environment = std::getenv("SWORD_PATH");
    return from_environment != nullptr && *from_environment != '\0' ? from_environment : nullptr;
}

LibraryHandle open_library(const char* path, std::string& why) {
    // The system log is shared by the whole process, so this level also governs later libsword
    // calls.
    sword::SWLog::getSystemLog()->setLogLevel(sword::SWLog::LOG_ERROR);
    LibraryHandle library(new SwordLibrary);
    if (path == nullptr) {
        library->manager = std::make_unique<sword::SWMgr>();
        return library;
    }
    library->path = path;
    std::string folder = with_slash(path);
    // Tested before a manager is built, so a wrong folder ends here with a message. Either layout
    // is enough.
    if (!is_folder(folder + "mods.d") && !is_file(folder + "mods.conf")) {
        why = "no SWORD library at " + library->path + " (no mods.d folder in it)";
        return nullptr;
    }
    // The named library alone: the user's ~/.sword is not added to it.
    library->manager = std::make_unique<sword::SWMgr>(path, true, nullptr, false, false);
    return library;
}

std::string library_places(const SwordLibrary& library) {
    if (!library.path.empty()) return "at " + library.path;
    // libsword's own: the library it found first, and the user's ~/.sword
    // (and ~/sword) that it adds when they hold modules.
    std::vector<std::string> places;
    if (library.manager->prefixPath != nullptr && *library.manager->prefixPath != '\0')
        places.push_back(library.manager->prefixPath);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        for (const char* own : {".sword/", "sword/"}) {
            std::string place = with_slash(home) + own;
            bool known = false;
            // Both sides get a closing slash, so "/home/a/.sword" and "/home/a/.sword/" count as
            // one place and are not named twice.
            for (const std::string& p : places)
                known = known || with_slash(p) == place;
            if (!known && is_folder(place + "mods.d")) places.push_back(place);
        }
    }
    if (places.empty()) return "nowhere (libsword found none)";
    std::string text = "at " + places[0];
    // Three places read "at A, B and C": only the last is joined with "and".
    for (size_t i = 1; i < places.size(); ++i)
        text += (i + 1 == places.size() ? " and " : ", ") + places[i];
    return text;
}

sword::SWMgr& library_manager(SwordLibrary& library) {
    return *library.manager;
}

std::vector<std::string> bible_module_names(const SwordLibrary& library) {
    std::vector<std::string> names;
    // The std::string makes the test compare characters; two plain pointers would compare
    // addresses.
    for (const auto& [name, module] : library.manager->getModules())
        if (std::string(module->getType()) == sword::SWMgr::MODTYPE_BIBLES)
            names.push_back(name.c_str());
    return names;
}

std::vector<ModuleSummary> list_bible_modules(SwordLibrary& library) {
    std::vector<ModuleSummary> list;
    for (const std::string& name : bible_module_names(library)) {
        // This reference stays valid for the whole round because the list grows only here.
        ModuleSummary& line = list.emplace_back();
        line.name = name;
        ModuleHandle module = open_module(library, name.c_str(), line.unreadable);
        if (module == nullptr) {
            // The name came from this same manager, so a module that would not open can still be
            // described from its configuration. Its book count stays 0.
            sword::SWModule* raw = library.manager->getModule(name.c_str());
            const char* versification = raw->getConfigEntry("Versification");
            // SWORD takes a module without this entry to be KJV.
            line.versification = versification != nullptr ? versification : "KJV";
            line.description = raw->getDescription();
            continue;
        }
        line.versification = versification_of(*module);
        line.books_with_text = books_with_text(*module);
        line.description = description_of(*module);
    }
    return list;
}

}  // namespace lectoran::import
