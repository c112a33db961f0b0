#include "scripture/book_files.h"

#include <cstdlib>

namespace lectoran {

const char* texts_folder() {
    const char* folder = std::getenv("LECTORAN_TEXTS");
    return (folder && *folder) ? folder : "./";
}

std::string relative_book_path(Translation t, int book) {
    const TranslationProfile& p = profile_of(t);
    std::string path = p.book_folder;
    path += '/';
    if (p.book_file_key == BookFileKey::Number) {
        path += std::to_string(book);
    } else {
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

std::string book_path(int book) {
    return book_path(current_translation(), book, texts_folder());
}

const char* single_source_name(Translation t) {
    return profile_of(t).single_source;
}

Translation split_translation(Translation t) {
    return profile_of(t).split_into;
}

}  // namespace lectoran
