// The line formatter: turns one piece of GBF mark-up into display text while
// counting chapter and verse tags, and breaks long lines at a column.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <string_view>

#include "scripture/verse_prefix.h"

namespace lectoran {

// Chapter and verse counters. Only a book-start tag resets them.
// `book_starts` rises whenever a book-start tag takes effect, in formatting
// and counting alike: a piece that raised it leaves counters that do not
// depend on those it began with. It is no counter of the text: comparisons
// of cursors look at the chapter and the verse only.
struct VerseCursor {
    int chapter = 0;
    int verse = 0;
    unsigned long book_starts = 0;
};

// The column that means "no wrapping": no piece has this many units.
inline constexpr int no_wrap = 999999;

// The five recognised tags, numbered as tag_index numbers them, and none.
enum Tag : int {
    no_tag = -1,
    book_tag = 0,    // "<SB": a book starts
    chapter_tag,     // "<SC": a chapter starts
    verse_tag,       // "<SV": a verse starts; shows verse_mark
    note_start_tag,  // "<RF": shows note_open
    note_end_tag,    // "<Rf": shows note_close
};

// What the verse and note tags show, for the formatter and the search alike.
inline constexpr std::string_view verse_mark = "| ";
inline constexpr std::string_view note_open = " { Note: ";
inline constexpr std::string_view note_close = " } ";

// Which of the five recognised tags begins at text[0] (only the first three
// characters count, case-sensitive), a Tag; no_tag for none. `length` is how
// many characters remain.
int tag_index(const char* text, size_t length);

// Position just past the next '>' at or after p, or `end` when there is none:
// where a tag that begins before p ends (one without its '>' runs to the end
// of the piece). Tags are short, so a plain loop beats a library scan here.
inline const char* past_tag(const char* p, const char* end) {
    while (p < end) {
        if (*p++ == '>') return p;
    }
    return end;
}

// The characters that make a book-start tag (book_tag).
inline constexpr std::string_view book_start_tag = "<SB";

// What tag `tag` (a tag_index value) does to the counters: a book start sets
// both to 0, a chapter start counts a chapter and sets the verse to 0, a
// verse start counts a verse; the others leave them. The counters stop at
// INT_MAX rather than overflow. Every reader of tags counts through here.
inline void count_tag(int tag, VerseCursor& cursor) {
    switch (tag) {
        case book_tag:
            cursor.chapter = 0;
            cursor.verse = 0;
            ++cursor.book_starts;
            break;
        case chapter_tag:
            cursor.verse = 0;
            if (cursor.chapter < INT_MAX) ++cursor.chapter;
            break;
        case verse_tag:
            if (cursor.verse < INT_MAX) ++cursor.verse;
            break;
        default:
            break;
    }
}

// Room for the display text of one piece at a time, grown to hold the
// longest piece formatted into it (the reading state's, or a caller's own).
struct DisplayRoom {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
};

// Formats one piece at `column` (at least 1) into `room` and advances
// `cursor` by its tags. The returned text, at most three times as long as the
// piece and followed by a NUL, lives in `room` until it is used again.
std::string_view format_line(DisplayRoom& room, std::string_view piece, int column,
                             VerseCursor& cursor);

// The room format_line_into needs for a piece of `length` characters.
inline constexpr size_t format_room(size_t length) {
    return 3 * length + 1;
}

// Formats one piece as format_line does, into `out`, which holds
// format_room(piece.size()) bytes (some past the text may be overwritten);
// returns the length of the text, which is not terminated.
size_t format_line_into(char* out, std::string_view piece, int column, VerseCursor& cursor);

// Where put_prefixed_piece put a piece's text: its offset from the place
// given, past the prefix, and its length.
struct PrefixedText {
    size_t offset;
    size_t length;
};

// Formats `piece` at `column` from the counters `before` into `at`, behind
// the verse prefix of the counters after it, which it leaves in `cursor`
// (the line of a passage, and of a search hit behind its book's name). `at`
// holds max_verse_prefix + format_room(piece.size()) bytes.
inline PrefixedText put_prefixed_piece(char* at, std::string_view piece, VerseCursor before,
                                       int column, VerseCursor& cursor) {
    // The prefix shows the counters after the piece, which only its
    // formatting gives: the text goes behind a prefix as long as the one
    // before it would be, which it nearly always is, and moves when not.
    const size_t guessed = verse_prefix_length(before.chapter, before.verse);
    const size_t length = format_line_into(at + guessed, piece, column, before);
    cursor = before;
    const size_t real = verse_prefix_length(cursor.chapter, cursor.verse);
    if (real != guessed) std::memmove(at + real, at + guessed, length);
    put_verse_prefix(at, cursor.chapter, cursor.verse);
    return {real, length};
}

// Advances `cursor` over one piece exactly as format_line would (the same
// tags, carriage-return and unclosed-tag rules), without making its text.
void count_line(std::string_view piece, VerseCursor& cursor);

}  // namespace lectoran
