// The check that a verse entry is text: valid UTF-8 without control characters.
#include "import/text_check.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran::import {
namespace {

TEST(TextCheck, TextPasses) {
    for (std::string text : {std::string(""), std::string("In the beginning"),
                             std::string("tab\there, line\nand return\r\n"),
                             std::string("Isra\xC3\xABl \xE2\x80\xB9 \xF0\x9D\x94\xB8 \xC2\xA0"),
                             std::string("\xEF\xBF\xBD \xF4\x8F\xBF\xBF")}) {
        size_t at = 99;
        EXPECT_EQ(text_fault(text, at), nullptr) << text;
    }
}

TEST(TextCheck, FaultsAndWhere) {
    const std::string utf8 = "not valid UTF-8";
    const std::string control = "a control character";
    struct Case {
        std::string text;
        std::string fault;
        size_t at;
    } cases[] = {
        {"ab\x01", control, 2},
        {"\x1B]2;title\x07", control, 0},
        {"x\x7F", control, 1},
        {"\xC2\x80 C1", control, 0},  // U+0080
        {"ok \xC2\x9F", control, 3},  // U+009F
        {"a\x80", utf8, 1},           // a continuation byte alone
        {"\xC0\xAF", utf8, 0},        // overlong '/'
        {"\xC1\xBF", utf8, 0},
        {"\xE0\x80\xAF", utf8, 0},      // overlong in three bytes
        {"\xF0\x80\x80\xAF", utf8, 0},  // and in four
        {"\xED\xA0\x80", utf8, 0},      // a surrogate
        {"\xF4\x90\x80\x80", utf8, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", utf8, 0},
        {"\xFF", utf8, 0},
        {"ab\xE2\x80", utf8, 2},  // cut short
        {"\xC3(", utf8, 0},       // a lead byte without its continuation
        {std::string("a\0b", 3), control, 1},
    };
    for (const Case& c : cases) {
        size_t at = 99;
        const char* fault = text_fault(c.text, at);
        ASSERT_NE(fault, nullptr) << c.text;
        EXPECT_EQ(fault, c.fault) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
    }
}

}  // namespace
}  // namespace lectoran::import
