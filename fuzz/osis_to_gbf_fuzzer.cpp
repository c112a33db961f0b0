// Fuzz target: the importer's conversion of a verse's SWORD/OSIS mark-up to
// the reader's GBF subset, and its search for a book's title.
//
// Input: a byte of settings (which variant reading to keep; whether to look
// for a title instead), then the mark-up. The verse text may hold no '<' but
// those of complete "<RF>note<Rf>" pairs, as many as the note count says, with
// no control characters, no blank at either end and never two blanks in a
// row, in the text, the title and every note; text that was valid UTF-8 stays
// valid UTF-8; and converting into a reused result gives the same result as
// converting into a fresh one.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "import/book_title.h"
#include "import/osis_to_gbf.h"

using namespace lectoran::import;
using lectoran::fuzzing::check_equal;
using lectoran::fuzzing::fail;

namespace {

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n + 1 > s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Folded text: no control characters, no blank at either end, no two blanks.
void check_folded(std::string_view s, const char* what) {
    if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) fail(what);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < ' ' || c == 0x7F) fail(what);
        if (c == ' ' && i + 1 < s.size() && s[i + 1] == ' ') fail(what);
    }
}

void check_verse(const ConvertedVerse& v) {
    std::string_view text = v.text;
    int notes = 0;
    std::string shape;  // the text with each note standing as one letter N
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            shape.append(text.substr(i));
            break;
        }
        shape.append(text.substr(i, open - i));
        shape.push_back('N');
        if (text.compare(open, 4, "<RF>") != 0) fail("a '<' in the verse text that is no note");
        size_t close = text.find("<Rf>", open + 4);
        if (close == std::string_view::npos) fail("a note without its end");
        std::string_view note = text.substr(open + 4, close - open - 4);
        if (note.empty()) fail("an empty note");
        if (note.find('<') != std::string_view::npos) fail("a '<' inside a note");
        check_folded(note, "note text not folded");
        ++notes;
        i = close + 4;
    }
    if (notes != v.notes) fail("note count differs from the notes in the text");
    check_folded(shape, "verse text not folded");
    if (v.title.find('<') != std::string::npos) fail("a '<' in the title");
    check_folded(v.title, "title not folded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t settings = data[0];
    std::string_view osis(reinterpret_cast<const char*>(data + 1), size - 1);
    ConvertOptions options;
    options.variant = settings % 3;

    if (settings & 0x80) {
        static const char* const books[] = {"Gen", "Ps", "Matt", "Rev"};
        std::string title, again;
        book_title(osis, books[(settings >> 2) & 3], title);
        book_title(osis, books[(settings >> 2) & 3], again);
        check_equal(again, title, "book title not the same twice");
        check_folded(title, "book title not folded");
        if (valid_utf8(osis) && !valid_utf8(title)) fail("book title is no longer UTF-8");
        return 0;
    }

    static ConvertedVerse reused;  // keeps the buffers of every earlier input
    ConvertedVerse fresh;
    osis_to_gbf(osis, options, fresh);
    osis_to_gbf(osis, options, reused);
    check_equal(reused.text, fresh.text, "verse text differs in a reused result");
    check_equal(reused.title, fresh.title, "title differs in a reused result");
    if (reused.notes != fresh.notes) fail("note count differs in a reused result");
    check_verse(fresh);
    if (valid_utf8(osis) && (!valid_utf8(fresh.text) || !valid_utf8(fresh.title)))
        fail("valid UTF-8 mark-up gave text that is not");
    return 0;
}
