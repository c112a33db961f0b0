// What to do when the book files are not where the reader looks: a hint for
// the first "cannot open" of a session, and a check made on switching.
#pragma once

#include <string>

#include "scripture/translation.h"

namespace lectoran {

// The path of translation `t`'s book folder under its texts_folder(), e.g.
// ".//drv.dir".
std::string book_folder_path(Translation t);

// True when nothing of that name exists.
bool book_folder_missing(Translation t);

// The text to add to a "cannot open" message about a book file of edition
// `t`: " (no web.dir here or in /usr/local/share/lectoran; scripts/setup
// installs the texts there, or set LECTORAN_TEXTS to the folder that holds
// them)" the first time in a session (`given` is then set) that it is asked
// for while LECTORAN_TEXTS is unset or empty and neither folder holds it, ""
// otherwise.
std::string texts_hint(Translation t, bool& given);

// 0 when edition `t`'s book folder is a folder, else the errno of looking at
// it (ENOTDIR for a file of that name); checked on a switch of translation.
int book_folder_error(Translation t);

}  // namespace lectoran
