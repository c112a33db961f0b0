/*
 * Turns books into numbered lines and puts them into a file that takes its final place only on
 * close. Each book is first built whole in memory, its long lines split, and then handed over in
 * one write. A failed step passes back the system's error text.
 */
#include "import/gbf_writer.h"

#include <cstring>

namespace lectoran::import {

bool GbfFile::open(const std::string& name, std::string& why) {
    if (!atomic_open(out, name)) {
        why = std::strerror(out.error);
        return false;
    }
    std::setvbuf(out.file, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool GbfFile::close(std::string& why) {
    if (atomic_commit(out)) return true;
    why = std::strerror(out.error);
    return false;
}

void append_line(std::string& out, std::string_view line) {
    while (line.size() > max_line) {
        // A blank right at index max_line still serves, as the piece before it has exactly
        // max_line characters.
        size_t cut = line.rfind(' ', max_line);
        if (cut == std::string_view::npos || cut == 0) {
            // No blank: cut before a tag or a UTF-8 sequence that would straddle.
            cut = max_line;
            size_t open = line.rfind('<', cut);
            // A '>' at or past the cut, or none at all, means the tag spans the cut, so the piece
            // ends before its '<'.
            if (open != std::string_view::npos && open > 0 && line.find('>', open) >= cut)
                cut = open;
            // Bytes of the form 10xxxxxx continue a character, so the cut moves back towards its
            // first byte.
            while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            out.append(line.substr(0, cut));
            out.push_back('\n');
            line.remove_prefix(cut);
        } else {
            out.append(line.substr(0, cut));
            out.push_back('\n');
            line.remove_prefix(cut + 1);
        }
    }
    out.append(line);
    out.push_back('\n');
}

bool write_book(GbfFile& out, int position, const BookText& book, Totals* totals,
                std::string& why) {
    std::string text;
    std::string line;
    auto tagged = [&](const char* tag, int number, const std::string& rest) {
        line.clear();
        line.push_back('<');
        line.append(tag);
        line.append(std::to_string(number));
        line.push_back('>');
        line.append(rest);
        append_line(text, line);
    };
    tagged("SB", position, book.title);
    int chapter_number = 0;
    for (const ChapterText& chapter : book.chapters) {
        tagged("SC", ++chapter_number, chapter.title);
        // Numbers follow position, so an empty verse still gets its line and later verses keep
        // their numbers.
        int verse_number = 0;
        for (const std::string& verse : chapter.verses)
            tagged("SV", ++verse_number, verse);
    }
    if (!atomic_write(out.out, text.data(), text.size())) {
        why = std::strerror(out.out.error);
        return false;
    }
    if (totals != nullptr) {
        totals->books += 1;
        totals->chapters += static_cast<int>(book.chapters.size());
        totals->verses += book.verses;
        totals->notes += book.notes;
    }
    return true;
}

}  // namespace lectoran::import
