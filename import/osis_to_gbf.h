// Conversion of one SWORD verse entry (OSIS mark-up, with a few GBF tokens
// understood as well) into the reader's GBF subset. Pure: no libsword, no I/O.
#pragma once

#include <string>
#include <string_view>

namespace lectoran::import {

struct ConvertOptions {
    // Which reading of a verse that carries OSIS variants (<seg type="x-variant"
    // subType="x-1"> / "x-2">) to keep: 1 or 2; 0 keeps the text of every reading.
    // When an entry marks segments of only one reading, the text outside them is
    // taken to be the other reading.
    int variant = 1;
};

struct ConvertedVerse {
    std::string text;   // verse text: notes as "<RF>...<Rf>", blanks folded, no '<' otherwise
    std::string title;  // canonical titles (a psalm title) met in the entry, folded
    int notes = 0;      // notes written into `text`
};

// Converts `osis` (UTF-8) into `out`, replacing its earlier contents; `out`'s
// buffers are reused, so converting many verses into one object allocates
// little. Footnotes become "<RF>note<Rf>" (their "1:1 " reference labels
// dropped); cross-reference notes, non-canonical titles (section headings),
// Strong's numbers, morphology, red-letter and every other mark-up are dropped
// with their attributes (the letters of a <divineName> become capitals, as
// printed: LORD), and so is a division that follows the end of the
// book's (a glossary after the last verse); a canonical title within the
// verse (a subscription) stays verse text, one in the pre-verse part (a psalm
// title) becomes `title`, and everything else of the pre-verse part is dropped; line, paragraph and
// division breaks become blanks. Runs of white space become one blank, with none at either end of
// the text, the title or a note. Entities are decoded; a '<' in the text becomes U+2039 so that the
// reader never mistakes text for a tag; control characters become blanks.
void osis_to_gbf(std::string_view osis, const ConvertOptions& options, ConvertedVerse& out);

}  // namespace lectoran::import
