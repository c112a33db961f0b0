// When search matches are highlighted: only on a terminal, and not when
// NO_COLOR is set to something or TERM is dumb or unset.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>

#include "scripture/search.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// Both ends of a pseudo-terminal, the program's end as a stream.
struct Terminal {
    int controller = -1;
    FILE* stream = nullptr;
    Terminal() {
        int device = -1;
        if (::openpty(&controller, &device, nullptr, nullptr, nullptr) == 0) {
            stream = ::fdopen(device, "w");
        }
    }
    ~Terminal() {
        if (stream) std::fclose(stream);
        if (controller >= 0) ::close(controller);
    }
};

struct Case {
    const char* no_color;  // null: unset
    const char* term;      // null: unset
    bool highlighted;
};

TEST(HighlightWanted, FollowsNoColorAndTerm) {
    testing::SettingsGuard guard({"NO_COLOR", "TERM"});
    Terminal terminal;
    if (terminal.stream == nullptr) GTEST_SKIP() << "no pseudo-terminal here";
    const Case cases[] = {
        {nullptr, "xterm", true}, {"", "xterm", true},      {"1", "xterm", false},
        {"0", "xterm", false},    {nullptr, "dumb", false}, {nullptr, nullptr, false},
        {nullptr, "", false},     {"", "dumb", false},      {nullptr, "dumber", true},
    };
    for (const Case& c : cases) {
        if (c.no_color)
            ::setenv("NO_COLOR", c.no_color, 1);
        else
            ::unsetenv("NO_COLOR");
        if (c.term)
            ::setenv("TERM", c.term, 1);
        else
            ::unsetenv("TERM");
        EXPECT_EQ(highlight_wanted(terminal.stream), c.highlighted)
            << "NO_COLOR=" << (c.no_color ? c.no_color : "(unset)")
            << " TERM=" << (c.term ? c.term : "(unset)");
    }
}

TEST(HighlightWanted, NeverIntoAPipe) {
    testing::SettingsGuard guard({"NO_COLOR", "TERM"});
    ::unsetenv("NO_COLOR");
    ::setenv("TERM", "xterm", 1);
    FILE* pipe = ::popen("cat >/dev/null", "w");
    ASSERT_NE(pipe, nullptr);
    EXPECT_FALSE(highlight_wanted(pipe));
    ::pclose(pipe);
}

}  // namespace
}  // namespace lectoran
