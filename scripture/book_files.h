// Where the book files of each translation live: the texts folder, each
// translation's folder and file names, and the single-file sources that the
// splitter breaks up.
#pragma once

#include <string>

#include "scripture/translation.h"

namespace lectoran {

// The folder the book-file paths of translation `t` start from:
// LECTORAN_TEXTS when it is set and not empty (it decides alone); else "./"
// when the current folder holds the translation's book folder ("web.dir"),
// else the installed texts folder when that holds it, else "./".
const char* texts_folder(Translation t);

// The texts folder that `cmake --install` fills, PREFIX/share/lectoran as
// configured; LECTORAN_INSTALLED_TEXTS, when set and not empty, names
// another (tests pin it so).
const char* installed_texts_folder();

// The path of book `book` of translation `t` under `folder`: the folder, "/",
// the translation's book folder, "/", and the book number (Web, Kjv) or name
// (Drv, Lat) with the translation's extension, e.g. ".//web.dir/43.web".
std::string book_path(Translation t, int book, const char* folder);

// The path of a book file relative to its translation's folder's parent, as
// the splitter and the importer write it: "web.dir/43.web".
std::string relative_book_path(Translation t, int book);

// The single-file source the splitter reads for `t`: "KJV.GBF" for Kjv,
// "WEB.GBF" for every other translation.
const char* single_source_name(Translation t);

// The translation whose book files the splitter makes from the source it
// reads for `t`: Kjv for Kjv, Web for every other.
Translation split_translation(Translation t);

}  // namespace lectoran
