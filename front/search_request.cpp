#include "front/search_request.h"

#include <cinttypes>
#include <cstring>
#include <string_view>

#include "scripture/book_identity.h"
#include "scripture/diagnostics.h"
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
bool read_scope(std::string_view head, size_t slash, SearchRequest& request) {
    if (is_book(resolve_book(std::string(head).c_str()))) return false;
    request.book = 0;
    if (slash == 0) return true;
    const std::string scope(head.substr(0, slash));
    request.book = resolve_book(scope.c_str());
    if (!is_book(request.book)) request.book = book_named(current_translation(), scope.c_str());
    return is_book(request.book);
}

struct Search {
    SearchPattern pattern;
};

// Compiles the request's pattern, reporting a bad one.
bool compile(const SearchRequest& request, Search& search) {
    std::string error;
    if (compile_search_pattern(search.pattern, request.pattern.c_str(), error)) return true;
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
    int first = request.book == 0 ? 1 : request.book;
    int last = request.book == 0 ? current_profile().books.count : request.book;
    return search_books(state, search.pattern, first, last, output);
}

}  // namespace

void print_found(FILE* out, int64_t found) {
    std::fprintf(out, "\t%" PRId64 " found\n", found);
}

int search_status(const SearchResult& result) {
    return result.read_failed ? 2 : (result.found > 0 ? 0 : 1);
}

bool search_from_line(const char* line, SearchRequest& request) {
    if (line[0] == '\0' || is_scan_space(static_cast<unsigned char>(line[0]))) return false;
    size_t word_length = 0;
    while (line[word_length] && !is_scan_space(static_cast<unsigned char>(line[word_length])))
        ++word_length;
    std::string_view word(line, word_length);
    size_t slash = word.find('/');
    if (slash == std::string_view::npos) return false;
    if (!read_scope(word, slash, request)) return false;
    request.pattern.assign(line + slash + 1);
    return !request.pattern.empty();
}

bool search_from_args(int argc, char* const* args, SearchRequest& request) {
    if (argc < 1) return false;
    std::string_view head(args[0]);
    size_t slash = head.find('/');
    if (slash == std::string_view::npos) return false;
    if (!read_scope(head, slash, request)) return false;
    request.pattern.assign(head.substr(slash + 1));
    for (int i = 1; i < argc; ++i) {
        if (!request.pattern.empty()) request.pattern.push_back(' ');
        request.pattern.append(args[i]);
    }
    return !request.pattern.empty();
}

bool answer_search_line(ReadingState& state, const char* line, FILE* copy) {
    SearchRequest request;
    if (!search_from_line(line, request)) return false;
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
    if (!search_from_args(argc, args, request)) return false;
    Search search;
    if (!compile(request, search)) {
        status = 2;
        return true;
    }
    SearchResult result = run(state, request, search, nullptr);
    status = search_status(result);
    return true;
}

}  // namespace lectoran
