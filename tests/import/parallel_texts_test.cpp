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
            RunResult r = run_tool(LECTORAN_IMPORTER, "lectoran-import",
                                   {"--sword-path", library(), m->name,
                                    profile_of(m->translation).command_word},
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
        std::string where = std::string(from.name) + " " + osis + " " + std::to_string(c) + ":" +
                            std::to_string(v);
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
            std::string key = std::string(key_book) + " " + std::to_string(chapter) + ":" +
                              std::to_string(verse);
            if (verse_end > verse) key += "-" + std::to_string(verse_end);
            RunResult d = run_tool(LECTORAN_DIATHEKE, "diatheke",
                                   {"-b", o->name, "-f", "plain", "-v", "0", "-k", key}, "",
                                   {{"SWORD_PATH", library()}});
            ASSERT_EQ(d.status, 0) << d.err;
            VerseTexts theirs = parse_diatheke_book(d.out, 0);
            std::string book_name;
            VerseTexts ours = parallel_verses(r.out, profile_of(o->translation).short_name, book_name);
            // Verses diatheke has no text for print nothing in the reader either.
            for (auto it = theirs.begin(); it != theirs.end();)
                it = it->second.empty() && !ours.count(it->first) ? theirs.erase(it) : ++it;
            EXPECT_EQ(ours, theirs) << where << " in " << o->name << " as " << key << "\n"
                                    << r.out;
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

int position_of(Translation t, const char* osis) {
    return book_with_identity(t, identity_named(osis));
}

TEST_F(ParallelTextsTest, KingJamesVersesInTheVulgateEditions) {
    struct Sample {
        const char* osis;
        int chapter, verse;
    } samples[] = {
        {"Ps", 51, 1}, {"Ps", 23, 1}, {"Ps", 10, 1},  {"Ps", 3, 1},   {"Ps", 119, 176},
        {"Ps", 147, 12}, {"Dan", 3, 24}, {"PrAzar", 1, 1}, {"1Sam", 21, 1}, {"Mal", 4, 1},
        {"3John", 1, 14}, {"Sir", 1, 1}, {"Bel", 1, 1},  {"EpJer", 1, 1}, {"Tob", 1, 1},
        {"Rev", 12, 18}, {"Gen", 1, 1}, {"Num", 30, 1}, {"Job", 41, 1}, {"Acts", 19, 41},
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
        {"Ps", 50, 1}, {"Ps", 50, 3}, {"Ps", 22, 1}, {"Ps", 9, 22}, {"Ps", 113, 9},
        {"Dan", 3, 24}, {"Dan", 3, 91}, {"Dan", 13, 1}, {"1Sam", 20, 43}, {"Bar", 6, 1},
        {"Sir", 1, 1}, {"Mal", 4, 1}, {"Gen", 1, 1}, {"Rev", 13, 1},
    };
    int compared = 0;
    for (const Sample& s : samples)
        check(drc, position_of(Translation::Drv, s.osis), s.chapter, s.verse, {&kjva}, compared);
    std::printf("DRC into the King James: %d verses compared\n", compared);
    EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace lectoran::testing
