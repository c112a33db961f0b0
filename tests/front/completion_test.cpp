// The words Tab completes the first word of a line to: book names of the
// current edition up to a blank, then the commands, ignoring case.
#include "front/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripture/translation.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

using Words = std::vector<std::string>;

struct ChoiceCase {
    Translation translation;
    const char* prefix;
    Words choices;
};

TEST(Completion, FirstWordChoices) {
    testing::SettingsGuard guard;
    const ChoiceCase cases[] = {
        {Translation::Web, "jo", {"Joshua", "Job", "Joel", "Jonah", "John"}},
        {Translation::Web, "JOH", {"John"}},
        // The first word is what is looked up: "Song of Songs" is "Song".
        {Translation::Web, "so", {"Song"}},
        {Translation::Lat, "so", {"SongofSongs"}},
        {Translation::Drv, "Ma", {"malachias", "mark", "mat"}},
        {Translation::Kjv, "1e", {"1Esdras"}},
        {Translation::Web,
         "*",
         {"*books", "*with", "*columns", "*in", "*exact", "*all", "*wrap", "*quit", "*next",
          "*prev", "*help"}},
        {Translation::Web, "*e", {"*exact"}},
        {Translation::Web, "*W", {"*with", "*wrap"}},
        {Translation::Web, "*h", {"*help"}},
        {Translation::Web, "*N", {"*next"}},
        {Translation::Web, "k", {"kjv"}},
        {Translation::Web, "L", {"Leviticus", "Lamentations", "Luke", "lat"}},
        {Translation::Web, "we", {"web"}},
        {Translation::Web, "x", {}},
        {Translation::Web, "John 3", {}},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(first_word_choices(c.translation, c.prefix), c.choices) << c.prefix;
    }
}

// After "*in" the second word is a book, numbered ones too, and only there.
TEST(Completion, BookOfASearchScope) {
    testing::SettingsGuard guard;
    const Translation web = Translation::Web;
    EXPECT_EQ(scope_choices(web, "*in 1j", 4, "1j"), (Words{"1John"}));
    EXPECT_EQ(scope_choices(web, "*IN  jo", 5, "jo"),
              (Words{"Joshua", "Job", "Joel", "Jonah", "John"}));
    EXPECT_EQ(scope_choices(web, "*in *", 4, "*"), Words{});  // no commands there
    EXPECT_EQ(scope_choices(web, "*in john /lo", 9, "/lo"), Words{});
    EXPECT_EQ(scope_choices(web, "*info x", 6, "x"), Words{});
    EXPECT_EQ(scope_choices(web, "john 1j", 5, "1j"), Words{});
    EXPECT_EQ(scope_choices(Translation::Drv, "*in 1jo", 4, "1jo"), (Words{"1john"}));
}

TEST(Completion, EmptyPrefixOffersEveryBookAndCommandOnce) {
    testing::SettingsGuard guard;
    Words all = first_word_choices(Translation::Kjv, "");
    ASSERT_EQ(all.size(), 81u + 15u);
    EXPECT_EQ(all.front(), "Genesis");
    EXPECT_EQ(all[21], "Song");
    EXPECT_EQ(all[81], "web");  // the editions' words in table order
    EXPECT_EQ(all.back(), "*help");
}

}  // namespace
}  // namespace lectoran
