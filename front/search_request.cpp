#include "front/search_request.h"

#include <unistd.h>

#include <cinttypes>
#include <cstring>
#include <string_view>

#include "front/book_errors.h"
#include "front/diagnostics.h"
#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/book_identity.h"
#include "scripture/interrupt.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/search.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// `head` is the first word (interactive) or the first argument, `slash` the
// first "/" in it. Fills the scope; false when the head names a book or the
// text before the "/" names none. The scope is read as a passage request's
// book first; when that finds none, it may be the book's usual English name
// or its OSIS id ("Psalms", "Rev", "Ecclesiasticus").
bool read_scope(Translation t, std::string_view head, size_t slash, SearchRequest& request) {
    if (is_book(t, resolve_book(t, std::string(head).c_str()))) return false;
    if (slash == 0) return true;  // the book, if any, is the one "*in" named
    request.book = scope_book(t, std::string(head.substr(0, slash)).c_str());
    return is_book(t, request.book);
}

// What leads a search: "*in BOOK" and "*exact" at the prompt, "--in=BOOK"
// (or "--in BOOK") and "--exact" on the command line, each at most once,
// in any order.
struct Lead {
    const char* in_word;     // "*in" or "--in"
    const char* exact_word;  // "*exact" or "--exact"
    const char* all_word;    // "*all" or "--all"
    bool options = false;    // any were given
    bool failed = false;     // one was wrong, and was said on stderr
};

// Takes the lead `word` (and, after "*in" or "--in", `next`, the word after
// it: true in `used_next` when it was used); false when `word` is none. A
// book that is missing or names none is said on stderr.
bool take_lead(Translation t, Lead& lead, const std::string& word, const char* next,
               bool& used_next, SearchRequest& request) {
    used_next = false;
    const size_t in_length = std::strlen(lead.in_word);
    std::string book;
    if (equal_nocase(word.c_str(), lead.exact_word)) {
        request.exact = true;
        lead.options = true;
        return true;
    }
    if (equal_nocase(word.c_str(), lead.all_word)) {
        request.all = true;
        lead.options = true;
        if (request.book != 0) {
            report_error("%s searches every book of every edition: not with %s", lead.all_word,
                         lead.in_word);
            lead.failed = true;
        }
        return true;
    }
    if (word.size() > in_length && word[in_length] == '=' &&
        starts_with_nocase(word.c_str(), lead.in_word)) {
        book = word.substr(in_length + 1);
    } else if (equal_nocase(word.c_str(), lead.in_word)) {
        if (next != nullptr) book = next;
        used_next = true;
    } else {
        return false;
    }
    lead.options = true;
    if (book.empty()) {
        report_error("%s needs a book: %s 1john /love", lead.in_word, lead.in_word);
        lead.failed = true;
        return true;
    }
    if (request.all) {
        report_error("%s searches every book of every edition: not with %s", lead.all_word,
                     lead.in_word);
        lead.failed = true;
        return true;
    }
    request.book = scope_book(t, book.c_str());
    if (!is_book(t, request.book)) {
        report_error("%s: no book of the %s is named \"%s\"", lead.in_word, edition_name(t),
                     book.c_str());
        lead.failed = true;
    }
    return true;
}

// The words of `line` from `at` on, split at blanks: the next one, moving
// `at` past it and the blanks after it.
std::string next_word(const char* line, size_t& at) {
    const size_t start = at;
    while (line[at] != '\0' && !is_scan_space(static_cast<unsigned char>(line[at])))
        ++at;
    std::string word(line + start, at - start);
    while (is_scan_space(static_cast<unsigned char>(line[at])))
        ++at;
    return word;
}

struct Search {
    SearchPattern pattern;
};

// Compiles the request's pattern, reporting a bad one.
bool compile(const SearchRequest& request, Search& search) {
    std::string error;
    if (compile_search_pattern(search.pattern, request.pattern.c_str(), error, request.exact))
        return true;
    report_error("bad pattern: %s: %s", request.pattern.c_str(), error.c_str());
    return false;
}

SearchResult run(ReadingState& state, const SearchRequest& request, const Search& search,
                 FILE* copy) {
    SearchOutput output;
    output.screen = stdout;
    // Into a pager (less -R keeps colour) as on the terminal itself.
    output.highlight = state.screen.pager >= 0 ? colour_allowed() : highlight_wanted(stdout);
    output.copy = copy;
    if (request.all) {
        // The current edition first, then the others in table order, each
        // whose book folder is there.
        const Translation current = state.edition;
        SearchResult all;
        for (int turn = -1; turn < edition_count && !interrupted(); ++turn) {
            const Translation t = turn < 0 ? current : all_editions[turn];
            if (turn >= 0 && t == current) continue;
            std::string folder = book_path(t, 1, texts_folder(t));
            folder.resize(folder.rfind('/') + 1);
            if (::access(folder.c_str(), F_OK) != 0) continue;
            state.edition = t;
            output.label = profile_of(t).short_name;
            const SearchResult result =
                search_books(state, search.pattern, 1, profile_of(t).books.count, output);
            report_unreadable(state, result);
            all.found += result.found;
            all.read_failed = all.read_failed || result.read_failed;
        }
        state.edition = current;
        return all;
    }
    int first = request.book == 0 ? 1 : request.book;
    int last = request.book == 0 ? profile_of(state.edition).books.count : request.book;
    SearchResult result = search_books(state, search.pattern, first, last, output);
    report_unreadable(state, result);
    return result;
}

}  // namespace

