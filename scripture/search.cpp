#include "scripture/search.h"

#include <fcntl.h>
#include <re2/re2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/output_block.h"
#include "scripture/parallel_editions.h"
#include "scripture/pattern_syntax.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/screen_fit.h"
#include "scripture/search_index.h"
#include "scripture/search_text.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"
#include "scripture/verse_prefix.h"
#include "scripture/visible_controls.h"

namespace lectoran {

namespace {

constexpr char highlight_on[] = "\033[1m";
constexpr char highlight_off[] = "\033[0m";

// The matcher's memory budget for one pattern: its program and the cache of
// its automaton. A pattern that needs more is refused when it is compiled;
// a match that would need more goes on in linear time without the cache.
constexpr int64_t matcher_memory = 8 << 20;

struct Range {
    size_t begin, end;
};

bool is_word_byte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// True when every word mark of `pattern` that the match `groups` passed has
// the word on its side: a start of a word a word character after it, an end
// one before it (the boundary there gives the other side).
bool edges_hold(const SearchPattern& pattern, std::string_view folded,
                const re2::StringPiece* groups) {
    for (const WordEdge& edge : pattern.edges) {
        const re2::StringPiece& at = groups[edge.group];
        if (at.data() == nullptr) continue;  // in an alternative not taken
        const size_t place = static_cast<size_t>(at.data() - folded.data());
        const bool holds =
            edge.start
                ? place < folded.size() && is_word_byte(static_cast<unsigned char>(folded[place]))
                : place > 0 && is_word_byte(static_cast<unsigned char>(folded[place - 1]));
        if (!holds) return false;
    }
    return true;
}

// The first match of the matcher in `folded` at or after `from` whose word
// marks hold, into `match` when it is not null. A match whose mark is on the
// wrong side is passed over, and the search goes on from the character after
// where it began.
bool regex_match(const SearchPattern& pattern, std::string_view folded, size_t from, Range* match) {
    const re2::StringPiece whole(folded.data(), folded.size());
    if (pattern.edges.empty()) {
        re2::StringPiece found;
        if (!pattern.regex->Match(whole, from, folded.size(), RE2::UNANCHORED, &found,
                                  match != nullptr ? 1 : 0))
            return false;
        if (match != nullptr) {
            match->begin = static_cast<size_t>(found.data() - folded.data());
            match->end = match->begin + found.size();
        }
        return true;
    }
    // Most texts hold no match at all, which the matcher tells fastest
    // without groups.
    if (!pattern.regex->Match(whole, from, folded.size(), RE2::UNANCHORED, nullptr, 0))
        return false;
    constexpr int kept_groups = 16;
    re2::StringPiece kept[kept_groups];
    std::vector<re2::StringPiece> more;
    re2::StringPiece* groups = kept;
    if (pattern.groups + 1 > kept_groups) {
        more.resize(static_cast<size_t>(pattern.groups) + 1);
        groups = more.data();
    }
    while (from <= folded.size() &&
           pattern.regex->Match(whole, from, folded.size(), RE2::UNANCHORED, groups,
                                pattern.groups + 1)) {
        const size_t begin = static_cast<size_t>(groups[0].data() - folded.data());
        if (edges_hold(pattern, folded, groups)) {
            if (match != nullptr) *match = {begin, begin + groups[0].size()};
            return true;
        }
        from = begin + 1;
        while (from < folded.size() && (static_cast<unsigned char>(folded[from]) & 0xC0) == 0x80)
            ++from;
    }
    return false;
}

// The next match in `folded` at or after `from`, or false.
bool next_match(const SearchPattern& pattern, std::string_view folded, size_t from, Range& match) {
    if (pattern.literal) {
        if (pattern.folded.empty()) return false;
        size_t at = find_nocase(folded, from, pattern.folded, pattern.folded_probe);
        if (at == std::string_view::npos) return false;
        match = {at, at + pattern.folded.size()};
        return true;
    }
    return regex_match(pattern, folded, from, &match);
}

// Adds the display ranges that the matches in segment [begin, end) of
// `text` cover to `marks`: each folded byte stands for display bytes, and
// neighbouring ones are joined.
void add_marks(const SearchPattern& pattern, const FoldedText& text, size_t begin, size_t end,
               std::vector<Range>& marks) {
    const std::string_view folded(text.text.get() + begin, end - begin);
    size_t from = 0;
    Range match;
    while (from <= folded.size() && next_match(pattern, folded, from, match)) {
        if (match.end == match.begin) {
            // An empty match marks nothing; look again after its character.
            from = match.begin + 1;
            while (from < folded.size() &&
                   (static_cast<unsigned char>(folded[from]) & 0xC0) == 0x80)
                ++from;
            continue;
        }
        for (size_t i = begin + match.begin; i < begin + match.end; ++i) {
            // The bytes a character folds into all stand for the whole of it.
            const Range covered = {text.from[i], text.to[i]};
            if (!marks.empty() && marks.back().begin <= covered.begin &&
                covered.begin <= marks.back().end) {
                marks.back().end = std::max(marks.back().end, covered.end);
            } else if (covered.end > covered.begin) {
                marks.push_back(covered);
            }
        }
        from = match.end;
    }
}

// The display ranges of every match in the words and notes of `text`, in
// display order.
void locate_marks(const SearchPattern& pattern, const SearchText& text, std::vector<Range>& marks) {
    marks.clear();
    add_marks(pattern, text.words, 0, text.words.size, marks);
    size_t begin = 0;
    for (size_t end : text.note_ends) {
        add_marks(pattern, text.notes, begin, end, marks);
        begin = end;
    }
    std::sort(marks.begin(), marks.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
}

bool text_matches(const SearchPattern& pattern, const SearchText& text) {
    if (segment_matches(pattern, text.words.bytes())) return true;
    const std::string_view notes = text.notes.bytes();
    size_t begin = 0;
    for (size_t end : text.note_ends) {
        if (segment_matches(pattern, notes.substr(begin, end - begin))) return true;
        begin = end;
    }
    return false;
}

// Appends `shown` to `out` with each range of `plain` between the highlight
// codes. `shown` is `plain` with some blanks turned into a newline and a
// tab, which is the only way the two differ. With `visible`, control bytes
// in the text are shown (append_text).
void append_highlighted(std::string& out, std::string_view plain, std::string_view shown,
                        const std::vector<Range>& marks, bool visible) {
    size_t i = 0;  // position in plain
    size_t j = 0;  // the same position in shown
    size_t written = 0;
    auto advance_to = [&](size_t target) {
        while (i < target && j < shown.size()) {
            j += (plain[i] == shown[j]) ? 1 : 2;
            ++i;
        }
        if (j > shown.size()) j = shown.size();
    };
    for (const Range& range : marks) {
        advance_to(range.begin);
        append_text(out, shown.substr(written, j - written), visible);
        out.append(highlight_on);
        written = j;
        advance_to(range.end);
        append_text(out, shown.substr(written, j - written), visible);
        out.append(highlight_off);
        written = j;
    }
    append_text(out, shown.substr(written), visible);
}

// Writes one hit to `out` in one write: "%s %d:%-6d" with the book's name
// and the counters `at`, then the display text `shown` ending in a newline;
// with `marks`, their ranges of `plain` (the text without breaks) are
// highlighted; with `visible`, control bytes in the text are shown
// (append_text); with `fit`, the line is fitted to the window. `buffer` is
// reused from hit to hit.
void write_hit(FILE* out, std::string& buffer, const char* name, VerseCursor at,
               std::string_view shown, std::string_view plain, const std::vector<Range>* marks,
               bool visible, ScreenFit* fit = nullptr) {
    buffer.clear();
    buffer.append(name);
    buffer.push_back(' ');
    char prefix[max_verse_prefix];
    buffer.append(prefix, format_verse_prefix(prefix, at.chapter, at.verse));
    if (marks != nullptr) {
        append_highlighted(buffer, plain, shown, *marks, visible);
    } else {
        append_text(buffer, shown, visible);
    }
    if (buffer.back() != '\n') buffer.push_back('\n');
    if (fit != nullptr) {
        write_fitted(*fit, out, buffer);
        return;
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
}

// The longest book name whose hits are put in the output block; every name
// of the catalogue is far shorter.
constexpr size_t max_hit_name = 256;

static_assert(output_block_size >= max_hit_name + 1 + max_verse_prefix + format_room(max_piece) + 1,
              "a whole hit fits in the block");

// Puts one hit into `block` as write_hit writes it: the book's name, a
// blank and the prefix of the counters after the piece, then the piece
// formatted at `column` from the counters `before`, ending in a newline.
// Leaves the counters after the piece in `cursor` and returns the
// formatted text, without a newline added to it.
std::string_view put_hit_in_block(OutputBlock& block, const char* name, size_t name_length,
                                  std::string_view piece, VerseCursor before, int column,
                                  VerseCursor& cursor) {
    char* const at =
        block_room(block, name_length + 1 + max_verse_prefix + format_room(piece.size()) + 1);
    std::memcpy(at, name, name_length);
    at[name_length] = ' ';
    char* const prefix = at + name_length + 1;
    const PrefixedText placed = put_prefixed_piece(prefix, piece, before, column, cursor);
    char* const text = prefix + placed.offset;
    const size_t length = placed.length;
    char* end = text + length;
    if (length == 0 || end[-1] != '\n') *end++ = '\n';
    block.used = static_cast<size_t>(end - block.data);
    return {text, length};
}

// Where the required fragment begins next in a book file, in file offsets:
// no whole place of it lies in the bytes from where the reader stood when
// it was looked for up to `next`, and with `found` one begins at `next`.
struct FragmentPlace {
    long long next = -1;
    bool found = false;
};

// Looks for `fragment` in `bytes`, which begin at file offset `offset`.
void locate(FragmentPlace& place, const SearchPattern& pattern, std::string_view bytes,
            long long offset) {
    const size_t at = find_nocase(bytes, 0, pattern.required, pattern.required_probe);
    place.found = at != std::string_view::npos;
    place.next = offset + static_cast<long long>(place.found ? at : bytes.size());
}

// Counts a book file that could not be read, keeping the first.
void add_unreadable(SearchResult& result, const std::string& path, const char* verb, int error) {
    if (result.unreadable_count++ == 0) result.unreadable = file_failure(verb, path, error);
}

// Tells once per session why the edition's index is not used, and whether
// making it again would mend that.
void tell_index_unusable(ReadingState& state, Translation t, const std::string& why,
                         bool remaking_mends = true) {
    if (state.search_index_told) return;
    state.search_index_told = true;
    if (state.tell_index != nullptr) state.tell_index(search_index_path(t), why, remaking_mends);
}

// Opens the index of `t` into `index`: true when it is there, sound and in
// step with the book files. Any other index than a missing one is told.
bool usable_index(ReadingState& state, Translation t, SearchIndex& index) {
    std::string why;
    switch (open_search_index(t, index, why)) {
        case IndexState::ready:
            return true;
        case IndexState::missing:
            return false;
        case IndexState::stale:
            tell_index_unusable(state, t, why + " changed since it was made");
            return false;
        case IndexState::damaged:
            tell_index_unusable(state, t, why);
            return false;
        case IndexState::unopenable:
            tell_index_unusable(state, t, why, false);
            return false;
    }
    return false;
}

// True when the `length` bytes at `piece` are a piece as the piece reader
// cuts them from where the last one ended: a line with its newline, the
// first max_piece bytes of a longer line, or, `at_end`, the end of the file.
bool is_whole_piece(const char* piece, size_t length, bool at_end) {
    if (length == 0 || std::memchr(piece, '\n', length - 1) != nullptr) return false;
    return piece[length - 1] == '\n' || length == max_piece || at_end;
}

// The first marked piece at or after `from`, or `count`.
uint32_t next_marked(const uint8_t* marked, uint32_t from, uint32_t count) {
    if (from >= count) return count;
    const void* at = std::memchr(marked + from, 1, count - from);
    return at == nullptr ? count : static_cast<uint32_t>(static_cast<const uint8_t*>(at) - marked);
}

// The candidate pieces of one book, read from its file.
struct CandidateBytes {
    std::unique_ptr<char[]> data;  // the candidates' bytes, one after another
    size_t capacity = 0;
    std::unique_ptr<char[]> run;  // a run of the file read at once
};

// Candidates this near each other are read in one run; a run is at most
// this long. A read costs as much as copying some kilobytes, and a page
// touched for the first time more than that.
constexpr size_t candidate_gap = 4096;
constexpr size_t candidate_run = 32 * 1024;

// Room for `more` bytes after the first `used` of `bytes.data`, kept.
char* candidate_room(CandidateBytes& bytes, size_t used, size_t more) {
    if (used + more > bytes.capacity) {
        size_t grown = bytes.capacity < 16384 ? 16384 : bytes.capacity * 2;
        while (grown < used + more)
            grown *= 2;
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (used > 0) std::memcpy(bigger.get(), bytes.data.get(), used);
        bytes.data = std::move(bigger);
        bytes.capacity = grown;
    }
    return bytes.data.get() + used;
}

// Reads the marked pieces of a book from the file at `path` (pieces that lie
// near each other in one read) into `bytes`, the k-th of them at
// places[k]; false when the file is not of the size the index recorded or
// a piece is not one the reader would cut.
bool read_candidates(const std::string& path, const IndexedBook& book, const IndexedPiece* pieces,
                     const uint8_t* marked, CandidateBytes& bytes, std::vector<size_t>& places) {
    const size_t size = static_cast<size_t>(book.size);
    if (!bytes.run) bytes.run.reset(new char[candidate_run]);
    places.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The file's size was checked with the index's stamps; one that has
    // shrunk since reads short.
    bool ok = true;
    size_t used = 0, last_end = 0;
    char* const run = bytes.run.get();
    for (uint32_t i = next_marked(marked, 0, book.piece_count); ok && i < book.piece_count;) {
        // A run of candidates with small gaps between them, each after the
        // one before and within the file; a piece longer than a run (no
        // piece is) ends the reading.
        const size_t start = pieces[i].offset;
        size_t end = start;
        uint32_t j = i;
        for (; ok && j < book.piece_count; j = next_marked(marked, j + 1, book.piece_count)) {
            const size_t offset = pieces[j].offset;
            if (j != i &&
                (offset > end + candidate_gap || offset + pieces[j].length - start > candidate_run))
                break;
            ok = (offset >= end) & (offset >= last_end) & (offset <= size) &
                 (pieces[j].length <= size - offset) &
                 (offset + pieces[j].length - start <= candidate_run);
            end = offset + pieces[j].length;
        }
        if (!ok) break;
        last_end = end;
        for (size_t got = 0; ok && got < end - start;) {
            const ssize_t n =
                ::pread(fd, run + got, end - start - got, static_cast<off_t>(start + got));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) got += static_cast<size_t>(n);
        }
        // Only the candidates are kept, each checked to be a piece the
        // reader would cut.
        for (uint32_t k = i; ok && k < j; k = next_marked(marked, k + 1, j)) {
            const char* const piece = run + (pieces[k].offset - start);
            ok = is_whole_piece(piece, pieces[k].length,
                                size_t{pieces[k].offset} + pieces[k].length == size);
            std::memcpy(candidate_room(bytes, used, pieces[k].length), piece, pieces[k].length);
            places.push_back(used);
            used += pieces[k].length;
        }
        i = j;
    }
    ::close(fd);
    return ok;
}

}  // namespace

SearchPattern::SearchPattern() = default;
SearchPattern::~SearchPattern() = default;

bool compile_search_pattern(SearchPattern& pattern, const char* text, std::string& error,
                            bool exact) {
    pattern.regex.reset();
    if (std::strlen(text) > max_pattern_length) {
        error = "pattern too long";
        return false;
    }
    if (has_back_reference(text)) {
        // No linear-time matcher can take them.
        error = "back-references are not supported";
        return false;
    }
    pattern.edges.clear();
    const std::string engine = engine_pattern(text, &pattern.edges, !exact);
    RE2::Options options;
    options.set_posix_syntax(true);
    options.set_longest_match(true);
    options.set_case_sensitive(exact);
    options.set_perl_classes(true);  // \d \s \w, as the system's matcher has them
    options.set_word_boundary(true);
    options.set_one_line(true);
    options.set_log_errors(false);
    options.set_max_mem(matcher_memory);
    auto regex = std::make_unique<RE2>(engine, options);
    if (!regex->ok()) {
        error = regex->error();
        return false;
    }
    pattern.groups = regex->NumberOfCapturingGroups();
    pattern.regex = std::move(regex);
    pattern.exact = exact;
    pattern.literal = !exact && is_literal_pattern(engine);
    pattern.folded.clear();
    if (pattern.literal) {
        for (char c : engine)
            pattern.folded.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(c))));
    }
    pattern.folded_probe = probe_needle(pattern.folded);
    pattern.required = required_fragment(engine);
    pattern.required_probe = probe_needle(pattern.required);
    pattern.required_folds = !exact && has_folded_letters(pattern.required);
    pattern.one_word =
        pattern.literal && !pattern.required.empty() && pattern.folded == pattern.required;
    return true;
}

