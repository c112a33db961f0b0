// Entry point: the invocation name picks the edition; arguments make a
// one-shot request, no arguments the interactive prompt.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "front/book_errors.h"
#include "front/command_line.h"
#include "front/diagnostics.h"
#include "front/pager.h"
#include "front/parallel_command.h"
#include "front/program_name.h"
#include "front/prompt_loop.h"
#include "front/start_up.h"
#include "scripture/reading_state.h"
#include "scripture/standard_streams.h"

int main(int argc, char** argv) {
    // A standard descriptor the reader was started with closed would be
    // taken by the next file opened, the ">" file or a book file, and get
    // the messages or the screen output meant for it.
    if (!lectoran::open_closed_standard_streams()) return 1;
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    // The one reading state of the process, handed to all that reads.
    lectoran::ReadingState state;
    state.edition = lectoran::choose_translation_from_name(lectoran::program_name());
    state.parallels.tell = lectoran::report_parallel_failure;
    state.tell_index = lectoran::report_index_trouble;
    int count = argc > 0 ? argc - 1 : 0;
    char** args = argv + (argc > 0 ? 1 : 0);
    lectoran::find_terminal(state.screen);
    // A leading --with sets parallel editions, and a leading --columns (before
    // or after it) puts them side by side; the rest is read as without them.
    lectoran::take_columns_option(count, args, state.screen);
    if (!lectoran::take_with_option(state, count, args)) return lectoran::finish_stdout(2);
    lectoran::take_columns_option(count, args, state.screen);
    if (count == 0) return lectoran::run_prompt_loop(state);
    // A request that needs more memory than there is ends with a line that
    // says so after what it printed (the prompt says it and reads on).
    try {
        return lectoran::run_command_line(state, count, args);
    } catch (const std::bad_alloc&) {
        lectoran::report_error("cannot answer: %s", std::strerror(ENOMEM));
        return lectoran::finish_paged(state.screen, 2);
    }
}
