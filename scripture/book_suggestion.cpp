#include "scripture/book_suggestion.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "scripture/ascii.h"
#include "scripture/book_identity.h"

namespace lectoran {

namespace {

// `name` in lower case without its blanks: "Song of Songs" is "songofsongs".
std::string folded(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        if (*p != ' ')
            out.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(*p))));
    }
    return out;
}

// How near `word` is to `name` or to a beginning of it about as long as the
// word (one letter shorter or longer included), since a word is looked up as
// a beginning of a name: twice the edits, and one more when only a beginning
// is that near, so that "jhon" means John, not Jonah ("jon").
int nearness(const std::string& word, const std::string& name) {
    int best = INT_MAX;
    const size_t n = word.size();
    for (size_t k = n > 1 ? n - 1 : 1; k <= n + 1; ++k) {
        const size_t length = std::min(k, name.size());
        const int whole = length == name.size() ? 0 : 1;
        best = std::min(best, 2 * spelling_distance(word.data(), n, name.data(), length) + whole);
        if (length == name.size()) break;
    }
    return best;
}

// The most edits a word of `length` letters may be from a name: none for a
// short word, whose near names are too many to mean anything.
int edits_allowed(size_t length) {
    if (length <= 3) return 0;
    return length <= 5 ? 1 : 2;
}

}  // namespace

int spelling_distance(const char* a, size_t n, const char* b, size_t m) {
    // Optimal string alignment: three rows of the edit-distance table.
    std::vector<int> before(m + 1), last(m + 1), row(m + 1);
    for (size_t j = 0; j <= m; ++j)
        last[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        const unsigned char ai = ascii_lower(static_cast<unsigned char>(a[i - 1]));
        for (size_t j = 1; j <= m; ++j) {
            const unsigned char bj = ascii_lower(static_cast<unsigned char>(b[j - 1]));
            const int cost = ai == bj ? 0 : 1;
            int d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            if (i > 1 && j > 1 && ai == ascii_lower(static_cast<unsigned char>(b[j - 2])) &&
                ascii_lower(static_cast<unsigned char>(a[i - 2])) == bj)
                d = std::min(d, before[j - 2] + 1);
            row[j] = d;
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[m];
}

std::vector<int> likely_books(Translation t, const char* word) {
    const int count = profile_of(t).books.count;
    if (int named = book_named(t, word); named != 0) return {named};
    const std::string w = folded(word);
    // Far longer than any name, a word is near none.
    if (w.empty() || w.size() > 40) return {};
    std::vector<int> books;
    int best = 2 * edits_allowed(w.size()) + 1;
    for (int b = 1; b <= count; ++b) {
        int d = nearness(w, folded(profile_of(t).books.names[b]));
        if (const BookIdentity* id = book_identity(t, b); id != nullptr) {
            d = std::min(d, nearness(w, folded(id->osis)));
            for (const char* name : id->names) {
                if (name != nullptr) d = std::min(d, nearness(w, folded(name)));
            }
        }
        if (d > best) continue;
        if (d < best) {
            best = d;
            books.clear();
        }
        if (d == best) books.push_back(b);
    }
    return books;
}

}  // namespace lectoran
