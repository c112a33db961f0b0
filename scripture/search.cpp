#include "scripture/search.h"

#include <locale.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/diagnostics.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/pattern_limit.h"
#include "scripture/piece_reader.h"
#include "scripture/texts_hint.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

constexpr char highlight_on[] = "\033[1m";
constexpr char highlight_off[] = "\033[0m";

// A pattern is literal when it is plain ASCII without any character that has
// a meaning in an extended regular expression.
bool is_literal(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80 || std::strchr(".[]()*+?{}|^$\\", *p) != nullptr) return false;
    }
    return true;
}

// The text that is matched: the display text without its final newline.
std::string_view matched_part(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

// Matches one text byte against one byte of a lower-case needle: letters in
// either case, anything else exactly. `mask` is 0x20 for a letter, else 0.
struct FoldedByte {
    unsigned char value, mask;
};

FoldedByte folded_byte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return {u, static_cast<unsigned char>(u >= 'a' && u <= 'z' ? 0x20 : 0)};
}

inline bool byte_matches(char c, FoldedByte b) {
    return (static_cast<unsigned char>(c) | b.mask) == b.value;
}

inline bool rest_matches(const char* at, const std::string& needle) {
    return equal_nocase_n(at, needle.data(), needle.size());
}

// The first place at or after `from` where the lower-case `needle` occurs in
// `text` ignoring ASCII case, or null. Sixteen candidate places are tested at
// a time on the needle's first and last bytes; each candidate is then
// compared whole.
const char* find_folded(std::string_view text, size_t from, const std::string& needle) {
    const size_t n = needle.size();
    if (from > text.size() || n > text.size() - from) return nullptr;
    if (n == 0) return text.data() + from;
    const char* const base = text.data();
    const size_t last_start = text.size() - n;  // the last place a match can begin
    const FoldedByte first = folded_byte(needle.front());
    const FoldedByte last = folded_byte(needle.back());
    size_t i = from;
#ifdef __SSE2__
    const __m128i first_value = _mm_set1_epi8(static_cast<char>(first.value));
    const __m128i first_mask = _mm_set1_epi8(static_cast<char>(first.mask));
    const __m128i last_value = _mm_set1_epi8(static_cast<char>(last.value));
    const __m128i last_mask = _mm_set1_epi8(static_cast<char>(last.mask));
    for (; i + 15 <= last_start; i += 16) {
        __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + n - 1));
        __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, first_mask), first_value),
                                     _mm_cmpeq_epi8(_mm_or_si128(tail, last_mask), last_value));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (bits != 0) {
            size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
            if (rest_matches(base + at, needle)) return base + at;
            bits &= bits - 1;
        }
    }
#endif
    for (; i <= last_start; ++i) {
        if (byte_matches(base[i], first) && byte_matches(base[i + n - 1], last) &&
            rest_matches(base + i, needle))
            return base + i;
    }
    return nullptr;
}

// Runs `regex` over text[from, size) with the whole text as context.
bool run_regex(const regex_t& regex, std::string_view text, size_t from, regmatch_t& match) {
    match.rm_so = static_cast<regoff_t>(from);
    match.rm_eo = static_cast<regoff_t>(text.size());
    int flags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
    return ::regexec(&regex, text.data(), 1, &match, flags) == 0;
}

struct Range {
    size_t begin, end;
};

// The non-empty, non-overlapping matches in `text`, left to right.
void locate_matches(const SearchPattern& pattern, std::string_view text,
                    std::vector<Range>& ranges) {
    ranges.clear();
    if (pattern.literal) {
        if (pattern.folded.empty()) return;
        size_t from = 0;
        while (const char* hit = find_folded(text, from, pattern.folded)) {
            size_t begin = static_cast<size_t>(hit - text.data());
            ranges.push_back({begin, begin + pattern.folded.size()});
            from = begin + pattern.folded.size();
        }
        return;
    }
    size_t from = 0;
    regmatch_t match;
    while (from <= text.size() && run_regex(pattern.locate, text, from, match)) {
        size_t begin = static_cast<size_t>(match.rm_so);
        size_t end = static_cast<size_t>(match.rm_eo);
        if (end > begin) {
            ranges.push_back({begin, end});
            from = end;
        } else {
            from = begin + 1;
        }
    }
}

