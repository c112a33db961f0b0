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

// The first `c` at or after p, or `end` when there is none.
inline const char* find(const char* p, const char* end, char c) {
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

inline char* put(char* out, const char* text, size_t n) {
    std::memcpy(out, text, n);
    return out + n;
}

// One unit that begins with '<' or a carriage return at p: a tag, with the
// effect of the five recognised ones, or a carriage return with whatever
// follows it. Returns the position after the unit.
inline const char* special_unit(const char* p, const char* end, char*& out) {
    if (*p == '<') {
        switch (tag_index(p, static_cast<size_t>(end - p))) {
            case 0:
                verse_cursor.chapter = 0;
                verse_cursor.verse = 0;
                break;
            case 1:
                verse_cursor.verse = 0;
                ++verse_cursor.chapter;
                break;
            case 2:
                ++verse_cursor.verse;
                out = put(out, verse_mark, sizeof verse_mark - 1);
                break;
            case 3:
                out = put(out, note_open, sizeof note_open - 1);
                break;
            case 4:
                out = put(out, note_close, sizeof note_close - 1);
                break;
            default:
                break;
        }
        return past_tag(p + 1, end);
    }
    // A carriage return is dropped; the character after it is not tested for
    // the five tags, so a tag there is dropped without its effect, and a
    // second carriage return is copied.
    ++p;
    if (p == end) return p;
    if (*p == '<') return past_tag(p + 1, end);
    *out++ = *p;
    return p + 1;
}

}  // namespace

int tag_index(const char* text, size_t length) {
    if (length < 3 || text[0] != '<') return -1;
    if (text[1] == 'S') {
        switch (text[2]) {
            case 'B':
                return 0;
            case 'C':
                return 1;
            case 'V':
                return 2;
            default:
                return -1;
        }
    }
    if (text[1] == 'R') {
        if (text[2] == 'F') return 3;
        if (text[2] == 'f') return 4;
    }
    return -1;
}

// The piece is taken run by run: a run of plain characters (neither '<' nor a
// carriage return) is copied whole, one unit per character, and only a blank
// whose unit reaches the column can break it; the '<' or carriage return that
// ends the run starts a unit of its own.
std::string_view format_line(std::string_view piece) {
    if (wrap_column <= 0) wrap_column = 999999;
    const long column = wrap_column;

    const char* p = piece.data();
    const char* const end = p + piece.size();
    char* const start = reserve_display(piece.size());
    char* out = start;
    long units = 0;  // units used since the piece began or the last break
    // The next '<' and carriage return; each is looked for again once passed.
    const char* next_open = find(p, end, '<');
    const char* next_cr = find(p, end, '\r');
    // Set when a break stopped right before a '<' or carriage return: that
    // character then belongs to the broken blank's unit and is not counted.
    bool after_break = false;

    while (p < end) {
        if (next_open < p) next_open = find(p, end, '<');
        if (next_cr < p) next_cr = find(p, end, '\r');
        const char* const run_end = next_open < next_cr ? next_open : next_cr;
        while (p < run_end) {
            after_break = false;
            // The character at p + k is unit units + k + 1; blanks before
            // p + to_column cannot break.
            const long to_column = column - units - 1;
            if (to_column < run_end - p) {
                const char* from = to_column > 0 ? p + to_column : p;
                const char* blank = find(from, run_end, ' ');
                if (blank != run_end) {
                    out = put(out, p, static_cast<size_t>(blank - p));
                    out = put(out, "\n\t", 2);
                    p = blank + 1;
                    units = 0;
                    after_break = true;
                    // The character after the blank is handled in the same unit.
                    if (p < run_end) {
                        *out++ = *p++;
                        after_break = false;
                    }
                    continue;
                }
            }
            out = put(out, p, static_cast<size_t>(run_end - p));
            units += run_end - p;
            p = run_end;
        }
        if (p == end) break;
        if (!after_break) ++units;
        after_break = false;
        p = special_unit(p, end, out);
    }
    *out = '\0';
    return std::string_view(start, static_cast<size_t>(out - start));
}

}  // namespace lectoran
