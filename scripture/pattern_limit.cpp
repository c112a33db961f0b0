#include "scripture/pattern_limit.h"

#include <vector>

namespace lectoran {

namespace {

// Sizes are kept below `cap`, so that sums and products never overflow.
struct Sizes {
    size_t cap;
    size_t add(size_t a, size_t b) const { return a + b > cap ? cap : a + b; }
    size_t times(size_t a, size_t b) const {
        if (a == 0 || b == 0) return 0;
        return a > cap / b ? cap : a * b;
    }
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads an interval "{m}", "{m,}" or "{m,n}" at p (just past the '{'); on
// success sets `copies` to the copies the compiler makes and returns the
// position after the '}'; otherwise returns null.
const char* read_interval(const char* p, size_t cap, size_t& copies) {
    size_t low = 0, high = 0;
    bool has_low = false, has_high = false, comma = false;
    for (; is_digit(*p); ++p, has_low = true)
        low = low > cap ? cap : low * 10 + (*p - '0');
    if (*p == ',') {
        comma = true;
        for (++p; is_digit(*p); ++p, has_high = true)
            high = high > cap ? cap : high * 10 + (*p - '0');
    }
    if (*p != '}' || (!has_low && !has_high)) return nullptr;
    if (!comma) high = low;
    // "{m,}" is m copies and a starred one.
    copies = comma && !has_high ? low + 1 : (high > low ? high : low);
    if (copies == 0) copies = 1;
    return p + 1;
}

// Skips a bracket expression at p (just past the '['); returns the position
// after its closing ']', or the end of the text.
const char* skip_bracket(const char* p) {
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

}  // namespace

size_t pattern_expansion(const char* ere, size_t limit) {
    const Sizes s{limit + 1};
    // Per open group: the size of the finished elements and of the last one,
    // which a following repetition multiplies.
    struct Level {
        size_t done = 0, last = 0;
    };
    std::vector<Level> levels(1);
    const char* p = ere;
    while (*p) {
        Level& level = levels.back();
        char c = *p++;
        size_t copies = 0;
        const char* after_interval = c == '{' ? read_interval(p, s.cap, copies) : nullptr;
        if (c == '+') {
            level.last = s.times(level.last, 2);
        } else if (c == '*' || c == '?') {
            // One copy, optional or starred.
        } else if (after_interval != nullptr) {
            level.last = s.times(level.last, copies);
            p = after_interval;
        } else if (c == '(') {
            levels.push_back(Level{});
        } else if (c == ')' && levels.size() > 1) {
            size_t group = s.add(s.add(level.done, level.last), 1);
            levels.pop_back();
            levels.back().done = s.add(levels.back().done, levels.back().last);
            levels.back().last = group;
        } else if (c == '|') {
            level.done = s.add(level.done, level.last);
            level.last = 0;
        } else {
            if (c == '[') p = skip_bracket(p);
            if (c == '\\' && *p) ++p;
            level.done = s.add(level.done, level.last);
            level.last = 1;
        }
    }
    size_t total = 0;
    for (const Level& level : levels)
        total = s.add(total, s.add(level.done, level.last));
    return total;
}

bool has_back_reference(const char* ere) {
    for (const char* p = ere; *p;) {
        char c = *p++;
        if (c == '[') {
            p = skip_bracket(p);
        } else if (c == '\\' && *p) {
            if (*p >= '1' && *p <= '9') return true;
            ++p;
        }
    }
    return false;
}

}  // namespace lectoran
