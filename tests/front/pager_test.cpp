// Which pager a one-shot answer at a terminal goes through.
#include "front/pager.h"

#include <gtest/gtest.h>

#include <string>

namespace lectoran {
namespace {

struct PagerCase {
    const char* lectoran_pager;  // null: unset
    const char* pager;
    bool has_less;
    const char* command;  // "": none
};

TEST(Pager, Command) {
    const PagerCase cases[] = {
        {"most", "more", true, "most"},
        {nullptr, "more", true, "more"},
        {nullptr, nullptr, true, "less -FRX"},
        {nullptr, nullptr, false, ""},
        // Set but empty, or cat: none, whatever follows.
        {"", "more", true, ""},
        {"cat", "more", true, ""},
        {nullptr, "", true, ""},
        {nullptr, "cat", true, ""},
        {"less -S", nullptr, false, "less -S"},
    };
    for (const PagerCase& c : cases) {
        EXPECT_EQ(std::string(pager_command(c.lectoran_pager, c.pager, c.has_less)), c.command)
            << (c.lectoran_pager ? c.lectoran_pager : "(unset)") << " "
            << (c.pager ? c.pager : "(unset)");
    }
}

}  // namespace
}  // namespace lectoran
