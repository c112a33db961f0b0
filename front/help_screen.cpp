/*
 * Prints the interactive help to stdout, taking the title and subtitle from the current edition's
 * profile and ending with the banner.
 */
#include "front/help_screen.h"

#include <cstdio>

#include "scripture/program_name.h"
#include "scripture/translation.h"

namespace lectoran {

void show_help() {
    const TranslationProfile& p = current_profile();
    std::printf("%s\n\n", p.title);
    // The subtitle is itself a printf format with program_name as its one argument, so a profile's
    // text may hold at most one conversion, of that argument's type, and must write a literal
    // percent sign doubled.
    std::printf(p.help_subtitle, program_name);
    std::printf("\n");
    std::printf("Usage:\n");
    std::printf("\n");
    std::printf("\tbook [chapter [verse  [end-verse] ] ]\n");
    std::printf("\t>filename - write output to filename\n");
    std::printf("\t!command  - execute command\n");
    std::printf("\tweb       - Switch to WEB translation\n");
    std::printf("\tkjv       - Switch to KJV translation\n");
    std::printf("\tdrv       - Switch to DRV translation\n");
    std::printf("\tlat       - Switch to Vulgate (Lating) translation\n");
    std::printf("\t*quit     - end program\n");
    std::printf("\t*wrap 99  - set wrap at column 99 (set to large number to turn off\n");
    std::printf("\t?         - this summary\n");
    std::printf("\t*books    - list books\n");
    std::printf("\n");
    print_banner();
}

}  // namespace lectoran
