#include "scripture/pattern_syntax.h"

#include <cstring>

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

std::string engine_pattern(const char* ere) {
    const std::string_view text(ere);
    std::string out;
    out.reserve(text.size());
    // Copies text[from, to) with the folded sequences replaced.
    auto copy_folded = [&](size_t from, size_t to) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
        while (from < to) {
            char folded;
            if (size_t length = fold_sequence(p + from, to - from, folded)) {
                out.push_back(folded);
                from += length;
            } else {
                out.push_back(text[from++]);
            }
        }
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '[') {
            // A class is copied as it is: its '<' and '>' stand for
            // themselves. The folded sequences hold no byte that shapes it.
            size_t after = skip_engine_class(text, i + 1);
            if (after == std::string_view::npos) after = text.size();
            copy_folded(i, after);
            i = after;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == '<' || text[i + 1] == '>') {
                out.append("\\b");
                i += 2;
            } else {
                // The escaped character, whole when it is a folded sequence.
                out.push_back('\\');
                ++i;
                char folded;
                size_t length = fold_sequence(
                    reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, folded);
                copy_folded(i, i + (length ? length : 1));
                i += length ? length : 1;
            }
        } else {
            size_t next = i + 1;
            while (next < text.size() && text[next] != '[' && text[next] != '\\')
                ++next;
            copy_folded(i, next);
            i = next;
        }
    }
    return out;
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
        // The repetitions that follow this character: with any of "?", "*" or a count it may be left out (a
        // count may be 0, and what it holds is no text); with "+" alone it
        // stands once at least, and the run ends after it.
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
