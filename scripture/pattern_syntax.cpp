#include "scripture/pattern_syntax.h"

#include <cstring>
#include <vector>

#include "scripture/ascii.h"
#include "scripture/search_fold.h"

namespace lectoran {

namespace {

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Skips a POSIX bracket expression at p (just past the '['), where a
// backslash stands for itself; returns the position after its closing ']',
// or the end of the text.
const char* skip_posix_bracket(const char* p) {
    if (*p == '^') ++p;
    if (*p == ']') ++p;
    while (*p && *p != ']') {
        if (*p == '[' && (p[1] == ':' || p[1] == '.' || p[1] == '=')) {
            char kind = p[1];
            p += 2;
            while (*p && !(*p == kind && p[1] == ']'))
                ++p;
            if (*p) p += 2;
        } else {
            ++p;
        }
    }
    return *p ? p + 1 : p;
}

// Skips a character class of the engine at `at` (just past the '['), where a
// backslash escapes the next character; returns the position after its
// closing ']', or npos when it is not closed.
size_t skip_engine_class(std::string_view p, size_t at) {
    if (at < p.size() && p[at] == '^') ++at;
    if (at < p.size() && p[at] == ']') ++at;
    while (at < p.size() && p[at] != ']') {
        if (p[at] == '\\') {
            at += 2;
        } else if (p[at] == '[' && at + 1 < p.size() && p[at + 1] == ':') {
            size_t close = p.find(":]", at + 2);
            if (close == std::string_view::npos) return std::string_view::npos;
            at = close + 2;
        } else {
            ++at;
        }
    }
    return at < p.size() ? at + 1 : std::string_view::npos;
}

// When a count "{m}", "{m,}" or "{m,n}" (or "{,n}") begins at `at`, the
// position after it; else npos, and the '{' stands for itself.
size_t after_count(std::string_view p, size_t at) {
    size_t i = at + 1;
    bool digits = false;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9')
        ++i, digits = true;
    if (i < p.size() && p[i] == ',') {
        ++i;
        while (i < p.size() && p[i] >= '0' && p[i] <= '9')
            ++i, digits = true;
    }
    return digits && i < p.size() && p[i] == '}' ? i + 1 : std::string_view::npos;
}

// ASCII letters, digits and '_': what the matcher's word boundary and grep's
// word marks take as the characters of a word.
bool is_word_byte(unsigned char c) {
    return is_ascii_alnum(c) || c == '_';
}

// The length of the character at text[at], and in `out` (`written` bytes)
// what it stands for in the engine pattern: folded when `fold` is set.
size_t character_at(std::string_view text, size_t at, bool fold, char* out, size_t& written) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    size_t length = fold_character(p, text.size() - at, out, written);
    if (length != 0 && !fold) {
        std::memcpy(out, p, length);
        written = length;
    }
    if (length == 0) {
        out[0] = static_cast<char>(*p);
        written = length = 1;
    }
    return length;
}

// The side of the literal character at text[at] (by what it folds into;
// other bytes of 0x80 and above are no word characters to the matcher, and
// a mark, which folds into nothing, leaves the side unknown).
WordSide literal_side(std::string_view text, size_t at, bool fold) {
    char folded[max_fold];
    size_t written = 0;
    character_at(text, at, fold, folded, written);
    if (written == 0) return WordSide::unknown;
    return is_word_byte(static_cast<unsigned char>(folded[0])) ? WordSide::word
                                                               : WordSide::non_word;
}

// The side of what the escape at text[at] (a backslash) matches.
WordSide escape_side(std::string_view text, size_t at, bool fold) {
    const unsigned char c = static_cast<unsigned char>(text[at + 1]);
    if (c == 'w' || c == 'd') return WordSide::word;
    if (c == 'W' || c == 's') return WordSide::non_word;
    if (is_ascii_alnum(c)) return WordSide::unknown;
    return literal_side(text, at + 1, fold);
}

// Where the atom that begins at text[at] ends, past a whole character or an
// escape.
size_t atom_end(std::string_view text, size_t at) {
    if (text[at] == '\\') ++at;
    if (at >= text.size()) return at;
    char folded[max_fold];
    size_t written = 0;
    return at + character_at(text, at, false, folded, written);
}

// The side of the character that the pattern from text[at] on must match
// first, past zero-width marks; `non_word` at the end of the text (a '$'),
// `unknown` where what follows does not settle it (a group, a class, any
// character, an atom that may be left out, the end of an alternative or of
// the pattern).
WordSide side_at(std::string_view text, size_t at, bool fold) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\') {
            if (at + 1 >= text.size()) return WordSide::unknown;
            if (std::strchr("<>bB", text[at + 1]) != nullptr) {
                at += 2;
                continue;
            }
        } else if (c == '$') {
            return WordSide::non_word;
        } else if (std::strchr("()|[.^*+?", c) != nullptr ||
                   (c == '{' && after_count(text, at) != std::string_view::npos)) {
            return WordSide::unknown;
        }
        const WordSide side =
            c == '\\' ? escape_side(text, at, fold) : literal_side(text, at, fold);
        const size_t end = atom_end(text, at);
        if (end < text.size() &&
            (text[end] == '*' || text[end] == '?' ||
             (text[end] == '{' && after_count(text, end) != std::string_view::npos)))
            return WordSide::unknown;  // it may be left out
        return side;
    }
    return WordSide::unknown;  // the match may end here, before anything
}

}  // namespace

