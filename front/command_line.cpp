#include "front/command_line.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "front/book_errors.h"
#include "front/diagnostics.h"
#include "front/pager.h"
#include "front/screens.h"
#include "front/search_request.h"
#include "front/usage.h"
#include "front/why_nothing.h"
#include "scripture/atomic_file.h"
#include "scripture/book_index.h"
#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/screen_fit.h"
#include "scripture/search_index.h"
#include "scripture/splitter.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

bool is_wrap_option(const char* arg) {
    return arg[0] == '-' && (arg[1] == 'w' || arg[1] == 'W');
}

// Removes every -w/-W option in place, each setting `wrap_column` (and
// noting in `screen` that a column was asked for), and
// returns the new count.
int remove_options(int argc, char** args, int& wrap_column, ScreenFit& screen) {
    int i = 0;
    while (i < argc) {
        if (is_wrap_option(args[i])) {
            scan_int(args[i] + 2, wrap_column);
            // A column asked for: the designed lines, at a terminal too.
            screen.column_set = true;
            for (int j = i; j + 1 < argc; ++j)
                args[j] = args[j + 1];
            --argc;
        } else {
            ++i;
        }
    }
    return argc;
}

// Writes edition `t`'s search index from its book files and says where; 0,
// or 1 after a message when it could not be made.
int make_index(Translation t) {
    // The index's tables grow by doubling on every thread. Kept in the
    // heaps rather than mapped afresh each time, the room a table outgrew
    // is taken again without fresh pages, and nothing is unmapped piece by
    // piece at the end.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::string why;
    if (!write_search_index(t, why)) {
        report_error("cannot make the search index: %s", why.c_str());
        return 1;
    }
    std::printf("made %s\n", search_index_path(t).c_str());
    return 0;
}

}  // namespace

int run_command_line(ReadingState& state, int argc, char** args) {
    argc = remove_options(argc, args, state.wrap_column, state.screen);
    if (argc > 0 && std::strcmp(args[0], "SPLIT") == 0) {
        // Stopped, the split leaves no temporary book behind.
        remove_unfinished_on_signals();
        const SplitResult split = split_source(state.edition, report_split_failure);
        report_split(split);
        return finish_stdout(split.status);
    }
    if (argc > 0 && std::strcmp(args[0], "--make-index") == 0)
        return finish_stdout(make_index(state.edition));
    // Every other answer goes through a pager at a terminal.
    start_pager(state.screen);
    if (argc == 0) {
        show_book_list(state.edition);
        return finish_paged(state.screen, 2);
    }

    PassageRequest request;
    request.book = resolve_book(state.edition, args[0]);
    if (argc > 1) scan_int(args[1], request.chapter);
    if (argc > 2) scan_int(args[2], request.verse);
    if (argc > 3) scan_int(args[3], request.end_verse);
    if (!is_book(state.edition, request.book)) {
        int status;
        // As with grep, lost output is trouble (2), like an unreadable file.
        if (answer_search_args(state, argc, args, status))
            return finish_paged(state.screen, status, 2);
        if (answer_info_option(state.edition, argc, args)) return finish_paged(state.screen, 0);
        say_no_book(state.edition, args[0], Asked::CommandLine);
        show_book_list(state.edition);
        return finish_paged(state.screen, 2);
    }
    // One request, then the end: nothing to remember the book file for.
    state.books.remember = false;
    bool printed = false;
    const FileStatus status = print_last_passage(state, stdout, request, &printed);
    report_book_file(state, status);
    bool read = status.ok();
    // Nothing but the "Looking for" line for a part the book lacks: say
    // which, and fail.
    if (read && !printed && !interrupted() && say_why_empty(state, request)) read = false;
    return finish_paged(state.screen, read ? 0 : 1);
}

}  // namespace lectoran
