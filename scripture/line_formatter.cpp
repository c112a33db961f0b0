#include "scripture/line_formatter.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lectoran {

namespace {

// Room for the display text of a piece. No unit outputs more than three
// times its own length (an unclosed "<RF" becomes " { Note: "), so the text
// never outgrows three times the part of the piece already read; one
// reservation per piece makes the loop below free of allocations. The scan
// below may store up to 16 bytes ahead of the text, always within that bound.
char* reserve_display(DisplayRoom& room, size_t piece_length) {
    size_t need = 3 * piece_length + 1;
    if (need > room.capacity) {
        size_t grown = room.capacity * 2;
        room.capacity = grown > need ? grown : need;
        room.data.reset(new char[room.capacity]);
    }
    return room.data.get();
}

// Which of the five tags begins at p; see tag_index.
inline int tag_at(const char* p, const char* end) {
    if (end - p < 3 || p[0] != '<') return no_tag;
    if (p[1] == 'S') {
        switch (p[2]) {
            case 'B':
                return book_tag;
            case 'C':
                return chapter_tag;
            case 'V':
                return verse_tag;
            default:
                return no_tag;
        }
    }
    if (p[1] == 'R') {
        if (p[2] == 'F') return note_start_tag;
        if (p[2] == 'f') return note_end_tag;
    }
    return no_tag;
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

#if defined(__SSE2__)
// A bit for each of the 16 characters at `at` that is '<' or a carriage return.
inline unsigned stops_in(const char* at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(block, _mm_set1_epi8('<')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')))));
}
#endif

// Copies the plain characters from p up to the first '<' or carriage return
// (or the end) to out, and returns where they stop. With SSE2 it looks at 16
// characters at a time and stores each block whole before it knows how much
// of it is plain; the characters past the stop are overwritten later. The
// last few characters of a piece are looked at through the piece's last 16.
// It never reads outside [begin, end).
inline const char* copy_plain(char*& out, const char* p, const char* begin, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const unsigned stops = stops_in(p);
        if (stops != 0) {
            const unsigned n = static_cast<unsigned>(__builtin_ctz(stops));
            out += n;
            return p + n;
        }
        out += 16;
        p += 16;
    }
    if (p < end && end - begin >= 16) {
        const size_t rest = static_cast<size_t>(end - p);
        const unsigned stops = stops_in(end - 16) >> (16 - rest);
        const size_t n = stops != 0 ? static_cast<size_t>(__builtin_ctz(stops)) : rest;
        std::memcpy(out, p, rest);
        out += n;
        return p + n;
    }
#else
    (void)begin;
#endif
    while (p < end && *p != '<' && *p != '\r')
        *out++ = *p++;
    return p;
}

// What recognised tag `tag` does to the counters.
inline void apply_tag(int tag, VerseCursor& cursor) {
    count_tag(tag, cursor);
}

// What recognised tag `tag` outputs.
inline char* put_tag_text(char* out, int tag) {
    switch (tag) {
        case verse_tag:
            return put(out, verse_mark.data(), verse_mark.size());
        case note_start_tag:
            return put(out, note_open.data(), note_open.size());
        case note_end_tag:
            return put(out, note_close.data(), note_close.size());
        default:
            return out;
    }
}

// One unit that begins with '<' or a carriage return at p: a tag, with the
// effect of the five recognised ones, or a carriage return with whatever
// follows it. Returns the position after the unit. With `Emit` false only the
// counters move and `out` is not touched.
template <bool Emit>
inline const char* special_unit(const char* p, const char* end, char*& out, VerseCursor& cursor) {
    if (*p == '<') {
        const int tag = tag_at(p, end);
        if (tag != no_tag) {
            apply_tag(tag, cursor);
            if constexpr (Emit) out = put_tag_text(out, tag);
        }
        // An unclosed tag runs to the end of the piece.
        return past_tag(p + 1, end);
    }
    // A carriage return is dropped; the character after it is not tested for
    // the five tags, so a tag there is dropped without its effect, and a
    // second carriage return is copied.
    ++p;
    if (p == end) return p;
    if (*p == '<') return past_tag(p + 1, end);
    if constexpr (Emit) *out++ = *p;
    return p + 1;
}

// The first '<' or carriage return at or after p, or `end`.
inline const char* find_special(const char* p, const char* begin, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned stops = stops_in(p);
        if (stops != 0) return p + __builtin_ctz(stops);
        p += 16;
    }
    if (p < end && end - begin >= 16) {
        const size_t rest = static_cast<size_t>(end - p);
        const unsigned stops = stops_in(end - 16) >> (16 - rest);
        return stops != 0 ? p + __builtin_ctz(stops) : end;
    }
#else
    (void)begin;
#endif
    while (p < end && *p != '<' && *p != '\r')
        ++p;
    return p;
}

}  // namespace

int tag_index(const char* text, size_t length) {
    return tag_at(text, text + length);
}

// The piece is taken run by run: a run of plain characters (neither '<' nor a
// carriage return) is copied whole, one unit per character, and only a blank
// whose unit reaches the column can break it; the '<' or carriage return that
// ends the run starts a unit of its own.
size_t format_line_into(char* const start, std::string_view piece, int wrap_at,
                        VerseCursor& cursor) {
    const long column = wrap_at > 0 ? wrap_at : no_wrap;

    const char* p = piece.data();
    const char* const end = p + piece.size();
    char* out = start;
    long units = 0;  // units used since the piece began or the last break
    // Set when a break stopped right before a '<' or carriage return: that
    // character then belongs to the broken blank's unit and is not counted.
    bool after_break = false;

    while (p < end) {
        char* const run_out = out;
        const char* const run_end = copy_plain(out, p, piece.data(), end);
        if (run_end != p) {
            after_break = false;
            // The character at p + k is unit units + k + 1: when even the
            // last one stays below the column the copied run stands.
            if (column - units - 1 >= run_end - p) {
                units += run_end - p;
                p = run_end;
            } else {
                out = run_out;
                while (p < run_end) {
                    after_break = false;
                    // Blanks before p + to_column cannot break.
                    const long to_column = column - units - 1;
                    const char* blank = run_end;
                    if (to_column < run_end - p) {
                        blank = find(to_column > 0 ? p + to_column : p, run_end, ' ');
                    }
                    out = put(out, p, static_cast<size_t>(blank - p));
                    if (blank == run_end) {
                        units += run_end - p;
                        p = run_end;
                        break;
                    }
                    out = put(out, "\n\t", 2);
                    p = blank + 1;
                    units = 0;
                    after_break = true;
                    // The character after the blank is handled in the same unit.
                    if (p < run_end) {
                        *out++ = *p++;
                        after_break = false;
                    }
                }
            }
        }
        if (p == end) break;
        if (!after_break) ++units;
        after_break = false;
        p = special_unit<true>(p, end, out, cursor);
    }
    return static_cast<size_t>(out - start);
}

std::string_view format_line(DisplayRoom& room, std::string_view piece, int column,
                             VerseCursor& cursor) {
    char* const start = reserve_display(room, piece.size());
    const size_t length = format_line_into(start, piece, column, cursor);
    start[length] = '\0';
    return std::string_view(start, length);
}

void count_line(std::string_view piece, VerseCursor& cursor) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    char* unused = nullptr;
    while ((p = find_special(p, piece.data(), end)) != end)
        p = special_unit<false>(p, end, unused, cursor);
}

}  // namespace lectoran