bool has_back_reference(const char* ere) {
    for (const char* p = ere; *p;) {
        char c = *p++;
        if (c == '[') {
            p = skip_posix_bracket(p);
        } else if (c == '\\' && *p) {
            if (*p >= '1' && *p <= '9') return true;
            ++p;
        }
    }
    return false;
}

namespace {

// The engine pattern being written, with the capturing groups opened in it.
struct EngineText {
    std::string out;
    int groups = 0;
};

// Copies the characters of text[from, to) as the engine pattern takes them
// (folded when `fold` is set). Outside a class, a character that folds into
// other than one character is grouped when a repetition follows it, so that
// the repetition takes all of it.
void copy_folded(std::string_view text, size_t from, size_t to, bool in_class, bool fold,
                 EngineText& engine) {
    while (from < to) {
        char folded[max_fold];
        size_t written = 0;
        from += character_at(text.substr(0, to), from, fold, folded, written);
        bool repeated =
            !in_class && from < text.size() && std::strchr("?*+{", text[from]) != nullptr;
        const unsigned char lead = static_cast<unsigned char>(folded[0]);
        const size_t first_length = written == 0  ? 0
                                    : lead < 0x80 ? 1
                                    : lead < 0xE0 ? 2
                                    : lead < 0xF0 ? 3
                                                  : 4;
        if (written > 0 && first_length == written) repeated = false;  // one character
        if (repeated) {
            engine.out.push_back('(');
            ++engine.groups;
        }
        engine.out.append(folded, written);
        if (repeated) engine.out.push_back(')');
    }
}

// Writes the start (`start`) or end of a word, \< or \>, whose text goes on
// at `after`, matched just after what is `before`.
void put_word_edge(std::string_view text, size_t after, bool start, WordSide before, bool fold,
                   std::vector<WordEdge>* edges, EngineText& engine) {
    // A start of a word has a non-word before it and a word character after
    // it; an end the other way round.
    const WordSide need_before = start ? WordSide::non_word : WordSide::word;
    const WordSide need_after = start ? WordSide::word : WordSide::non_word;
    const WordSide next = side_at(text, after, fold);
    if ((before != WordSide::unknown && before != need_before) ||
        (next != WordSide::unknown && next != need_after)) {
        engine.out.append("\\b\\B");  // never holds
    } else if (before != WordSide::unknown || next != WordSide::unknown) {
        engine.out.append("\\b");  // one side settled makes the boundary the right one
    } else if (edges != nullptr) {
        edges->push_back({++engine.groups, start});
        engine.out.append("()\\b");
    } else {
        engine.out.append("\\b");
    }
}

// What the atom at text[i] (no class, escape or count) leaves matched last.
WordSide side_after_atom(std::string_view text, size_t i, bool fold, WordSide before) {
    const char c = text[i];
    if (c == '^') return WordSide::non_word;  // the start of the text
    if (c == '+') return before;              // what was matched last is matched again
    if (std::strchr("()|.$*?{", c) != nullptr) return WordSide::unknown;
    return literal_side(text, i, fold);
}

}  // namespace

