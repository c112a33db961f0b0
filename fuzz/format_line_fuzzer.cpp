// Fuzz target: format_line on arbitrary bytes with an arbitrary wrap column.
//
// Input: one byte choosing the column (0, 1, negative, INT_MAX, any int, or
// a small column), the int's bytes where the choice needs them, then the
// piece. Every piece is checked against a plain model of the formatter's
// rules, written out step by step: the display text, the chapter and verse
// counters and the normalised column must all agree. Independently of the
// model, the display text may hold no character beyond those of the piece and
// of the insertions the tags and breaks account for, and it stays within the
// bound the display buffer is sized for.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scripture/line_formatter.h"
#include "scripture/reading_state.h"

using namespace lectoran;
using lectoran::fuzzing::check_equal;
using lectoran::fuzzing::fail;

namespace {

struct ModelResult {
    std::string display;
    int chapter = 0, verse = 0;
    long breaks = 0, verse_marks = 0, note_opens = 0, note_closes = 0;
};

// The five tags, matched by their first three characters, case-sensitive.
int model_tag(std::string_view s, size_t i) {
    if (i + 3 > s.size() || s[i] != '<') return -1;
    std::string_view t = s.substr(i, 3);
    if (t == "<SB") return 0;
    if (t == "<SC") return 1;
    if (t == "<SV") return 2;
    if (t == "<RF") return 3;
    if (t == "<Rf") return 4;
    return -1;
}

// Position just past the next '>' at or after i, or the end of the piece.
size_t model_past_close(std::string_view s, size_t i) {
    size_t close = s.find('>', i);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// One iteration per unit, exactly as the rules read.
ModelResult model_format(std::string_view s, long column, int chapter, int verse) {
    ModelResult r;
    r.chapter = chapter;
    r.verse = verse;
    long units = 0;
    size_t i = 0;
    while (i < s.size()) {
        ++units;
        if (units >= column && s[i] == ' ') {
            r.display += "\n\t";
            ++r.breaks;
            ++i;
            units = 0;
            if (i == s.size()) break;
        }
        int tag = model_tag(s, i);
        if (tag >= 0) {
            switch (tag) {
                case 0:
                    r.chapter = 0;
                    r.verse = 0;
                    break;
                case 1:
                    r.verse = 0;
                    ++r.chapter;
                    break;
                case 2:
                    ++r.verse;
                    r.display += "| ";
                    ++r.verse_marks;
                    break;
                case 3:
                    r.display += " { Note: ";
                    ++r.note_opens;
                    break;
                case 4:
                    r.display += " } ";
                    ++r.note_closes;
                    break;
            }
            i = model_past_close(s, i);
            continue;
        }
        if (s[i] == '\r') {
            ++i;
            if (i == s.size()) break;
        }
        if (s[i] == '<') {
            i = model_past_close(s, i + 1);
            continue;
        }
        r.display += s[i];
        ++i;
    }
    return r;
}

// Counts of each byte value.
struct Histogram {
    long count[256] = {};
    explicit Histogram(std::string_view text) {
        for (unsigned char c : text)
            ++count[c];
    }
};

void add_insertions(long allowed[256], const char* text, long times) {
    for (const char* p = text; *p; ++p)
        allowed[static_cast<unsigned char>(*p)] += times;
}

// No character the piece did not have, apart from the designed insertions.
void check_characters(std::string_view piece, std::string_view display, const ModelResult& m) {
    Histogram in(piece), out(display);
    long allowed[256];
    for (int c = 0; c < 256; ++c)
        allowed[c] = in.count[c];
    add_insertions(allowed, "| ", m.verse_marks);
    add_insertions(allowed, " { Note: ", m.note_opens);
    add_insertions(allowed, " } ", m.note_closes);
    add_insertions(allowed, "\n\t", m.breaks);
    for (int c = 0; c < 256; ++c) {
        if (out.count[c] > allowed[c]) fail("display text holds a character the piece lacks");
    }
    // A tag outputs at most 9 characters for its 3 or more, a break 2 for 1.
    if (display.size() > 3 * piece.size()) fail("display text longer than three times the piece");
}

int32_t read_int(const uint8_t*& data, size_t& size) {
    uint32_t v = 0;
    for (int k = 0; k < 4 && size > 0; ++k, ++data, --size)
        v = (v << 8) | *data;
    int32_t value;
    std::memcpy(&value, &v, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t mode = *data++;
    --size;
    int column;
    switch (mode % 8) {
        case 0:
            column = 0;
            break;
        case 1:
            column = 1;
            break;
        case 2: {
            int32_t v = read_int(data, size);
            column = v == INT_MIN ? INT_MIN : -(v < 0 ? -v : v) - (v == 0 ? 1 : 0);
            break;
        }
        case 3:
            column = INT_MAX;
            break;
        case 4:
            column = read_int(data, size);
            break;
        default:
            column = size > 0 ? 1 + *data % 100 : 10;
            if (size > 0) ++data, --size;
            break;
    }
    std::string_view piece(reinterpret_cast<const char*>(data), size);

    const long model_column = column <= 0 ? 999999 : column;
    ModelResult want = model_format(piece, model_column, 0, 0);

    ReadingState reading;
    reading.wrap_column = column;
    VerseCursor cursor;
    std::string_view got = format_line(reading.display, piece, settle_wrap_column(reading), cursor);

    check_equal(got, want.display, "display text");
    if (cursor.chapter != want.chapter || cursor.verse != want.verse)
        fail("chapter and verse counters do not move as the tags say");
    if (reading.wrap_column != model_column) fail("the wrap column not normalised as expected");
    if (got.data()[got.size()] != '\0') fail("display text not terminated");
    check_characters(piece, got, want);

    // The counters never depend on the column: the tags are the same units.
    cursor = {};
    format_line(reading.display, piece, no_wrap, cursor);
    if (cursor.chapter != want.chapter || cursor.verse != want.verse)
        fail("counters depend on the wrap column");
    return 0;
}
