// Cross-check of parallel editions over the real modules: for a sample of
// verses, the text that a parallel edition prints beside a verse equals what
// diatheke prints for the key libsword's translateVerse maps the verse to.
#include <gtest/gtest.h>
#include <versificationmgr.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "import/book_sources.h"
#include "import/versification_map_writer.h"
#include "scripture/book_identity.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "texts_support.h"

namespace lectoran::testing {
namespace {

using System = sword::VersificationMgr::System;

struct Module {
    const char* name;
    Translation translation;
    const char* argv0;
    const char* versification;
};
const Module kjva{"KJVA", Translation::Kjv, "pikrel", "KJVA"};
const Module drc{"DRC", Translation::Drv, "mildon", "Vulg"};
const Module vulgate{"Vulgate", Translation::Lat, "corvane", "Vulg"};

std::string library() {
    return LECTORAN_TEST_MODULES;
}

RunResult run_tool(const char* program, const char* argv0, std::vector<std::string> args,
                   const std::string& cwd, std::vector<std::pair<std::string, std::string>> env) {
    RunOptions o;
    o.program = program;
    o.argv0 = argv0;
    o.args = std::move(args);
    o.cwd = cwd;
    o.env = std::move(env);
    o.timeout_seconds = 300;
    return run_program(o);
}

// The parallel lines of edition `short_name` in `out`, as verses keyed by
// their chapter and verse, with the book name they carry.
VerseTexts parallel_verses(const std::string& out, const std::string& short_name,
                           std::string& book) {
    std::string lines;
    size_t pos = 0;
    std::string lead = short_name + " ";
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, lead.size(), lead) != 0) continue;
        // "Mildon psalms 50:1     | text": the book name ends before the
        // last blank ahead of "C:V".
        size_t mark = line.find("| ");
        size_t colon = line.rfind(':', mark);
        size_t blank = line.rfind(' ', colon);
        book = line.substr(lead.size(), blank - lead.size());
        lines += line.substr(blank + 1) + "\n";
    }
    return parse_reader_book(lines);
}

// Where the module holds chapter `chapter` of `book` of the edition: the
// fallback span when the module's versification lacks the book (the King
// James Letter of Jeremiah is Baruch 6 of KJVA).
void module_place(const Module& m, int book, const char*& osis, int& chapter) {
    int count = 0;
    const import::BookSource& source = import::book_sources(m.translation, count)[book];
    const System* system =
        sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
            m.versification);
    if (source.fallback.osis == nullptr ||
        system->getBookNumberByOSISName(source.primary.osis) >= 1)
        return;
    osis = source.fallback.osis;
    chapter += source.fallback.first - 1;
}

class ParallelTextsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (library().empty()) return;
        for (const char* m : {"kjva", "drc", "vulgate"})
            if (!std::ifstream(library() + "/mods.d/" + m + ".conf")) return;
        texts_ = new TempDir;
        for (const Module* m : {&kjva, &drc, &vulgate}) {
            RunResult r = run_tool(
                LECTORAN_IMPORTER, "lectoran-import",
                {"--sword-path", library(), m->name, profile_of(m->translation).command_word},
                texts_->path, {});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        RunResult s = run_tool("", "pikrel", {"SPLIT"}, texts_->path, {});
        ASSERT_EQ(s.status, 0) << s.err;
    }
    static void TearDownTestSuite() {
        delete texts_;
        texts_ = nullptr;
    }
    void SetUp() override {
        if (texts_ == nullptr)
            GTEST_SKIP() << "no test-module library with KJVA, DRC and Vulgate: configure with "
                            "-DLECTORAN_TEST_MODULES=DIR";
    }

    // Reads `book` c:v of `from` with the others as parallels, and compares
    // each parallel with diatheke's text for the key libsword maps it to.
    void check(const Module& from, int book, int c, int v, const std::vector<const Module*>& others,
               int& compared) {
        auto* manager = sword::VersificationMgr::getSystemVersificationMgr();
        const char* osis = book_identity(from.translation, book)->osis;
        std::string with = "--with=";
        for (const Module* o : others)
            with += std::string(profile_of(o->translation).command_word) + ",";
        RunResult r = run_tool("", from.argv0,
                               {with, profile_of(from.translation).books.names[book],
                                std::to_string(c), std::to_string(v)},
                               "", {{"LECTORAN_TEXTS", texts_->path}});
        std::string where =
            std::string(from.name) + " " + osis + " " + std::to_string(c) + ":" + std::to_string(v);
        // A verse the edition's book file does not have prints no parallels,
        // and one line on stderr says so.
        if (r.out.find('|') == std::string::npos) {
            EXPECT_EQ(r.status, 1) << where;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << where << r.err;
            return;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.err, "");
        for (const Module* o : others) {
            const char* key_book = osis;
            int chapter = c, verse = v, verse_end = 0;
            module_place(from, book, key_book, chapter);
            manager->getVersificationSystem(from.versification)
                ->translateVerse(manager->getVersificationSystem(o->versification), &key_book,
                                 &chapter, &verse, &verse_end);
            std::string key =
                std::string(key_book) + " " + std::to_string(chapter) + ":" + std::to_string(verse);
            if (verse_end > verse) key += "-" + std::to_string(verse_end);
            RunResult d = run_tool(LECTORAN_DIATHEKE, "diatheke",
                                   {"-b", o->name, "-f", "plain", "-v", "0", "-k", key}, "",
                                   {{"SWORD_PATH", library()}});
            ASSERT_EQ(d.status, 0) << d.err;
            VerseTexts theirs = parse_diatheke_book(d.out, 0);
            std::string book_name;
            VerseTexts ours =
                parallel_verses(r.out, profile_of(o->translation).short_name, book_name);
            // Verses diatheke has no text for print nothing in the reader either.
            for (auto it = theirs.begin(); it != theirs.end();)
                it = it->second.empty() && !ours.count(it->first) ? theirs.erase(it) : ++it;
            EXPECT_EQ(ours, theirs) << where << " in " << o->name << " as " << key << "\n" << r.out;
            if (!ours.empty()) {
                const BookIdentity* id = identity_named(key_book);
                int position = book_with_identity(o->translation, id);
                EXPECT_EQ(book_name, profile_of(o->translation).books.names[position]) << where;
            }
            compared += static_cast<int>(theirs.size());
        }
    }

    static TempDir* texts_;
};
TempDir* ParallelTextsTest::texts_ = nullptr;

// How many lines of `out` begin with `lead`.
int parallels_count(const std::string& out, const std::string& lead) {
    int count = 0;
    for (size_t pos = 0; pos < out.size();) {
        size_t end = out.find('\n', pos);
        if (out.compare(pos, lead.size(), lead) == 0) ++count;
        pos = end == std::string::npos ? out.size() : end + 1;
    }
    return count;
}

int position_of(Translation t, const char* osis) {
    return book_with_identity(t, identity_named(osis));
}

TEST_F(ParallelTextsTest, KingJamesVersesInTheVulgateEditions) {
    struct Sample {
        const char* osis;
        int chapter, verse;
    } samples[] = {
        {"Ps", 51, 1},    {"Ps", 23, 1},  {"Ps", 10, 1},    {"Ps", 3, 1},    {"Ps", 119, 176},
        {"Ps", 147, 12},  {"Dan", 3, 24}, {"PrAzar", 1, 1}, {"1Sam", 21, 1}, {"Mal", 4, 1},
        {"3John", 1, 14}, {"Sir", 1, 1},  {"Bel", 1, 1},    {"EpJer", 1, 1}, {"Tob", 1, 1},
        {"Rev", 12, 18},  {"Gen", 1, 1},  {"Num", 30, 1},   {"Job", 41, 1},  {"Acts", 19, 41},
    };
    int compared = 0;
    for (const Sample& s : samples)
        check(kjva, position_of(Translation::Kjv, s.osis), s.chapter, s.verse, {&drc, &vulgate},
              compared);
    // And a spread over the whole list.
    const BookList& books = profile_of(Translation::Kjv).books;
    for (int b = 1; b <= books.count; b += 4)
        check(kjva, b, 1 + b % 3, 1 + b % 7, {&drc, &vulgate}, compared);
    std::printf("King James into DRC and Vulgate: %d verses compared\n", compared);
    EXPECT_GT(compared, 60);
}

