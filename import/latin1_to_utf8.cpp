/*
 * Widens Latin-1 text to UTF-8, byte by byte.
 */
#include "import/latin1_to_utf8.h"

namespace lectoran::import {

void latin1_to_utf8(std::string_view latin1, std::string& out) {
    out.clear();
    out.reserve(latin1.size() * 2);
    for (char c : latin1) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // The top two bits go into the lead byte: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
}

}  // namespace lectoran::import
