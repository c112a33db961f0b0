#include "import/book_title.h"

#include "import/osis_to_gbf.h"

namespace lectoran::import {
namespace {

// The value of attribute `name` in the tag body, or an empty view.
std::string_view attribute_of(std::string_view tag, std::string_view name) {
    std::string key = " ";
    key.append(name);
    key.append("=\"");
    size_t pos = tag.find(key);
    if (pos == std::string_view::npos) return {};
    size_t start = pos + key.size();
    size_t end = tag.find('"', start);
    if (end == std::string_view::npos) return {};
    return tag.substr(start, end - start);
}

// Where the book's own division starts in `intro`: after the <div> whose
// osisID is `osis`, or 0 when there is none.
size_t book_start(std::string_view intro, std::string_view osis) {
    std::string key = "osisID=\"";
    key.append(osis);
    key.push_back('"');
    size_t pos = 0;
    while ((pos = intro.find(key, pos)) != std::string_view::npos) {
        size_t open = intro.rfind('<', pos);
        size_t close = intro.find('>', pos);
        if (open != std::string_view::npos && close != std::string_view::npos &&
            intro.compare(open, 4, "<div") == 0)
            return close + 1;
        pos += key.size();
    }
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
        if (tag.compare(0, 5, "title") == 0 && (tag.size() == 5 || tag[5] == ' ')) {
            size_t end = intro.find("</title>", i);
            if (end == std::string_view::npos) break;
            std::string_view type = attribute_of(tag, "type");
            if (type.empty() || type == "main") {
                osis_to_gbf(intro.substr(i, end - i), options, part);
                if (!part.text.empty()) {
                    if (!title.empty()) title.push_back(' ');
                    title.append(part.text);
                }
            }
            i = end + 8;
            continue;
        }
        std::string_view type = attribute_of(tag, "type");
        if (type == "introduction" || type == "x-introduction") break;
        if (type == "x-usfm-toc1" && toc1.empty()) toc1 = attribute_of(tag, "n");
    }
    if (title.empty() && !toc1.empty()) {
        osis_to_gbf(toc1, options, part);
        title = part.text;
    }
}

}  // namespace lectoran::import
