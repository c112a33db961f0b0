// What the King James edition (invoked as pikrel) prints around the passages
// in the fault tests, built from the catalogue's texts, and the passages of
// the fixture book tests/fixtures/faults/kjv.dir/1.kjv.
#pragma once

#include <string>

#include "support/screens.h"

namespace lectoran::faults {

inline std::string help_screen() {
    return testing::help_screen(testing::kjv, "pikrel");
}

inline const std::string prompt = "\nPikrel> ";
using testing::farewell;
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
