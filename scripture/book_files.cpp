/*
 * Builds the paths of book files from a translation's profile, which supplies the folder, the
 * extension and the choice between numbered and named files. texts_folder picks a starting folder
 * from the environment or by probing the disk, and book_path joins a folder with what
 * relative_book_path makes. Nothing is cached, so each call of texts_folder reads the environment
 * again.
 */
#include "scripture/book_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#ifndef LECTORAN_INSTALLED_TEXTS
#define LECTORAN_INSTALLED_TEXTS "/usr/local/share/lectoran"
#endif

namespace lectoran {

namespace {

// True when `folder`/`name` is a folder.
bool has_folder(const std::string& folder, const char* name) {
    struct stat info;
    const std::string path = folder + "/" + name;
    // stat follows symbolic links, so a link to a folder counts as one; a failed stat counts as no
    // folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const char* installed_texts_folder() {
    // The returned pointer may point into the environment, so a later setenv of this variable can
    // invalidate it.
    const char* folder = std::getenv("LECTORAN_INSTALLED_TEXTS");
    return (folder && *folder) ? folder : LECTORAN_INSTALLED_TEXTS;
}

const char* texts_folder(Translation t) {
    const char* folder = std::getenv("LECTORAN_TEXTS");
    if (folder && *folder) return folder;
    const char* book_folder = profile_of(t).book_folder;
    if (has_folder(".", book_folder)) return "./";
    const char* installed = installed_texts_folder();
    return has_folder(installed, book_folder) ? installed : "./";
}

std::string relative_book_path(Translation t, int book) {
    const TranslationProfile& p = profile_of(t);
    std::string path = p.book_folder;
    path += '/';
    if (p.book_file_key == BookFileKey::Number) {
        path += std::to_string(book);
    } else {
        // A number outside 1..count gives an empty name instead of an out-of-range read.
        path += book >= 1 && book <= p.books.count ? p.books.names[book] : "";
    }
    path += '.';
    path += p.book_extension;
    return path;
}

std::string book_path(Translation t, int book, const char* folder) {
    std::string path = folder;
    path += '/';
    path += relative_book_path(t, book);
    return path;
}

const char* single_source_name(Translation t) {
    return profile_of(t).single_source;
}

Translation split_translation(Translation t) {
    return profile_of(t).split_into;
}

}  // namespace lectoran
