// The book-file layout: the texts folder, each translation's paths and the
// splitter's sources.
#include "scripture/book_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// Checks how a texts folder, an edition's subfolder and a book number become one path, and which
// folder is picked under different settings. The choice rests on environment variables and the
// current folder, which belong to the whole process, so the tests that set them create a
// SettingsGuard first. Paths are compared as exact text, so a doubled slash counts.
struct PathCase {
    Translation translation;
    int book;
    const char* path;
};

TEST(BookFiles, BookPaths) {
    testing::SettingsGuard guard;
    ::unsetenv("LECTORAN_TEXTS");
    // The doubled slash comes from joining: the folder is "./" and book_path adds a slash of its
    // own. The number is a position in the edition's own list, so Genesis is 23 in Drv but 39 in
    // Lat; those two name files by book, Web and Kjv by number.
    const PathCase cases[] = {
        {Translation::Web, 43, ".//web.dir/43.web"},
        {Translation::Web, 1, ".//web.dir/1.web"},
        {Translation::Kjv, 79, ".//kjv.dir/79.kjv"},
        {Translation::Drv, 23, ".//drv.dir/genesis.gbf"},
        {Translation::Drv, 1, ".//drv.dir/1esdras.gbf"},
        {Translation::Lat, 39, ".//vul.dir/Genesis.gbf"},
        {Translation::Lat, 78, ".//vul.dir/Laodicians.gbf"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(book_path(c.translation, c.book, texts_folder(c.translation)), c.path);
    }
}

TEST(BookFiles, TextsFolderFromTheEnvironment) {
    testing::SettingsGuard guard;
    const Translation web = Translation::Web;
    ::setenv("LECTORAN_TEXTS", "/srv/texts", 1);
    EXPECT_STREQ(texts_folder(web), "/srv/texts");
    EXPECT_EQ(book_path(web, 43, texts_folder(web)), "/srv/texts/web.dir/43.web");
    ::setenv("LECTORAN_TEXTS", "", 1);
    // Set but empty gives the same "./" as unset, not a path that starts at the root.
    EXPECT_STREQ(texts_folder(web), "./");
    EXPECT_EQ(book_path(web, 43, texts_folder(web)), ".//web.dir/43.web");
    // Long folders are kept whole, far past any fixed path buffer.
    std::string folder = "/" + std::string(600, 'd');
    ::setenv("LECTORAN_TEXTS", folder.c_str(), 1);
    EXPECT_EQ(book_path(web, 66, texts_folder(web)), folder + "/web.dir/66.web");
    EXPECT_EQ(book_path(Translation::Lat, 28, texts_folder(Translation::Lat)),
              folder + "/vul.dir/SongofSongs.gbf");
}

// Without LECTORAN_TEXTS the current folder is read when it has the
// edition's folder, else the installed texts folder when that has it; with
// it, it alone decides.
TEST(BookFiles, TextsFolderFallsBackToTheInstalledOne) {
    testing::SettingsGuard guard;
    testing::TempDir here, installed;
    ::mkdir((here / "web.dir").c_str(), 0755);
    // A plain file with the edition's name does not count as its folder, so Kjv is expected from
    // the installed texts.
    testing::write_file(here / "kjv.dir", "a file, no folder");
    for (const char* folder : {"web.dir", "kjv.dir", "drv.dir"})
        ::mkdir((installed / folder).c_str(), 0755);
    // Kept so that the last step can go back: "./" is judged against the current folder, which
    // later tests in this process share.
    const std::string before = std::filesystem::current_path();
    ASSERT_EQ(::chdir(here.path.c_str()), 0);
    ::setenv("LECTORAN_INSTALLED_TEXTS", installed.path.c_str(), 1);
    ::unsetenv("LECTORAN_TEXTS");
    EXPECT_STREQ(installed_texts_folder(), installed.path.c_str());
    EXPECT_STREQ(texts_folder(Translation::Web), "./");
    EXPECT_STREQ(texts_folder(Translation::Kjv), installed.path.c_str());
    EXPECT_STREQ(texts_folder(Translation::Drv), installed.path.c_str());
    EXPECT_STREQ(texts_folder(Translation::Lat), "./");  // neither has vul.dir
    EXPECT_EQ(book_path(Translation::Drv, 23, texts_folder(Translation::Drv)),
              installed / "drv.dir/genesis.gbf");
    ::setenv("LECTORAN_TEXTS", "/srv/texts", 1);
    // Even Lat, which neither folder holds, now gets the named folder.
    for (Translation t : {Translation::Web, Translation::Kjv, Translation::Drv, Translation::Lat})
        EXPECT_STREQ(texts_folder(t), "/srv/texts");
    ::unsetenv("LECTORAN_INSTALLED_TEXTS");
    // Outside quotes the name is a macro, the built-in default that applies once the variable of
    // the same name is gone.
    EXPECT_STREQ(installed_texts_folder(), LECTORAN_INSTALLED_TEXTS);
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST(BookFiles, RelativePathsAndSources) {
    EXPECT_EQ(relative_book_path(Translation::Kjv, 81), "kjv.dir/81.kjv");
    EXPECT_EQ(relative_book_path(Translation::Web, 1), "web.dir/1.web");
    EXPECT_EQ(relative_book_path(Translation::Drv, 41), "drv.dir/psalms.gbf");
    EXPECT_EQ(book_path(Translation::Lat, 67, "/t"), "/t/vul.dir/PsalmsG.gbf");
    EXPECT_STREQ(single_source_name(Translation::Kjv), "KJV.GBF");
    // Only Kjv has a source and a split of its own; the other three share those of Web.
    for (Translation t : {Translation::Web, Translation::Drv, Translation::Lat}) {
        EXPECT_STREQ(single_source_name(t), "WEB.GBF");
        EXPECT_EQ(split_translation(t), Translation::Web);
    }
    EXPECT_EQ(split_translation(Translation::Kjv), Translation::Kjv);
}

}  // namespace
}  // namespace lectoran