bool segment_matches(const SearchPattern& pattern, std::string_view folded) {
    if (pattern.literal)
        return find_nocase(folded, 0, pattern.folded, pattern.folded_probe) !=
               std::string_view::npos;
    return regex_match(pattern, folded, 0, nullptr);
}

bool piece_matches(const SearchPattern& pattern, std::string_view piece) {
    SearchText text;
    VerseCursor cursor;
    build_search_text(piece, cursor, text, false, !pattern.exact);
    return text_matches(pattern, text);
}

namespace {

// What a search carries from book to book: where and how it prints, what
// it has found, the buffers it reuses, and the book being searched.
struct BookSearch {
    ReadingState& state;
    const SearchPattern& pattern;
    const SearchOutput& output;
    OutputBlock block;
    bool with_parallels = false;
    SearchResult result;
    std::vector<Range> marks;
    std::string saved_plain, buffer, parallel_copy;
    // The book: its number, the name its hits are printed behind, and
    // whether they are formatted straight into the block.
    int book = 0;
    std::string labelled;
    const char* name = nullptr;
    size_t name_length = 0;
    bool in_block = false;
};

// What the edition's index gives a search: the pieces that may hold a match.
struct IndexUse {
    SearchIndex index;
    bool usable = false;
    std::vector<uint8_t> candidates;
    CandidateBytes candidate_bytes;
    std::vector<size_t> places;
};

// With parallel editions on, a verse hit is followed on the screen and in
// the copy by the same verse of each, as in a passage.
void follow_with_parallels(BookSearch& search, VerseCursor after) {
    if (!search.with_parallels || after.verse < 1) return;
    search.parallel_copy.clear();
    print_parallels(search.state, search.block, search.book, after.chapter, after.verse,
                    search.output.copy != nullptr ? &search.parallel_copy : nullptr);
    if (search.output.copy != nullptr && !search.parallel_copy.empty())
        std::fwrite(search.parallel_copy.data(), 1, search.parallel_copy.size(),
                    search.output.copy);
}

// A hit to the screen and to the copy, counted.
void print_hit(BookSearch& search, VerseCursor after, std::string_view shown,
               std::string_view plain, const std::vector<Range>* hit_marks) {
    finish_block(search.block);
    write_hit(search.output.screen, search.buffer, search.name, after, shown, plain, hit_marks,
              search.block.visible, search.block.fit);
    if (search.output.copy != nullptr)
        write_hit(search.output.copy, search.buffer, search.name, after, shown, plain, nullptr,
                  false);
    ++search.result.found;
    follow_with_parallels(search, after);
}

// A hit formatted into the block from the counters `before`.
void put_hit(BookSearch& search, std::string_view piece, VerseCursor before, int column) {
    VerseCursor& cursor = search.state.cursor;
    const std::string_view shown = put_hit_in_block(search.block, search.name, search.name_length,
                                                    piece, before, column, cursor);
    if (search.output.copy != nullptr)
        write_hit(search.output.copy, search.buffer, search.name, cursor, shown, shown, nullptr,
                  false);
    ++search.result.found;
    follow_with_parallels(search, cursor);
}

// A piece that may hold a match: the matcher's answer for a piece read from
// the counters `before`, the hit printed when it matches; leaves the
// counters after it.
void match_piece(BookSearch& search, std::string_view piece, VerseCursor before, int column) {
    VerseCursor& cursor = search.state.cursor;
    SearchText& text = search.state.search_text;
    const bool highlight = search.output.highlight;
    cursor = before;
    build_search_text(piece, cursor, text, highlight, !search.pattern.exact);
    if (!text_matches(search.pattern, text)) return;
    if (search.in_block) {
        put_hit(search, piece, before, column);
        return;
    }
    const VerseCursor after = cursor;
    VerseCursor again = before;
    std::string_view plain;
    if (highlight) {
        locate_marks(search.pattern, text, search.marks);
        // A piece has fewer units than the column: no blank can break, so
        // the text without breaks is what the reader prints.
        if (static_cast<size_t>(column) <= piece.size()) {
            VerseCursor unused = before;
            search.saved_plain.assign(format_line(search.state.display, piece, no_wrap, unused));
            plain = search.saved_plain;
        }
    }
    std::string_view shown = format_line(search.state.display, piece, column, again);
    if (highlight && plain.data() == nullptr) plain = shown;
    print_hit(search, after, shown, plain, highlight ? &search.marks : nullptr);
}

// A piece of the index's candidates: as the scan takes a piece that holds
// the fragment.
void check_piece(BookSearch& search, std::string_view piece, VerseCursor before, int column) {
    const SearchPattern& pattern = search.pattern;
    const size_t at = pattern.one_word && search.in_block
                          ? find_nocase(piece, 0, pattern.required, pattern.required_probe)
                          : std::string_view::npos;
    if (at != std::string_view::npos && copied_as_is(piece, at)) {
        put_hit(search, piece, before, column);
        return;
    }
    match_piece(search, piece, before, column);
}

// How a book went through the index.
enum class IndexedBookEnd { searched, interrupted, scan };

// Searches the candidates the index names in the current book, read from
// the file the index was made from, and leaves the counters the index
// recorded after it; `scan` when the book does not hold them, which is
// then told and the index not trusted further.
IndexedBookEnd search_indexed_book(BookSearch& search, IndexUse& use, const std::string& path) {
    ReadingState& state = search.state;
    VerseCursor& cursor = state.cursor;
    const IndexedBook& recorded = use.index.books[search.book - 1];
    const unsigned long book_starts = cursor.book_starts;
    settle_wrap_column(state);  // as reading the book would
    const IndexedPiece* const pieces = use.index.pieces + recorded.first_piece;
    const uint8_t* const marked = use.candidates.data() + recorded.first_piece;
    const uint32_t count = recorded.piece_count;
    if (next_marked(marked, 0, count) < count &&
        !read_candidates(path, recorded, pieces, marked, use.candidate_bytes, use.places)) {
        tell_index_unusable(state, state.edition, path + " does not hold the pieces it names");
        use.usable = false;
        return IndexedBookEnd::scan;
    }
    for (uint32_t i = next_marked(marked, 0, count), k = 0; i < count;
         i = next_marked(marked, i + 1, count)) {
        if (interrupted()) return IndexedBookEnd::interrupted;
        const int column = settle_wrap_column(state);
        const IndexedPiece& p = pieces[i];
        check_piece(search,
                    std::string_view(use.candidate_bytes.data.get() + use.places[k++], p.length),
                    VerseCursor{p.chapter, p.verse, cursor.book_starts}, column);
    }
    if (interrupted()) return IndexedBookEnd::interrupted;
    cursor.chapter = recorded.end_chapter;
    cursor.verse = recorded.end_verse;
    cursor.book_starts = book_starts + recorded.book_starts;
    return IndexedBookEnd::searched;
}

// Reads the book file at `path` piece by piece, matching the pieces that
// may hold a match and counting the tags of the rest.
void scan_book(BookSearch& search, const std::string& path) {
    ReadingState& state = search.state;
    VerseCursor& cursor = state.cursor;
    PieceReader& reader = state.reader;
    const SearchPattern& pattern = search.pattern;
    const std::string& fragment = pattern.required;
    reader.block = default_read_block;  // a passage's reader may have read less
    if (!open_pieces(reader, path.c_str())) {
        add_unreadable(search.result, path, "open", errno);
        return;
    }
    FragmentPlace place;
    std::string_view piece;
    for (;;) {
        if (interrupted()) break;
        const int column = settle_wrap_column(state);
        if (!fragment.empty()) {
            // Whole lines before the fragment's next place are skipped
            // together when nothing in them can join into it. What follows
            // them is a piece that cannot be skipped so, or the end of what
            // is read.
            const std::string_view unread = unread_bytes(reader);
            const long long start = piece_offset(reader, unread);
            if (place.next < start || (place.next == start && !place.found))
                locate(place, pattern, unread, start);
            skip_bytes(reader,
                       skip_lines_without(unread.substr(0, static_cast<size_t>(place.next - start)),
                                          pattern.required_folds, cursor, state.fold_cache));
        }
        if (!next_piece(reader, piece)) break;
        const VerseCursor before = cursor;
        if (!fragment.empty()) {
            const long long begin = piece_offset(reader, piece);
            const long long end = begin + static_cast<long long>(piece.size());
            if (place.next < begin || (!place.found && place.next < end)) {
                const char* const buffered = reader.buffer.get() + reader.end;
                locate(place, pattern,
                       std::string_view(piece.data(), static_cast<size_t>(buffered - piece.data())),
                       begin);
            }
            if (!place.found || place.next + static_cast<long long>(fragment.size()) > end) {
                // A piece whose text cannot match: only its tags count.
                if (skip_piece_without(piece, pattern.required_folds, cursor, state.fold_cache))
                    continue;
            } else if (pattern.one_word && search.in_block &&
                       copied_as_is(piece, static_cast<size_t>(place.next - begin))) {
                // The word stands in the text as it is: a hit, found without
                // building the words.
                put_hit(search, piece, before, column);
                continue;
            }
        }
        match_piece(search, piece, before, column);
    }
    if (reader.read_errno != 0) add_unreadable(search.result, path, "read", reader.read_errno);
    close_pieces(reader);
}

}  // namespace

