/*
 * Finds a book's title by one forward scan over the markup of its introduction entry. The scan
 * starts behind the book's own division, collects the main titles it meets and remembers a
 * fallback name on the way. It stops at the first plain text or introduction marker, and the
 * fallback counts only when no title came out.
 */
#include "import/book_title.h"

#include "import/osis_tag.h"
#include "import/osis_to_gbf.h"

namespace lectoran::import {
namespace {

// Where the book's own division starts in `intro`: after the <div> whose
// osisID is `osis`, or 0 when there is none.
size_t book_start(std::string_view intro, std::string_view osis) {
    size_t open = 0;
    while ((open = intro.find('<', open)) != std::string_view::npos) {
        size_t close = intro.find('>', open + 1);
        if (close == std::string_view::npos) return 0;
        std::string_view body = intro.substr(open + 1, close - open - 1);
        Tag tag = parse_tag(body);
        if (!tag.end && tag.name == "div" && attribute(body, "osisID") == osis) return close + 1;
        open = close + 1;
    }
    // Without such a division the caller scans from the entry's first character.
    return 0;
}

}  // namespace

void book_title(std::string_view intro, std::string_view osis, std::string& title) {
    title.clear();
    std::string toc1;
    ConvertedVerse part;
    ConvertOptions options;
    options.variant = 0;
    size_t i = book_start(intro, osis);
    while (i < intro.size()) {
        char c = intro[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '<') break;  // text of the introduction: the titles are over
        size_t close = intro.find('>', i);
        if (close == std::string_view::npos) break;
        std::string_view tag = intro.substr(i + 1, close - i - 1);
        i = close + 1;
        Tag parsed = parse_tag(tag);
        if (parsed.name == "title" && !parsed.end && !parsed.empty) {
            size_t end = intro.find("</title>", i);
            if (end == std::string_view::npos) break;
            std::string_view type = attribute(tag, "type");
            // A title of another type is skipped whole, since its text would otherwise end the
            // scan as plain text.
            if (type.empty() || type == "main") {
                osis_to_gbf(intro.substr(i, end - i), options, part);
                if (!part.text.empty()) {
                    if (!title.empty()) title.push_back(' ');
                    title.append(part.text);
                }
            }
            // Steps over the 8 characters of the closing tag.
            i = end + 8;
            continue;
        }
        std::string_view type = attribute(tag, "type");
        if (type == "introduction" || type == "x-introduction") break;
        // The first name that isn't empty is kept; the scan goes on because a main title may still
        // follow and wins.
        if (type == "x-usfm-toc1" && toc1.empty()) toc1 = attribute(tag, "n");
    }
    if (title.empty() && !toc1.empty()) {
        osis_to_gbf(toc1, options, part);
        title = part.text;
    }
}

}  // namespace lectoran::import
