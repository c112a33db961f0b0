/*
 * Turns the printouts of two programs into the same kind of map, so that verse texts can be
 * compared as plain strings. The reader's output is taken line by line, and a line without chapter
 * and verse is skipped. diatheke's output is searched for headers instead, and each text is cut
 * out between one header and the next. Both paths end in fold_blanks, so spacing and line breaks
 * do not count.
 */
#include "texts_support.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <vector>

namespace lectoran::testing {

std::string fold_blanks(const std::string& text) {
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pending = true;
            continue;
        }
        // A blank is written only when another character follows it, so blanks at the end are
        // dropped.
        if (pending && !out.empty()) out.push_back(' ');
        pending = false;
        out.push_back(c);
    }
    return out;
}

namespace {

// The blanks at the outer ends go with the note: "a { Note: x } b" becomes "ab". A note without
// its closing mark ends the loop and stays in the text.
std::string remove_notes(std::string text) {
    const std::string open = " { Note: ";
    const std::string close = " } ";
    size_t pos;
    while ((pos = text.find(open)) != std::string::npos) {
        size_t end = text.find(close, pos + open.size());
        if (end == std::string::npos) break;
        text.erase(pos, end + close.size() - pos);
    }
    return text;
}

// Reads "C:V: " at `at`; returns where the text after it starts, or 0.
size_t header_numbers(const std::string& out, size_t at, int& chapter, int& verse) {
    auto number = [&](size_t& i, int& value) {
        size_t start = i;
        value = 0;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9')
            value = value * 10 + (out[i++] - '0');
        return i > start;
    };
    size_t i = at;
    if (!number(i, chapter) || i >= out.size() || out[i] != ':') return 0;
    ++i;
    if (!number(i, verse) || out.compare(i, 2, ": ") != 0) return 0;
    // 0 can stand for failure because a match takes up at least five characters: for "3:16: For"
    // with `at` 0 the result is 6.
    return i + 2;
}

}  // namespace

VerseTexts parse_reader_book(const std::string& out) {
    VerseTexts verses;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        int chapter = 0;
        int verse = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%d:%d%n", &chapter, &verse, &consumed) != 2) continue;
        if (verse < 1) continue;
        size_t colon = line.find(':');
        // The text starts six columns after the colon, or right after a longer number. For "3:16"
        // and four blanks, the colon is at 1 and `consumed` is 4, so `digits` is 2 and the text
        // starts at 8.
        size_t digits = static_cast<size_t>(consumed) - colon - 1;
        size_t text_start = colon + 1 + (digits < 6 ? 6 : digits);
        std::string text = text_start <= line.size() ? line.substr(text_start) : "";
        VerseKey key{chapter, verse};
        auto it = verses.find(key);
        if (it == verses.end()) {
            if (text.compare(0, 2, "| ") == 0) text.erase(0, 2);
            verses[key] = text;
        } else {
            it->second += " " + text;
        }
    }
    // Notes are removed after the lines are joined, so one that runs over a line end is found
    // whole, and before folding, which would strip the blank that closes a note at the very end.
    for (auto& [key, text] : verses)
        text = fold_blanks(remove_notes(text));
    return verses;
}

VerseTexts parse_diatheke_book(const std::string& out, int chapter_offset) {
    VerseTexts verses;
    // The book's name as diatheke prints it, from the first verse header.
    static const std::regex first_header(R"((?:^|\n) *([^\n]*?) (\d+):(\d+): )");
    std::smatch m;
    if (!std::regex_search(out, m, first_header)) return verses;
    std::string name = m[1].str() + " ";

    struct Header {
        size_t start;  // where the header's line begins (after the newline)
        size_t text;   // where the verse text begins
        int chapter;
        int verse;
    };
    std::vector<Header> headers;
    size_t pos = 0;
    while ((pos = out.find(name, pos)) != std::string::npos) {
        size_t line = pos;
        while (line > 0 && out[line - 1] == ' ')
            --line;
        bool at_line_start = line == 0 || out[line - 1] == '\n';
        size_t after = pos + name.size();
        int chapter = 0;
        int verse = 0;
        size_t text = header_numbers(out, after, chapter, verse);
        // The book's name can also occur within a verse; it counts as a header only at the start
        // of a line, blanks aside, with numbers after it.
        if (at_line_start && text != 0) {
            headers.push_back(Header{line, text, chapter, verse});
            pos = text;
        } else {
            pos = after;
        }
    }
    // diatheke ends with "(MODULE)" on a line of its own.
    size_t tail = out.rfind("\n(");
    if (tail == std::string::npos) tail = out.size();
    for (size_t i = 0; i < headers.size(); ++i) {
        size_t end = i + 1 < headers.size() ? headers[i + 1].start : tail;
        std::string text = out.substr(headers[i].text, end - headers[i].text);
        // "text\nheading\n" + blanks before the next header: drop the heading.
        if (i + 1 < headers.size() && end > headers[i].text && headers[i + 1].start > 0 &&
            out.compare(headers[i + 1].start, 1, " ") == 0) {
            size_t cut = text.find_last_not_of(' ');
            if (cut != std::string::npos && text[cut] == '\n') {
                // In "text\nheading\n" `cut` is 12 and the newline before the heading is at 4, so
                // "text" is left.
                size_t heading = text.rfind('\n', cut == 0 ? 0 : cut - 1);
                text.erase(heading == std::string::npos ? 0 : heading);
            }
        }
        verses[VerseKey{headers[i].chapter - chapter_offset, headers[i].verse}] = fold_blanks(text);
    }
    return verses;
}

}  // namespace lectoran::testing