SearchResult search_books(ReadingState& state, const SearchPattern& pattern, int first, int last,
                          const SearchOutput& output, bool use_index) {
    // Without highlighting, hits are formatted straight into a block that is
    // written whole.
    BookSearch search{.state = state,
                      .pattern = pattern,
                      .output = output,
                      .block = start_block(state.output_room, output.screen, &state.screen)};

    // With a required fragment, the edition's index, when there is one in
    // step with the book files, names the pieces that may hold a match.
    IndexUse use;
    use.usable =
        !pattern.required.empty() && use_index && usable_index(state, state.edition, use.index);
    std::string why;
    // A fragment whose words have more bytes of postings than the edition
    // has pieces is in nearly every piece: the books are scanned, which is
    // then faster than reading the candidates.
    bool too_common = false;
    if (use.usable && !mark_candidates(use.index, pattern.required, use.candidates, why,
                                       use.index.piece_count, &too_common)) {
        tell_index_unusable(state, state.edition, why);
        use.usable = false;
    }
    if (too_common) use.usable = false;

    search.with_parallels = parallels_on(state);
    if (search.with_parallels) begin_parallel_passage(state, false, false);
    const char* const folder = texts_folder(state.edition);  // looked for once, not per book
    for (int book = first; book <= last; ++book) {
        const std::string path = book_path(state.edition, book, folder);
        search.book = book;
        if (output.label != nullptr) {
            search.labelled = std::string(output.label) + " " + book_name(state.edition, book);
            search.name = search.labelled.c_str();
        } else {
            search.name = book_name(state.edition, book);
        }
        search.name_length = std::strlen(search.name);
        search.in_block = !output.highlight && search.name_length <= max_hit_name;
        if (use.usable && use.index.books[book - 1].settled) {
            const IndexedBookEnd end = search_indexed_book(search, use, path);
            if (end == IndexedBookEnd::interrupted) break;
            if (end == IndexedBookEnd::searched) continue;
        }
        scan_book(search, path);
        if (interrupted()) break;
    }
    finish_block(search.block);
    search.result.read_failed = search.result.unreadable_count > 0;
    return search.result;
}

bool highlight_wanted(FILE* stream) {
    return colour_allowed() && ::isatty(::fileno(stream)) == 1;
}

bool colour_allowed() {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace lectoran
