/*
 * Cuts one tag's text into a name, kind flags and attribute values, scanning left to right.
 * parse_tag and attribute each start afresh from the body and share only the name-character test.
 * Both return views into the caller's text, which must outlive them.
 */
#include "import/osis_tag.h"

namespace lectoran::import {
namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '-' || c == '_' || c == '.';
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

Tag parse_tag(std::string_view body) {
    Tag tag;
    tag.body = body;
    size_t i = 0;
    if (i < body.size() && body[i] == '/') {
        tag.end = true;
        ++i;
    }
    size_t start = i;
    while (i < body.size() && is_name_char(body[i]))
        ++i;
    tag.name = body.substr(start, i - start);
    // The name scan stops at a slash, so "br/" gives the name "br"; a lone "/" sets both end and
    // empty.
    tag.empty = !body.empty() && body.back() == '/';
    return tag;
}

std::string_view attribute(std::string_view body, std::string_view name) {
    size_t i = 0;
    if (i < body.size() && body[i] == '/') ++i;
    while (i < body.size() && is_name_char(body[i]))
        ++i;  // the element's own name
    while (i < body.size()) {
        if (!is_name_char(body[i])) {
            ++i;  // blanks, a stray character, the '/' of an empty tag
            continue;
        }
        size_t start = i;
        while (i < body.size() && is_name_char(body[i]))
            ++i;
        std::string_view key = body.substr(start, i - start);
        while (i < body.size() && is_blank(body[i]))
            ++i;
        if (i >= body.size() || body[i] != '=') continue;  // an attribute without a value
        ++i;
        while (i < body.size() && is_blank(body[i]))
            ++i;
        // An unquoted value is read next as a name: in n=5 type="x", 5 counts as an attribute
        // without a value, then type is found.
        if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) continue;
        char quote = body[i++];
        size_t value_end = body.find(quote, i);
        if (value_end == std::string_view::npos) value_end = body.size();
        if (key == name) return body.substr(i, value_end - i);
        // After an unclosed value this is size + 1, which still ends the loop.
        i = value_end + 1;
    }
    return {};
}

}  // namespace lectoran::import