// Writes `wrapped` to `out`, with each range of `plain` between the
// highlight codes. `wrapped` is `plain` with some blanks turned into a
// newline and a tab, which is the only way the two differ.
void write_highlighted(FILE* out, std::string_view plain, std::string_view wrapped,
                       const std::vector<Range>& ranges) {
    size_t i = 0;  // position in plain
    size_t j = 0;  // the same position in wrapped
    size_t written = 0;
    auto advance_to = [&](size_t target) {
        while (i < target && j < wrapped.size()) {
            j += (plain[i] == wrapped[j]) ? 1 : 2;
            ++i;
        }
        if (j > wrapped.size()) j = wrapped.size();
    };
    for (const Range& range : ranges) {
        advance_to(range.begin);
        std::fwrite(wrapped.data() + written, 1, j - written, out);
        std::fputs(highlight_on, out);
        written = j;
        advance_to(range.end);
        std::fwrite(wrapped.data() + written, 1, j - written, out);
        std::fputs(highlight_off, out);
        written = j;
    }
    std::fwrite(wrapped.data() + written, 1, wrapped.size() - written, out);
}

// Patterns are compiled and matched in the "C" locale whatever locale line
// editing has set, so a pattern finds the same bytes at the prompt as on the
// command line, and case is ignored for ASCII letters only.
struct CLocale {
    CLocale() {
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        previous = c != locale_t(0) ? ::uselocale(c) : locale_t(0);
    }
    ~CLocale() {
        if (previous != locale_t(0)) ::uselocale(previous);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    locale_t previous;
};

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

bool compile_search_pattern(SearchPattern& pattern, const char* text, std::string& error) {
    free_search_pattern(pattern);
    CLocale c_locale;
    if (pattern_expansion(text, max_pattern_expansion) > max_pattern_expansion) {
        // Stacked repetitions would make the compiled pattern exhaust memory.
        error = "pattern too complex";
        return false;
    }
    if (has_back_reference(text)) {
        // Matching them backtracks, and can take seconds on every verse.
        error = "back-references are not supported";
        return false;
    }
    int code = ::regcomp(&pattern.filter, text, REG_EXTENDED | REG_ICASE | REG_NOSUB);
    if (code != 0) {
        char message[256];
        ::regerror(code, &pattern.filter, message, sizeof message);
        ::regfree(&pattern.filter);
        error = message;
        return false;
    }
    code = ::regcomp(&pattern.locate, text, REG_EXTENDED | REG_ICASE);
    if (code != 0) {
        char message[256];
        ::regerror(code, &pattern.locate, message, sizeof message);
        ::regfree(&pattern.locate);
        ::regfree(&pattern.filter);
        error = message;
        return false;
    }
    pattern.compiled = true;
    pattern.literal = is_literal(text);
    pattern.folded.clear();
    if (pattern.literal) {
        for (const char* p = text; *p; ++p) {
            pattern.folded.push_back(
                static_cast<char>(ascii_lower(static_cast<unsigned char>(*p))));
        }
    }
    return true;
}

void free_search_pattern(SearchPattern& pattern) {
    if (!pattern.compiled) return;
    ::regfree(&pattern.filter);
    ::regfree(&pattern.locate);
    pattern.compiled = false;
}

bool search_matches(const SearchPattern& pattern, std::string_view text) {
    text = matched_part(text);
    if (pattern.literal) return find_folded(text, 0, pattern.folded) != nullptr;
    regmatch_t match;
    return run_regex(pattern.filter, text, 0, match);
}

SearchResult search_books(const SearchPattern& pattern, int first, int last,
                          const SearchOutput& output) {
    CLocale c_locale;
    SearchResult result;
    Unreadable unreadable;
    std::vector<Range> ranges;
    std::string saved_plain;
    static PieceReader reader;

    for (int book = first; book <= last; ++book) {
        std::string path = book_path(book);
        if (!open_pieces(reader, path.c_str())) {
            unreadable.add(path, "open", errno);
            continue;
        }
        const char* name = book_name(book);
        std::string_view piece;
        while (next_piece(reader, piece)) {
            if (interrupted()) break;
            const int column = settle_wrap_column();
            const VerseCursor before = verse_cursor;
            std::string_view plain = format_line(piece, no_wrap, verse_cursor);
            if (!search_matches(pattern, plain)) continue;

            const VerseCursor after = verse_cursor;
            std::string_view matched = matched_part(plain);
            if (output.highlight) locate_matches(pattern, matched, ranges);
            // A piece has fewer units than the column: no blank can break,
            // so the text is already what the reader prints.
            std::string_view text = plain;
            if (static_cast<size_t>(column) <= piece.size()) {
                if (output.highlight) saved_plain.assign(matched);
                VerseCursor again = before;
                text = format_line(piece, column, again);
                if (output.highlight) matched = saved_plain;
            }

            std::fprintf(output.screen, "%s %d:%-6d", name, after.chapter, after.verse);
            if (output.highlight) {
                write_highlighted(output.screen, matched, text, ranges);
            } else {
                std::fwrite(text.data(), 1, text.size(), output.screen);
            }
            if (output.copy != nullptr) {
                std::fprintf(output.copy, "%s %d:%-6d", name, after.chapter, after.verse);
                std::fwrite(text.data(), 1, text.size(), output.copy);
            }
            ++result.found;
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
