// The parts of one OSIS (or GBF) tag: its name, whether it ends or closes
// itself, and the values of its attributes. Pure: no libsword, no I/O.
#pragma once

#include <string_view>

namespace lectoran::import {

struct Tag {
    std::string_view name;
    std::string_view body;  // everything between '<' and '>'
    bool end = false;       // "</name>"
    bool empty = false;     // self-closing: "<name .../>"
};

// Splits the text between '<' and '>' into its name and kind.
Tag parse_tag(std::string_view body);

// The value of attribute `name` in a tag body (the text between '<' and '>'),
// or an empty view when the tag has no such attribute. Attributes are read in
// order after the element name: a name, optional blanks, '=', optional
// blanks and a value in double or single quotes (an unclosed value runs to
// the end of the body). Text inside another attribute's value never matches.
std::string_view attribute(std::string_view body, std::string_view name);

}  // namespace lectoran::import