TEST_F(ParallelTextsTest, VulgateVersesInTheKingJames) {
    struct Sample {
        const char* osis;
        int chapter, verse;
    } samples[] = {
        {"Ps", 50, 1},  {"Ps", 50, 3},  {"Ps", 22, 1},  {"Ps", 9, 22},    {"Ps", 113, 9},
        {"Dan", 3, 24}, {"Dan", 3, 91}, {"Dan", 13, 1}, {"1Sam", 20, 43}, {"Bar", 6, 1},
        {"Sir", 1, 1},  {"Mal", 4, 1},  {"Gen", 1, 1},  {"Rev", 13, 1},
    };
    int compared = 0;
    for (const Sample& s : samples)
        check(drc, position_of(Translation::Drv, s.osis), s.chapter, s.verse, {&kjva}, compared);
    std::printf("DRC into the King James: %d verses compared\n", compared);
    EXPECT_GT(compared, 10);
}

// The additions to Esther: the Douay-Rheims and the Vulgate go on past
// Esther 10:3 with them, the King James has them as a book (GrkEs). Each row
// is a Douay-Rheims verse and the King James verses it is, found by their
// words (chapter 15 begins with three verses the King James leaves out, and
// two verses of each stand for one of the other).
// The parallel lines of `out` that begin with `lead`, "Name book C:V", and
// the text of each.
std::vector<std::pair<std::string, std::string>> parallels(const std::string& out,
                                                           const std::string& lead) {
    std::vector<std::pair<std::string, std::string>> found;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, lead.size(), lead) != 0) continue;
        size_t mark = line.find("| ");
        size_t last = line.find_last_not_of(' ', mark - 1);
        found.emplace_back(line.substr(0, last + 1), line.substr(mark + 2));
    }
    return found;
}

