// The text a search pattern is matched against, built from one piece of a
// book file: the verse's words and each of its notes, folded, with where each
// of their bytes came from in the piece's display text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scripture/line_formatter.h"
#include "scripture/search_fold.h"

namespace lectoran {

// Folded text with, when wanted, for each byte the bytes [from[i], to[i]) of
// the display text (as format_line shows it without breaks) that it stands
// for. The storage is kept from piece to piece.
struct FoldedText {
    std::unique_ptr<char[]> text;
    std::unique_ptr<uint32_t[]> from, to;
    size_t size = 0;
    size_t capacity = 0;

    std::string_view bytes() const { return {text.get(), size}; }
};

// One piece's matched text. `words` is the display text without the verse
// marks that verse tags make and without its notes, where a mark, a note
// and the blanks and tabs around them count as one blank, with no blank at
// either end. `notes` holds each note's text, made the same way, one after
// the other; note i is notes.bytes()[note_ends[i - 1], note_ends[i]).
struct SearchText {
    FoldedText words;
    FoldedText notes;
    std::vector<size_t> note_ends;
    FoldedText scratch;  // room for folding the text again whole (build_search_text)
};

// Builds the matched text of `piece` into `text` (reusing its storage; the
// origins only when `with_origins`; folded as search_fold.h says unless
// `fold` is false) and advances `cursor` by its tags exactly as format_line
// does. A pilcrow before the first of the words, and the blank after it, are
// left out.
void build_search_text(std::string_view piece, VerseCursor& cursor, SearchText& text,
                       bool with_origins, bool fold = true);

// Advances `cursor` by the tags of `piece` exactly as format_line does,
// without making any text.
void count_tags(std::string_view piece, VerseCursor& cursor);

// True only when no text built from `piece` can contain `fragment` (lower
// case ASCII letters and digits) ignoring case: the piece holds it nowhere,
// and holds nothing that building could join into it (a tag or a carriage
// return that drops out between two letters, or, when `folded_letters` is
// set, a character that folds into an ASCII letter or digit or into nothing,
// see has_folded_letters). It then advances `cursor` by the piece's
// tags, as count_tags does; otherwise it leaves it alone.
bool skip_piece(std::string_view piece, std::string_view fragment, bool folded_letters,
                VerseCursor& cursor, FoldCache& cache);

// skip_piece once the fragment is known to be nowhere in the piece.
bool skip_piece_without(std::string_view piece, bool folded_letters, VerseCursor& cursor,
                        FoldCache& cache);

// The length of the whole lines at the start of `text` that skip_piece_without
// would skip one by one, each a piece of its own (ending in a newline, no
// longer than max_piece) that holds no place where the fragment begins;
// advances `cursor` by their tags as it would. It stops at the first line
// that is not whole in `text` or that cannot be skipped.
size_t skip_lines_without(std::string_view text, bool folded_letters, VerseCursor& cursor,
                          FoldCache& cache);

// True when the character at `at` in `piece` is one that format_line copies
// as it is (no tag holds it, no carriage return precedes it); it then
// advances `cursor` by the piece's tags, as format_line does, and otherwise
// leaves it alone. A word of ASCII letters and digits that the piece holds
// there is then in the piece's words or in one of its notes.
bool plain_at(std::string_view piece, size_t at, VerseCursor& cursor);

// True when the character at `at` in `piece`, neither '<' nor a carriage
// return, is one that format_line copies as it is, told by what stands
// before it alone: no tag left open before it, no carriage return right
// before it. When it says so, plain_at does too.
bool copied_as_is(std::string_view piece, size_t at);

// True when other characters can fold into `fragment` or join it by folding
// into nothing: whenever it is not empty.
bool has_folded_letters(std::string_view fragment);

// The same question turned round, leaving no cursor changed.
bool piece_may_hold(std::string_view piece, std::string_view fragment);

// The two places of a needle whose bytes find_nocase looks for first: its
// two seldomest bytes, else its seldomest and its first or last byte, else
// its first and its last.
struct NeedleProbe {
    size_t one = 0;
    size_t two = 0;
};

// The probe of `needle`, for a needle looked for again and again.
NeedleProbe probe_needle(std::string_view needle);

// The first place at or after `from` where the lower-case `needle` occurs in
// `text` ignoring ASCII case, or npos.
size_t find_nocase(std::string_view text, size_t from, std::string_view needle);

// find_nocase with the needle's probe_needle.
size_t find_nocase(std::string_view text, size_t from, std::string_view needle,
                   const NeedleProbe& probe);

}  // namespace lectoran
