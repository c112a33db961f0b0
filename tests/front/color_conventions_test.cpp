// Search results on a terminal are highlighted unless NO_COLOR is set to
// something (an empty NO_COLOR does not count) or TERM is dumb or unset: the
// reader runs with a pseudo-terminal as its standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/terminal.h"

namespace lectoran {
namespace {

using testing::TempDir;

// What `snowler gen/verse one` prints to a raw terminal, with NO_COLOR and TERM
// as given (null: unset).
std::string search_on_terminal(const std::string& dir, const char* no_color, const char* term) {
    testing::RunOptions o;
    o.args = {"gen/verse one"};
    o.cwd = dir;
    o.unset_env = {"LECTORAN_TEXTS", "NO_COLOR", "TERM"};
    if (no_color) o.env.push_back({"NO_COLOR", no_color});
    if (term) o.env.push_back({"TERM", term});
    return testing::run_on_terminal(o).out;
}

struct ColorCase {
    const char* no_color;
    const char* term;
    bool highlighted;
};

TEST(ColorConventions, NoColorAndTerm) {
    TempDir dir;
    testing::copy_fixture("prompt", dir.path);
    const std::string plain =
        "Genesis 1:1     | Web Genesis one, verse one.\n"
        "Genesis 2:1     | Web Genesis two, verse one.\n";
    const std::string bold =
        "Genesis 1:1     | Web Genesis one, \033[1mverse one\033[0m.\n"
        "Genesis 2:1     | Web Genesis two, \033[1mverse one\033[0m.\n";
    const ColorCase cases[] = {
        {nullptr, "xterm", true}, {"", "xterm", true},       {"1", "xterm", false},
        {nullptr, "dumb", false}, {nullptr, nullptr, false}, {"", "dumb", false},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(search_on_terminal(dir.path, c.no_color, c.term), c.highlighted ? bold : plain)
            << "NO_COLOR=" << (c.no_color ? c.no_color : "(unset)")
            << " TERM=" << (c.term ? c.term : "(unset)");
    }
}

}  // namespace
}  // namespace lectoran
