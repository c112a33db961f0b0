// Controls shown as less shows them: C0 and DEL in caret notation, a C1
// byte that is part of no UTF-8 character as "<9B>", the character U+009B
// as "<U+009B>"; every UTF-8 character else, and every other byte, as it is.
#include "scripture/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran {
namespace {

using namespace std::string_literals;

TEST(VisibleControls, EachControlInTheFormLessShows) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text, \t tab\n", "plain text, \t tab\n"},
        {"\x1b[31m\x07\x7f\x00"s, "^[[31m^G^?^@"},
        {"\x9b", "<9B>"},
        {"\x80\x9f", "<80><9F>"},
        {"a\x9d"
         "0;x\x9c",
         "a<9D>0;x<9C>"},
        {"\xc2\x9b\xc2\x80\xc2\x9f", "<U+009B><U+0080><U+009F>"},
        // Characters whose bytes hold 0x80 to 0x9F are text.
        {"\xe2\x80\x9c\xe2\x80\x9d \xc2\xa0 \xc3\xa9 \xf0\x9f\x98\x80",
         "\xe2\x80\x9c\xe2\x80\x9d \xc2\xa0 \xc3\xa9 \xf0\x9f\x98\x80"},
        // A character cut short, an overlong form, a surrogate, a code past
        // U+10FFFF: their lead bytes pass, the C1 bytes after them are shown.
        {"\xe2\x80", "\xe2<80>"},
        {"\xc2", "\xc2"},
        {"\xc0\x80", "\xc0<80>"},
        {"\xed\xa0\x80", "\xed\xa0<80>"},
        {"\xf4\x90\x80\x80", "\xf4<90><80><80>"},
        {"\xa0\xff\xfe", "\xa0\xff\xfe"},
        {"\xc2\x1b", "\xc2^["},
    };
    for (const Case& c : cases) {
        std::string out;
        append_text(out, c.text, true);
        EXPECT_EQ(out, c.shown) << c.text;
        out.clear();
        append_text(out, c.text, false);
        EXPECT_EQ(out, c.text);
    }
}

}  // namespace
}  // namespace lectoran
