// The importer's versification map for a module in the Vulgate's
// versification, compiled with osis2mod: read back by the reader's own
// parser, it gives for every verse what libsword's translateVerse gives.
#include "scripture/versification_map.h"

#include <gtest/gtest.h>
#include <versificationmgr.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "import/versification_map_writer.h"
#include "support/run_program.h"

namespace lectoran::testing {
namespace {

using System = sword::VersificationMgr::System;

// The module's books: the map covers those and no other.
const std::set<std::string> module_books = {"Ps", "Dan"};

// Builds a small SWORD module in the Vulgate's versification and imports it, once for the whole
// suite because both steps run other programs. The tests only read the resulting map through
// `text_`, so their order does not matter.
class VersificationMapTest : public ::testing::Test {
  protected:
    // The order is fixed: osis2mod fills the data folder, the .conf file makes the module known to
    // the importer, and the importer then writes the map below its working directory. DataPath has
    // to name the folder osis2mod filled, and Versification has to agree with its -v option.
    static void SetUpTestSuite() {
        library_ = new TempDir;
        std::string data = *library_ / "modules/texts/ztext/vulgfixture/";
        std::string command = "mkdir -p '" + data + "' '" + (*library_ / "mods.d") + "' && '" +
                              LECTORAN_OSIS2MOD + "' '" + data + "' '" + LECTORAN_IMPORT_FIXTURES +
                              "/vulg.osis.xml' -v Vulg -z >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        write_file(*library_ / "mods.d/vulgfixture.conf",
                   "[VulgFixture]\nDataPath=./modules/texts/ztext/vulgfixture/\nModDrv=zText\n"
                   "SourceType=OSIS\nEncoding=UTF-8\nCompressType=ZIP\nBlockType=BOOK\n"
                   "Versification=Vulg\n");
        out_ = new TempDir;
        RunOptions o;
        o.program = LECTORAN_IMPORTER;
        o.argv0 = "lectoran-import";
        o.args = {"--sword-path", library_->path, "VulgFixture", "drv"};
        o.cwd = out_->path;
        RunResult r = run_program(o);
        ASSERT_EQ(r.status, 0) << r.err;
        text_ = new std::string(read_file(*out_ / "drv.dir/versification.map"));
    }
    static void TearDownTestSuite() {
        delete text_;
        delete out_;
        delete library_;
    }
    static TempDir* library_;
    static TempDir* out_;
    static std::string* text_;
};
TempDir* VersificationMapTest::library_ = nullptr;
TempDir* VersificationMapTest::out_ = nullptr;
std::string* VersificationMapTest::text_ = nullptr;

// What libsword gives for one verse, as a list. translateVerse changes book, chapter and verse in
// place and sets `verse_end` when the answer is a range: with verse 1 and verse_end 3 the loop
// gives three verses, and with verse_end left at 0 it gives one.
std::vector<VerseRef> translated(const System& src, const System& dst, const char* osis, int c,
                                 int v) {
    const char* book = osis;
    int chapter = c, verse = v, verse_end = 0;
    src.translateVerse(&dst, &book, &chapter, &verse, &verse_end);
    std::vector<VerseRef> out;
    for (int x = verse; x <= (verse_end > verse ? verse_end : verse); ++x)
        out.push_back(VerseRef{identity_named(book), chapter, x});
    return out;
}

// Makes lists comparable as text, so that a failed check prints the verses themselves. A book
// without an identity shows as "?", and an empty list as an empty string.
std::string show(const std::vector<VerseRef>& refs) {
    std::string text;
    for (const VerseRef& r : refs)
        text += std::string(r.book ? r.book->osis : "?") + " " + std::to_string(r.chapter) + ":" +
                std::to_string(r.verse) + " ";
    return text;
}

TEST_F(VersificationMapTest, ListsTheVersesThatDiffer) {
    const std::string& map = *text_;
    // A ">" line leads from the module's verses to the KJV's and a "<" line back. Ranges run in
    // step, so Ps 3:2-9 from Ps 3:1 means 3:2 to 3:1 and so on up to 3:9 to 3:8. The newlines
    // around each pattern make it match a whole line, as "Ps 3:1" alone would also be found in "Ps
    // 3:10".
    for (const char* line :
         {"\nversification Vulg\n", "\n> Ps 3:2-9 Ps 3:1\n", "\n< Ps 3:1-8 Ps 3:2\n",
          "\n> Ps 9:22-39 Ps 10:1\n", "\n< Ps 51:1 Ps 50:1-3\n", "\n> Dan 3:24-51 PrAzar 1:1\n",
          "\n> Dan 3:91-97 Dan 3:24\n"})
        EXPECT_NE(map.find(line), std::string::npos) << line << " in\n" << map.substr(0, 2000);
    // Only verses that differ, and only of the books the module has.
    EXPECT_EQ(map.find("> Ps 3:1 "), std::string::npos);
    EXPECT_EQ(map.find("> Gen "), std::string::npos);
    EXPECT_LT(map.size(), 40000u);
}

TEST_F(VersificationMapTest, AgreesWithLibswordForEveryVerse) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(parse_versification_map(*text_, map, why)) << why;
    auto* manager = sword::VersificationMgr::getSystemVersificationMgr();
    const System* vulg = manager->getVersificationSystem("Vulg");
    const System* kjva = manager->getVersificationSystem(import::kjv_versification);
    ASSERT_NE(vulg, nullptr);
    ASSERT_NE(kjva, nullptr);
    int checked = 0;
    for (const std::string& osis : module_books) {
        // Book numbers found by name count from 1, while getBook counts from 0.
        const sword::VersificationMgr::Book* book =
            vulg->getBook(vulg->getBookNumberByOSISName(osis.c_str()) - 1);
        for (int c = 1; c <= book->getChapterMax(); ++c) {
            for (int v = 1; v <= book->getVerseMax(c); ++v) {
                std::vector<VerseRef> ours;
                map_to_kjv(map, VerseRef{identity_named(osis.c_str()), c, v}, ours);
                ASSERT_EQ(show(ours), show(translated(*vulg, *kjva, osis.c_str(), c, v)))
                    << "Vulg " << osis << " " << c << ":" << v;
                ++checked;
            }
        }
    }
    // The way back goes through all the KJVA's books and not just the module's, since a verse of
    // another book can land in one of them: PrAzar 1:1 belongs to Dan 3:24 here.
    for (int b = 0; b < kjva->getBookCount(); ++b) {
        const sword::VersificationMgr::Book* book = kjva->getBook(b);
        const char* osis = book->getOSISName();
        const BookIdentity* id = identity_named(osis);
        if (id == nullptr) continue;
        for (int c = 1; c <= book->getChapterMax(); ++c) {
            for (int v = 1; v <= book->getVerseMax(c); ++v) {
                // libsword's verses, in the books the module has.
                std::vector<VerseRef> theirs;
                // For a verse of Genesis, a result in Genesis is dropped here because the module
                // lacks that book, and the same verse is then put back by number. For a verse of
                // Ps or Dan nothing is put back: an empty list is then the expected answer.
                for (const VerseRef& r : translated(*kjva, *vulg, osis, c, v))
                    if (r.book != nullptr && module_books.count(r.book->osis)) theirs.push_back(r);
                // None of them in this edition's books: by number, as unlisted.
                if (theirs.empty() && !module_books.count(osis)) theirs.push_back({id, c, v});
                std::vector<VerseRef> ours;
                map_from_kjv(map, VerseRef{id, c, v}, ours);
                ASSERT_EQ(show(ours), show(theirs)) << "KJVA " << osis << " " << c << ":" << v;
                ++checked;
            }
        }
    }
    // Keeps the test from passing when the loops ran over few verses or none.
    EXPECT_GT(checked, 30000);
}

}  // namespace
}  // namespace lectoran::testing