TEST_F(ParallelTextsTest, AdditionsToEstherPairByTheirWords) {
    struct Row {
        int chapter, verse;
        const char* drv_words;
        std::vector<std::pair<int, int>> kjv;  // GrkEs verses, but the first row's Esther 10:3
        const char* kjv_words;
    } rows[] = {
        {10, 3, "next after king Assuerus", {{10, 3}}, "next unto king Ahasuerus"},
        {10, 4, "God hath done these things", {{10, 4}}, "God hath done these things"},
        {10, 13, "month of Adar", {{10, 13}}, "month Adar"},
        {11, 2, "Artaxerxes the great", {{11, 2}}, "Artexerxes the great"},
        {11, 12, "arose out of his bed", {{11, 12}}, "who had seen this dream"},
        {12, 6, "Bugite", {{12, 6}}, "Agagite"},
        {13, 8, "besought the Lord", {{13, 8}}, "thought upon all the works of the Lord"},
        {13, 18, "with like mind", {{13, 18}}, "in like manner"},
        {14, 1, "fearing the danger", {{14, 1}}, "being in fear of death"},
        {14, 19, "mighty above all", {{14, 19}}, "mighty God above all"},
        {15, 1, "no doubt but he was Mardochai", {}, nullptr},
        {15, 3, "deliver us from death", {}, nullptr},
        {15, 4, "on the third day she laid away", {{15, 1}}, "upon the third day"},
        {15, 12, "What is the matter, Esther?", {{15, 9}}, "Esther, what is the matter?"},
        {15, 13, "Thou shalt not die", {{15, 10}}, "Thou shalt not die"},
        {15, 14, "touch the sceptre", {{15, 10}}, "come near"},
        {15, 15, "he took the golden sceptre", {{15, 11}, {15, 12}}, "his golden sceptre"},
        {15, 16, "as an angel of God", {{15, 13}}, "as an angel of God"},
        {15, 19, "all his servants comforted her", {{15, 16}}, "all his servants comforted her"},
        {16, 1, "from India to Ethiopia", {{16, 1}}, "seven and twenty provinces"},
        {16, 24, "partaker of this solemnity", {{16, 24}}, "shall be destroyed"},
    };
    auto texts = std::vector<std::pair<std::string, std::string>>{{"LECTORAN_TEXTS", texts_->path}};
    for (const Row& row : rows) {
        const std::string at = std::to_string(row.chapter) + " " + std::to_string(row.verse);
        const std::string place = std::to_string(row.chapter) + ":" + std::to_string(row.verse);
        RunResult r = run_tool(
            "", "mildon",
            {"--with=kjv,lat", "esther", std::to_string(row.chapter), std::to_string(row.verse)},
            "", texts);
        ASSERT_EQ(r.err, "") << at;
        EXPECT_NE(r.out.find(row.drv_words), std::string::npos) << at << "\n" << r.out;
        // The Vulgate verse for verse, the King James by the table.
        auto lat = parallels(r.out, "Corvane");
        ASSERT_EQ(lat.size(), 1u) << at << "\n" << r.out;
        EXPECT_EQ(lat[0].first, "Corvane Esther " + place);
        auto kjv = parallels(r.out, "Pikrel");
        std::vector<std::string> names, want;
        for (const auto& k : kjv)
            names.push_back(k.first);
        for (const auto& k : row.kjv)
            want.push_back(std::string(row.chapter == 10 && row.verse == 3 ? "Pikrel Esther "
                                                                           : "Pikrel GrkEs ") +
                           std::to_string(k.first) + ":" + std::to_string(k.second));
        EXPECT_EQ(names, want) << at << "\n" << r.out;
        if (!kjv.empty()) {
            std::string all;
            for (const auto& k : kjv)
                all += k.second + " ";
            EXPECT_NE(all.find(row.kjv_words), std::string::npos) << at << "\n" << r.out;
        }
        // And back: each King James verse shows the Douay-Rheims verses of
        // every row that names it.
        for (const auto& k : row.kjv) {
            if (row.chapter == 10 && row.verse == 3) continue;
            RunResult b =
                run_tool("", "pikrel",
                         {"--with=drv", "grkes", std::to_string(k.first), std::to_string(k.second)},
                         "", texts);
            std::vector<std::string> back, expected;
            for (const auto& d : parallels(b.out, "Mildon"))
                back.push_back(d.first);
            for (const Row& other : rows)
                for (const auto& o : other.kjv)
                    if (o == k)
                        expected.push_back("Mildon esther " + std::to_string(other.chapter) + ":" +
                                           std::to_string(other.verse));
            EXPECT_EQ(back, expected) << "GrkEs " << k.first << ":" << k.second << "\n" << b.out;
        }
    }
    // The King James leaves Additions 10:1-3 empty: nothing pairs with them.
    RunResult empty =
        run_tool("", "pikrel", {"--with=drv,lat", "grkes", "10", "1", "3"}, "", texts);
    EXPECT_EQ(empty.out, "Looking for GrkEs \n10:1     | \n10:2     | \n10:3     | \n");
}

// A verse an edition leaves empty prints no parallel line: 3 John 1:15 in
// the World English (no such module here: the Douay-Rheims, which leaves it
// empty too), Psalm 150:6 in the Douay-Rheims.
TEST_F(ParallelTextsTest, EmptyVersesPrintNoParallelLine) {
    auto texts = std::vector<std::pair<std::string, std::string>>{{"LECTORAN_TEXTS", texts_->path}};
    RunResult psalm = run_tool("", "pikrel", {"--with=drv", "psalm", "150", "6"}, "", texts);
    EXPECT_EQ(psalm.out,
              "Looking for Psalm \n150:6     | Let every thing that hath breath praise "
              "the LORD. Praise ye the LORD.\n");
    RunResult john = run_tool("", "pikrel", {"--with=drv", "3john", "1", "14"}, "", texts);
    EXPECT_EQ(parallels_count(john.out, "Mildon"), 1) << john.out;
    RunResult drv = run_tool("", "corvane", {"--with=drv", "3john", "1", "15"}, "", texts);
    EXPECT_EQ(parallels_count(drv.out, "Mildon"), 0) << drv.out;
    EXPECT_EQ(psalm.err + john.err + drv.err, "");
}

}  // namespace
}  // namespace lectoran::testing
