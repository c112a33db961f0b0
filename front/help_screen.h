// The interactive help screen.
#pragma once

namespace lectoran {

// Prints the title, the help subtitle, the usage lines and the banner.
void show_help();

}  // namespace lectoran
