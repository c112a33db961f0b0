/*
 * Writes the help, book-list, banner and edition-switch texts to standard output. Each function
 * takes the edition as an argument and reads its wording from that edition's profile, keeping no
 * state between calls; both full screens end through print_banner.
 */
#include "front/screens.h"

#include <cstdio>

#include "front/program_name.h"
#include "scripture/translation.h"

namespace lectoran {

void show_help(Translation t) {
    const TranslationProfile& p = profile_of(t);
    std::printf("%s\n\n", p.title);
    // The profile's text is itself the format, so every edition's help_subtitle must fit exactly
    // one string argument.
    std::printf(p.help_subtitle, program_name());
    std::printf("\n");
    std::printf("Usage:\n");
    std::printf("\n");
    std::printf("\tbook [chapter [verse  [end-verse] ] ]\n");
    std::printf("\t>filename - write output to filename\n");
    std::printf("\t!command  - execute command\n");
    // Padding to nine columns lines the dashes up with the fixed rows: "*quit" gets four blanks,
    // then the one before the dash.
    for (Translation e : all_editions) {
        const TranslationProfile& edition = profile_of(e);
        std::printf("\t%-9s - Switch to %s translation\n", edition.command_word,
                    edition.switch_screen_name);
    }
    std::printf("\t*quit     - end program\n");
    std::printf("\t*wrap 99  - set wrap at column 99 (set to large number to turn off\n");
    std::printf("\t?         - this summary\n");
    std::printf("\t*books    - list books\n");
    std::printf("\n");
    print_banner(t);
}

void show_book_list(Translation t) {
    const TranslationProfile& p = profile_of(t);
    std::printf("%s\n\n", p.title);
    // Books count from 1, three to a row: a count of 66 gives rows starting at 1, 4, up to 64.
    for (int i = 1; i <= p.books.count; i += 3) {
        std::printf("%3d : %15s\t", i, book_name(t, i));
        std::printf("%3d : %15s\t", i + 1, book_name(t, i + 1));
        std::printf("%3d : %15s\n", i + 2, book_name(t, i + 2));
    }
    std::printf("\n\n%s - print portions of the Bible\n", program_name());
    std::printf("\n");
    std::printf("Usage:\n");
    std::printf("\n");
    std::printf("%s book|book-number [chapter [verse  [end-verse] ] ]\n", program_name());
    std::printf("\n");
    print_banner(t);
}

void print_banner(Translation t) {
    // An edition's banner_format must take these three values in this order.
    std::printf(profile_of(t).banner_format, version_major, version_minor, release_date);
}

void announce_translation(Translation t) {
    std::printf("[Running %s ]\n", profile_of(t).title);
}

}  // namespace lectoran
