/*
 * Turns edition words, from the prompt or from leading command-line options, into the state's
 * parallel editions. Both ways parse into a local list and set the state only on success, so bad
 * words leave the earlier editions in force. The option functions step the caller's argc and args
 * past what they used.
 */
#include "front/parallel_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front/diagnostics.h"
#include "scripture/ascii.h"
#include "scripture/parallel_editions.h"
#include "scripture/scan_int.h"
#include "scripture/translation.h"

namespace lectoran {

void answer_with_words(ReadingState& state, const char* words) {
    std::vector<Translation> editions;
    std::string why;
    if (parse_edition_words(words, editions, why)) {
        set_parallel_editions(state, editions);
    } else {
        report_error("*with %s", why.c_str());
    }
    // Printed after bad words too, showing the editions that still hold.
    std::printf("%s\n", parallel_editions_answer(state).c_str());
}

void take_columns_option(int& argc, char**& args, ScreenFit& screen) {
    if (argc < 1 || std::strcmp(args[0], "--columns") != 0) return;
    screen.columns = true;
    --argc;
    ++args;
}

bool take_with_option(ReadingState& state, int& argc, char**& args) {
    if (argc < 1) return true;
    const char* words = nullptr;
    int used = 1;
    if (std::strncmp(args[0], "--with=", 7) == 0) {
        words = args[0] + 7;
    } else if (std::strcmp(args[0], "--with") == 0) {
        if (argc < 2) {
            report_error("--with: no editions given (%s)", edition_words());
            return false;
        }
        words = args[1];
        // The list is an argument of its own here: "--with kjv,drv gen" takes argc from 3 to 1,
        // leaving args at "gen".
        used = 2;
    } else {
        return true;
    }
    std::vector<Translation> editions;
    std::string why;
    if (!parse_edition_words(words, editions, why)) {
        report_error("--with %s", why.c_str());
        return false;
    }
    set_parallel_editions(state, editions);
    argc -= used;
    args += used;
    return true;
}

}  // namespace lectoran
