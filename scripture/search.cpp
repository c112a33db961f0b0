#include "scripture/search.h"

#include <re2/re2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/diagnostics.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/pattern_syntax.h"
#include "scripture/piece_reader.h"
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

// The next match in `folded` at or after `from`, or false.
bool next_match(const SearchPattern& pattern, std::string_view folded, size_t from,
                Range& match) {
    if (pattern.literal) {
        if (pattern.folded.empty()) return false;
        size_t at = find_nocase(folded, from, pattern.folded);
        if (at == std::string_view::npos) return false;
        match = {at, at + pattern.folded.size()};
        return true;
    }
    re2::StringPiece found;
    if (!pattern.regex->Match(re2::StringPiece(folded.data(), folded.size()), from, folded.size(),
                              RE2::UNANCHORED, &found, 1))
        return false;
    match.begin = static_cast<size_t>(found.data() - folded.data());
    match.end = match.begin + found.size();
    return true;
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
            while (from < folded.size() && (static_cast<unsigned char>(folded[from]) & 0xC0) == 0x80)
                ++from;
            continue;
        }
        for (size_t i = begin + match.begin; i < begin + match.end; ++i) {
            const Range covered = {text.from[i], text.to[i]};
            if (!marks.empty() && marks.back().end == covered.begin) {
                marks.back().end = covered.end;
            } else if (covered.end > covered.begin) {
                marks.push_back(covered);
            }
        }
        from = match.end;
    }
}

// The display ranges of every match in the words and notes of `text`, in
// display order.
void locate_marks(const SearchPattern& pattern, const SearchText& text,
                  std::vector<Range>& marks) {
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
// (append_text). `buffer` is reused from hit to hit.
void write_hit(FILE* out, std::string& buffer, const char* name, VerseCursor at,
               std::string_view shown, std::string_view plain, const std::vector<Range>* marks,
               bool visible) {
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
    std::fwrite(buffer.data(), 1, buffer.size(), out);
}

// The book files that could not be read during one search, told in one line.
struct Unreadable {
    int count = 0;
    std::string first_path;
    const char* first_verb = "";
    int first_errno = 0;

    void add(const std::string& path, const char* verb, int error) {
        if (count++ == 0) {
            first_path = path;
            first_verb = verb;
            first_errno = error;
        }
    }

    void report() const {
        const char* hint = std::strcmp(first_verb, "open") == 0 ? texts_hint() : "";
        if (count == 1) {
            report_error("cannot %s %s: %s%s", first_verb, first_path.c_str(),
                         std::strerror(first_errno), hint);
        } else if (count > 1) {
            report_error("cannot %s %s and %d more book files: %s%s", first_verb,
                         first_path.c_str(), count - 1, std::strerror(first_errno), hint);
        }
    }
};

}  // namespace

SearchPattern::SearchPattern() = default;
SearchPattern::~SearchPattern() = default;

bool compile_search_pattern(SearchPattern& pattern, const char* text, std::string& error) {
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
    const std::string engine = engine_pattern(text);
    RE2::Options options;
    options.set_posix_syntax(true);
    options.set_longest_match(true);
    options.set_case_sensitive(false);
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
    pattern.regex = std::move(regex);
    pattern.literal = is_literal_pattern(engine);
    pattern.folded.clear();
    if (pattern.literal) {
        for (char c : engine)
            pattern.folded.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(c))));
    }
    pattern.required = required_fragment(engine);
    pattern.required_folds = has_folded_letters(pattern.required);
    pattern.one_word = pattern.literal && !pattern.required.empty() && pattern.folded == pattern.required;
    return true;
}

bool segment_matches(const SearchPattern& pattern, std::string_view folded) {
    if (pattern.literal) return find_nocase(folded, 0, pattern.folded) != std::string_view::npos;
    return pattern.regex->Match(re2::StringPiece(folded.data(), folded.size()), 0, folded.size(),
                                RE2::UNANCHORED, nullptr, 0);
}

bool piece_matches(const SearchPattern& pattern, std::string_view piece) {
    static SearchText text;
    VerseCursor cursor;
    build_search_text(piece, cursor, text, false);
    return text_matches(pattern, text);
}

SearchResult search_books(const SearchPattern& pattern, int first, int last,
                          const SearchOutput& output) {
    SearchResult result;
    Unreadable unreadable;
    std::vector<Range> marks;
    std::string saved_plain, buffer;
    static SearchText text;
    static PieceReader reader;
    const bool visible = shows_controls(output.screen);

    for (int book = first; book <= last; ++book) {
        std::string path = book_path(book);
        if (!open_pieces(reader, path.c_str())) {
            unreadable.add(path, "open", errno);
            continue;
        }
        const char* name = book_name(book);
        // A hit to the screen and to the copy, counted.
        auto print_hit = [&](VerseCursor after, std::string_view shown, std::string_view plain,
                             const std::vector<Range>* hit_marks) {
            write_hit(output.screen, buffer, name, after, shown, plain, hit_marks, visible);
            if (output.copy != nullptr)
                write_hit(output.copy, buffer, name, after, shown, plain, nullptr, false);
            ++result.found;
        };
        std::string_view piece;
        while (next_piece(reader, piece)) {
            if (interrupted()) break;
            const int column = settle_wrap_column();
            const VerseCursor before = verse_cursor;
            if (!pattern.required.empty()) {
                const size_t at = find_nocase(piece, 0, pattern.required);
                if (at == std::string_view::npos) {
                    // A piece whose text cannot match: only its tags count.
                    if (skip_piece_without(piece, pattern.required_folds, verse_cursor)) continue;
                } else if (pattern.one_word && !output.highlight &&
                           plain_at(piece, at, verse_cursor)) {
                    // The word stands in the text as it is: a hit, found
                    // without building the words.
                    VerseCursor again = before;
                    const std::string_view shown = format_line(piece, column, again);
                    print_hit(verse_cursor, shown, shown, nullptr);
                    continue;
                }
            }
            build_search_text(piece, verse_cursor, text, output.highlight);
            if (!text_matches(pattern, text)) continue;

            const VerseCursor after = verse_cursor;
            VerseCursor again = before;
            std::string_view plain;
            if (output.highlight) {
                locate_marks(pattern, text, marks);
                // A piece has fewer units than the column: no blank can break,
                // so the text without breaks is what the reader prints.
                if (static_cast<size_t>(column) <= piece.size()) {
                    VerseCursor unused = before;
                    saved_plain.assign(format_line(piece, no_wrap, unused));
                    plain = saved_plain;
                }
            }
            std::string_view shown = format_line(piece, column, again);
            if (output.highlight && plain.data() == nullptr) plain = shown;
            print_hit(after, shown, plain, output.highlight ? &marks : nullptr);
        }
        if (reader.read_errno != 0) unreadable.add(path, "read", reader.read_errno);
        close_pieces(reader);
        if (interrupted()) break;
    }
    unreadable.report();
    result.read_failed = unreadable.count > 0;
    return result;
}

bool highlight_wanted(FILE* stream) {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') return false;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
    return ::isatty(::fileno(stream)) == 1;
}

}  // namespace lectoran
