// The title of a book, taken from the introduction entry (chapter 0, verse 0)
// of a SWORD module.
#pragma once

#include <string>
#include <string_view>

namespace lectoran::import {

// Sets `title` to the main titles that follow the start of book `osis` in
// `intro` (OSIS), joined by blanks and converted like verse text; failing
// those, to the book's "x-usfm-toc1" name; failing that, to "". Front matter
// before the book's own division (a preface) and the book's introduction are
// not searched.
void book_title(std::string_view intro, std::string_view osis, std::string& title);

}  // namespace lectoran::import