void print_found(FILE* out, int64_t found) {
    std::fprintf(out, "\t%" PRId64 " found\n", found);
}

int search_status(const SearchResult& result) {
    return result.read_failed ? 2 : (result.found > 0 ? 0 : 1);
}

int scope_book(Translation t, const char* word) {
    int book = resolve_book(t, word);
    if (!is_book(t, book)) book = book_named(t, word);
    return is_book(t, book) ? book : 0;
}

bool search_from_line(Translation t, const char* line, SearchRequest& request) {
    if (line[0] == '\0' || is_scan_space(static_cast<unsigned char>(line[0]))) return false;
    // "*in BOOK" and "*exact" before the search.
    Lead lead{"*in", "*exact", "*all"};
    for (size_t at = 0;;) {
        size_t after = at;
        const std::string word = next_word(line, after);
        size_t after_next = after;
        const std::string next = next_word(line, after_next);
        bool used_next = false;
        if (!take_lead(t, lead, word, next.empty() ? nullptr : next.c_str(), used_next, request))
            break;
        if (lead.failed) return request.refused = true;
        at = used_next ? after_next : after;
        line += at;
        at = 0;
    }
    if (lead.options && line[0] != '/') {
        report_error("%s and %s come before a search: *in 1john /love", lead.in_word,
                     lead.exact_word);
        return request.refused = true;
    }
    size_t word_length = 0;
    while (line[word_length] && !is_scan_space(static_cast<unsigned char>(line[word_length])))
        ++word_length;
    std::string_view word(line, word_length);
    size_t slash = word.find('/');
    if (slash == std::string_view::npos) return false;
    if (!read_scope(t, word, slash, request)) return false;
    request.pattern.assign(line + slash + 1);
    return !request.pattern.empty();
}

bool search_from_args(Translation t, int argc, char* const* args, SearchRequest& request) {
    // "--in=BOOK" (or "--in BOOK") and "--exact" before the search.
    Lead lead{"--in", "--exact", "--all"};
    while (argc > 0) {
        bool used_next = false;
        if (!take_lead(t, lead, args[0], argc > 1 ? args[1] : nullptr, used_next, request)) break;
        if (lead.failed) return request.refused = true;
        args += used_next ? 2 : 1;
        argc -= used_next ? 2 : 1;
    }
    if (lead.options && (argc < 1 || args[0][0] != '/')) {
        report_error("%s and %s come before a search: --in=1john /love", lead.in_word,
                     lead.exact_word);
        return request.refused = true;
    }
    if (argc < 1) return false;
    std::string_view head(args[0]);
    size_t slash = head.find('/');
    if (slash == std::string_view::npos) return false;
    if (!read_scope(t, head, slash, request)) return false;
    request.pattern.assign(head.substr(slash + 1));
    for (int i = 1; i < argc; ++i) {
        if (!request.pattern.empty()) request.pattern.push_back(' ');
        request.pattern.append(args[i]);
    }
    return !request.pattern.empty();
}

bool answer_search_line(ReadingState& state, const char* line, FILE* copy) {
    SearchRequest request;
    if (!search_from_line(state.edition, line, request)) return false;
    if (request.refused) return true;
    Search search;
    if (!compile(request, search)) return true;
    SearchResult result = run(state, request, search, copy);
    if (take_interrupt()) {
        // Ctrl-C stopped it: its last line is ended, and what it found is
        // no whole count.
        std::fputc('\n', stdout);
        report_error("search stopped: %" PRId64 " found before Ctrl-C", result.found);
        return true;
    }
    print_found(stdout, result.found);
    if (copy != nullptr) print_found(copy, result.found);
    return true;
}

bool answer_search_args(ReadingState& state, int argc, char* const* args, int& status) {
    SearchRequest request;
    if (!search_from_args(state.edition, argc, args, request)) return false;
    Search search;
    if (request.refused || !compile(request, search)) {
        status = 2;
        return true;
    }
    SearchResult result = run(state, request, search, nullptr);
    status = search_status(result);
    return true;
}

}  // namespace lectoran