std::string engine_pattern(const char* ere, std::vector<WordEdge>* edges, bool fold) {
    const std::string_view text(ere);
    EngineText engine;
    engine.out.reserve(text.size());
    WordSide before = WordSide::unknown;  // what the pattern matched just before here
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '[') {
            // A class is copied as it is: its '<' and '>' stand for
            // themselves. No folded character holds a byte that shapes it.
            size_t after = skip_engine_class(text, i + 1);
            if (after == std::string_view::npos) after = text.size();
            copy_folded(text, i, after, true, fold, engine);
            i = after;
            before = WordSide::unknown;
        } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '<' || text[i + 1] == '>')) {
            put_word_edge(text, i + 2, text[i + 1] == '<', before, fold, edges, engine);
            i += 2;
        } else if (c == '\\' && i + 1 < text.size()) {
            before = escape_side(text, i, fold);
            ++i;
            if (static_cast<unsigned char>(text[i]) >= 0x80) {
                // An escaped character outside ASCII is that character.
                const size_t end = atom_end(text, i);
                copy_folded(text, i, end, false, fold, engine);
                i = end;
            } else {
                engine.out.push_back('\\');
                engine.out.push_back(text[i++]);
            }
        } else if (c == '{' && after_count(text, i) != std::string_view::npos) {
            const size_t after = after_count(text, i);
            engine.out.append(text.substr(i, after - i));
            i = after;
            before = WordSide::unknown;  // the atom counted may be left out
        } else {
            if (c == '(') ++engine.groups;
            before = side_after_atom(text, i, fold, before);
            const size_t end = atom_end(text, i);
            copy_folded(text, i, end, false, fold, engine);
            i = end;
        }
    }
    return engine.out;
}

bool is_literal_pattern(std::string_view pattern) {
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::strchr(".[]()*+?{}|^$\\", u) != nullptr) return false;
    }
    return true;
}

std::string required_fragment(std::string_view p) {
    std::string best, run;
    auto end_run = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    int depth = 0;
    for (size_t i = 0; i < p.size();) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\\') {
            if (i + 1 >= p.size()) return "";
            const unsigned char next = static_cast<unsigned char>(p[i + 1]);
            // Escaped punctuation is one character; of the letters only the
            // classes and word boundaries are known here.
            if (is_ascii_alnum(next) && std::strchr("bBwWsSdD", next) == nullptr) return "";
            if (depth == 0) end_run();
            i += 2;
            continue;
        }
        if (c == '[') {
            size_t after = skip_engine_class(p, i + 1);
            if (after == std::string_view::npos) return "";
            if (depth == 0) end_run();
            i = after;
            continue;
        }
        if (c == '(') {
            if (depth == 0) end_run();
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            if (--depth < 0) return "";
            ++i;
            continue;
        }
        if (c == '|' && depth == 0) return "";
        if (depth > 0) {
            ++i;
            continue;
        }
        if (c == '?' || c == '*' || c == '+' ||
            (c == '{' && after_count(p, i) != std::string_view::npos)) {
            // A repetition of a group, a class or an escape, which ended the
            // run already; what a count holds is no text.
            end_run();
            i = c == '{' ? after_count(p, i) : i + 1;
            continue;
        }
        // The repetitions that follow this character: with any of "?", "*" or a count it may be
        // left out (a count may be 0, and what it holds is no text); with "+" alone it stands once
        // at least, and the run ends after it.
        size_t next = i + 1;
        bool optional = false, repeated = false;
        while (next < p.size() && std::strchr("?*+{", p[next]) != nullptr) {
            if (p[next] == '{') {
                const size_t after = after_count(p, next);
                if (after == std::string_view::npos) break;  // a '{' of the text
                optional = true;
                next = after;
            } else {
                (p[next] == '+' ? repeated : optional) = true;
                ++next;
            }
        }
        if (is_ascii_alnum(c) && !optional) {
            run.push_back(static_cast<char>(ascii_lower(c)));
            if (repeated) end_run();
        } else {
            end_run();
        }
        i = next;
    }
    if (depth != 0) return "";
    end_run();
    return best;
}

}  // namespace lectoran
