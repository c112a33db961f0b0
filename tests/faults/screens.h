// What the King James edition (invoked as pikrel) prints around the passages
// in the fault tests, built from the catalogue's texts, and the passages of
// the fixture book tests/fixtures/faults/kjv.dir/1.kjv.
#pragma once

#include <cstdio>
#include <string>

#include "scripture/translation.h"

namespace lectoran::faults {

inline std::string banner() {
    char text[512];
    std::snprintf(text, sizeof text, profile_of(Translation::Kjv).banner_format, version_major,
                  version_minor, release_date);
    return text;
}

inline std::string help_screen() {
    return "Pikrel : King James Bible Lectoran\n\n"
           "\n\npikrel - print portions of the KJV Bible\n"
           "\n"
           "Usage:\n"
           "\n"
           "\tbook [chapter [verse  [end-verse] ] ]\n"
           "\t>filename - write output to filename\n"
           "\t!command  - execute command\n"
           "\tweb       - Switch to WEB translation\n"
           "\tkjv       - Switch to KJV translation\n"
           "\tdrv       - Switch to DRV translation\n"
           "\tlat       - Switch to Vulgate (Lating) translation\n"
           "\t*quit     - end program\n"
           "\t*wrap 99  - set wrap at column 99 (set to large number to turn off\n"
           "\t?         - this summary\n"
           "\t*books    - list books\n"
           "\n" +
           banner();
}

inline const std::string prompt = "\nPikrel> ";
inline const std::string farewell = "\nGoodbye from Lectoran.\n";
inline const std::string looking = "Looking for Genesis \n";
inline const std::string gen_1_1 = "1:1     | In the beginning.\n";
inline const std::string gen_1_2 = "1:2     | And the earth.\n";
inline const std::string genesis = looking + "0:0     Genesis\n" + "1:0     \n" + gen_1_1 +
                                   gen_1_2 + "2:0     \n" + "2:1     | Thus the heavens.\n";

// A whole session: the help screen, then for each line typed its prompt and
// what it printed, then the last prompt (at which input ended or "*quit" was
// typed) and the farewell.
inline std::string session(std::initializer_list<std::string> answers) {
    std::string text = help_screen();
    for (const std::string& a : answers)
        text += prompt + a;
    return text + prompt + farewell;
}

}  // namespace lectoran::faults
