#include "scripture/line_formatter.h"

#include <cstring>
#include <memory>

namespace lectoran {

VerseCursor verse_cursor;
int wrap_column = 9999;

namespace {

constexpr char verse_mark[] = "| ";
constexpr char note_open[] = " { Note: ";
constexpr char note_close[] = " } ";

// The display text of the last piece. A piece can grow to three times its
// length at most (an unclosed "<RF" becomes " { Note: "), so one reservation
// per piece makes the loop below free of allocations.
std::unique_ptr<char[]> display;
size_t display_capacity = 0;

char* reserve_display(size_t piece_length) {
    size_t need = 3 * piece_length + 1;
    if (need > display_capacity) {
        size_t grown = display_capacity * 2;
        display_capacity = grown > need ? grown : need;
        display.reset(new char[display_capacity]);
    }
    return display.get();
}

// Position just past the next '>' at or after p, or `end` when there is none.
inline const char* past_tag(const char* p, const char* end) {
    const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
    return close ? static_cast<const char*>(close) + 1 : end;
}

inline char* put(char* out, const char* text, size_t n) {
    std::memcpy(out, text, n);
    return out + n;
}

}  // namespace

int tag_index(const char* text, size_t length) {
    if (length < 3 || text[0] != '<') return -1;
    if (text[1] == 'S') {
        switch (text[2]) {
            case 'B': return 0;
            case 'C': return 1;
            case 'V': return 2;
            default: return -1;
        }
    }
    if (text[1] == 'R') {
        if (text[2] == 'F') return 3;
        if (text[2] == 'f') return 4;
    }
    return -1;
}

std::string_view format_line(std::string_view piece) {
    if (wrap_column <= 0) wrap_column = 999999;
    const long column = wrap_column;

    const char* p = piece.data();
    const char* const end = p + piece.size();
    char* const start = reserve_display(piece.size());
    char* out = start;
    long units = 0;

    while (p < end) {
        ++units;
        // A blank at or past the column becomes a newline and a tab; the
        // character after it is handled in this same unit.
        if (units >= column && *p == ' ') {
            out = put(out, "\n\t", 2);
            ++p;
            units = 0;
            if (p == end) break;
        }
        switch (tag_index(p, static_cast<size_t>(end - p))) {
            case 0:
                verse_cursor.chapter = 0;
                verse_cursor.verse = 0;
                p = past_tag(p, end);
                continue;
            case 1:
                verse_cursor.verse = 0;
                ++verse_cursor.chapter;
                p = past_tag(p, end);
                continue;
            case 2:
                ++verse_cursor.verse;
                out = put(out, verse_mark, sizeof verse_mark - 1);
                p = past_tag(p, end);
                continue;
            case 3:
                out = put(out, note_open, sizeof note_open - 1);
                p = past_tag(p, end);
                continue;
            case 4:
                out = put(out, note_close, sizeof note_close - 1);
                p = past_tag(p, end);
                continue;
            default:
                break;
        }
        // A carriage return is dropped; the character after it is not tested
        // for the five tags, so a tag there is dropped without its effect.
        if (*p == '\r') {
            ++p;
            if (p == end) break;
        }
        if (*p == '<') {
            p = past_tag(p + 1, end);
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
    return std::string_view(start, static_cast<size_t>(out - start));
}

}  // namespace lectoran
