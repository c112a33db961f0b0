// Search results on a terminal are highlighted unless NO_COLOR is set to
// something (an empty NO_COLOR does not count) or TERM is dumb or unset: the
// reader runs with a pseudo-terminal as its standard output.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::TempDir;

// What `snowler gen/verse one` prints to a raw terminal, with NO_COLOR and TERM
// as given (null: unset).
std::string search_on_terminal(const std::string& dir, const char* no_color, const char* term) {
    std::string program = testing::reader_binary();
    char name[] = "snowler";
    char pattern[] = "gen/verse one";
    char* argv[] = {name, pattern, nullptr};
    int controller = -1;
    pid_t pid = ::forkpty(&controller, nullptr, nullptr, nullptr);
    if (pid < 0) return "forkpty failed";
    if (pid == 0) {
        termios mode;
        if (::tcgetattr(1, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(1, TCSANOW, &mode);
        }
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::unsetenv("LECTORAN_TEXTS");
        if (no_color) ::setenv("NO_COLOR", no_color, 1); else ::unsetenv("NO_COLOR");
        if (term) ::setenv("TERM", term, 1); else ::unsetenv("TERM");
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    std::string out;
    char chunk[4096];
    for (ssize_t got; (got = ::read(controller, chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<size_t>(got));
    ::close(controller);
    int status;
    ::waitpid(pid, &status, 0);
    return out;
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
        {nullptr, "xterm", true}, {"", "xterm", true},     {"1", "xterm", false},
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
