// The one reader of OSIS tags and their attributes that the conversion and
// the book titles share.
#include "import/osis_tag.h"

#include <gtest/gtest.h>

namespace lectoran::import {
namespace {

TEST(OsisTag, NameAndKind) {
    struct Case {
        const char* body;
        const char* name;
        bool end;
        bool empty;
    } cases[] = {
        {"note type=\"x\"", "note", false, false},      {"/note", "note", true, false},
        {"div sID=\"1\"/", "div", false, true},         {"RF", "RF", false, false},
        {"osis:w lemma=\"a\"", "osis:w", false, false}, {"", "", false, false},
    };
    for (const Case& c : cases) {
        Tag tag = parse_tag(c.body);
        EXPECT_EQ(tag.name, c.name) << c.body;
        EXPECT_EQ(tag.end, c.end) << c.body;
        EXPECT_EQ(tag.empty, c.empty) << c.body;
    }
}

TEST(OsisTag, AttributeValues) {
    struct Case {
        const char* body;
        const char* name;
        const char* value;
    } cases[] = {
        {"note type=\"crossReference\"", "type", "crossReference"},
        {"note type='crossReference'", "type", "crossReference"},
        {"note type = \"a\"", "type", "a"},
        {"note\ttype=\"a\"\nn=\"b\"", "n", "b"},
        {"seg subType=\"x-1\" type=\"x-variant\"", "type", "x-variant"},
        {"seg subType=\"x-1\"", "type", ""},              // no match inside a longer name
        {"note n=\"type='x'\" type=\"y\"", "type", "y"},  // nor inside another value
        {"note n=\"a b\" type=\"x\"/", "type", "x"},
        {"div sID=\"1\"/", "sID", "1"},
        {"type=\"x\"", "type", ""},                // the element's name is no attribute
        {"note type=\"open", "type", "open"},      // an unclosed value runs to the end
        {"note checked type=\"x\"", "type", "x"},  // an attribute without a value
        {"note type=x n=\"y\"", "n", "y"},
        {"/note type=\"x\"", "type", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attribute(c.body, c.name), c.value) << c.body << " / " << c.name;
}

}  // namespace
}  // namespace lectoran::import
