/*
 * Locates an edition's book folder, looks at it with stat, and words a hint for when it is
 * missing. The hint and the missing-folder test both rest on book_folder_error, so a folder that
 * exists but cannot be looked at is not reported as missing.
 */
#include "scripture/texts_hint.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "scripture/book_files.h"

namespace lectoran {

namespace {

bool texts_variable_set() {
    const char* folder = std::getenv("LECTORAN_TEXTS");
    return folder != nullptr && *folder != '\0';
}

}  // namespace

int book_folder_error(Translation t) {
    struct stat info;
    if (::stat(book_folder_path(t).c_str(), &info) != 0) return errno != 0 ? errno : ENOENT;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::string book_folder_path(Translation t) {
    std::string path = texts_folder(t);
    path += '/';
    path += profile_of(t).book_folder;
    return path;
}

bool book_folder_missing(Translation t) {
    return book_folder_error(t) == ENOENT;
}

std::string texts_hint(Translation t, bool& given) {
    if (given || texts_variable_set() || !book_folder_missing(t)) return "";
    // Set only when a hint is really returned, so calls that return "" do not use it up.
    given = true;
    std::string hint = " (no ";
    hint += profile_of(t).book_folder;
    hint += " here or in ";
    hint += installed_texts_folder();
    hint +=
        "; scripts/setup installs the texts there, or set LECTORAN_TEXTS to the folder "
        "that holds them)";
    return hint;
}

}  // namespace lectoran
