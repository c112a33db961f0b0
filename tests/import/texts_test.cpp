// Cross-check of the importer against an independent reader: every edition is
// imported from real SWORD modules, and every verse the reader prints is
// compared, with notes removed and blanks folded, with what diatheke prints
// for it. The few verses where the two may differ are listed with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "import/book_sources.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "texts_support.h"

namespace lectoran::testing {
namespace {

struct Edition {
    const char* module;
    bool shared;  // in the test-module library rather than the system's SWORD library
    Translation translation;
    const char* argv0;  // no 'w' in it for anything but the WEB
};

// Verses where diatheke's plain text is not the verse text, with the reason.
struct KnownDifference {
    const char* module;
    const char* osis;
    int chapter;
    int verse;
    const char* reason;
};

const KnownDifference known_differences[] = {
    {"engWEB2015eb", "Rev", 22, 21,
     "the module appends its glossary after the end of the book; diatheke prints it as part "
     "of the last verse"},
};

const char* known_reason(const char* module, const char* osis, int chapter, int verse) {
    for (const KnownDifference& k : known_differences)
        if (std::string(k.module) == module && std::string(k.osis) == osis &&
            k.chapter == chapter && k.verse == verse)
            return k.reason;
    return nullptr;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The SWORD library that LECTORAN_TEST_MODULES names at configure time.
std::string shared_sword() {
    return LECTORAN_TEST_MODULES;
}

RunResult run_diatheke(const Edition& e, const std::string& key, int variant) {
    RunOptions o;
    o.program = LECTORAN_DIATHEKE;
    o.argv0 = "diatheke";
    o.args = {"-b", e.module, "-f", "plain"};
    if (variant > 0) {
        o.args.push_back("-v");
        o.args.push_back(std::to_string(variant - 1));
    }
    o.args.push_back("-k");
    o.args.push_back(key);
    if (e.shared) o.env.push_back({"SWORD_PATH", shared_sword()});
    o.timeout_seconds = 120;
    return run_program(o);
}

std::string span_key(const import::ChapterSpan& span) {
    std::string key = span.osis;
    if (span.first == 1 && span.last == 0) return key;
    key += " " + std::to_string(span.first);
    if (span.last != span.first) key += "-" + std::to_string(span.last);
    return key;
}

// Imports the edition's module into `dir` and splits it when its book files
// are made by SPLIT; fails the test when either fails.
void import_into(const Edition& e, const std::string& dir) {
    RunOptions import;
    import.program = LECTORAN_IMPORTER;
    import.argv0 = "lectoran-import";
    if (e.shared) import.args = {"--sword-path", shared_sword()};
    import.args.push_back(e.module);
    import.args.push_back(profile_of(e.translation).command_word);
    import.cwd = dir;
    import.timeout_seconds = 120;
    RunResult imported = run_program(import);
    ASSERT_EQ(imported.status, 0) << imported.err;
    if (profile_of(e.translation).book_file_key == BookFileKey::Number) {
        RunOptions split;
        split.argv0 = e.argv0;
        split.args = {"SPLIT"};
        split.cwd = dir;
        RunResult s = run_program(split);
        ASSERT_EQ(s.status, 0) << s.err;
    }
}

// What the comparison of an edition's books found.
struct Tally {
    int compared = 0;
    int explained = 0;
    int books = 0;
    std::vector<std::string> failures;
    std::set<std::string> reasons;
};

// diatheke's verses of a book, into `theirs`, for the span the importer
// took: the primary book, or the fallback when diatheke finds nothing there;
// `span` is the one read.
void diatheke_book(const Edition& e, const import::BookSource& source, VerseTexts& theirs,
                   const import::ChapterSpan*& span) {
    span = &source.primary;
    for (int attempt = 0; attempt < 2 && theirs.empty(); ++attempt) {
        if (attempt == 1) {
            if (source.fallback.osis == nullptr) break;
            span = &source.fallback;
        }
        RunResult d = run_diatheke(e, span_key(*span), source.variant);
        ASSERT_EQ(d.status, 0) << d.err;
        theirs = parse_diatheke_book(d.out, span->first - 1);
    }
}

// Compares book `position` as we print it with diatheke's, into `tally`.
void compare_book(const Edition& e, const std::string& dir, int position,
                  const import::BookSource& source, Tally& tally) {
    const TranslationProfile& profile = profile_of(e.translation);
    RunOptions read;
    read.argv0 = e.argv0;
    read.args = {profile.books.names[position]};  // a number could be a name prefix
    read.env = {{"LECTORAN_TEXTS", dir}};
    RunResult r = run_program(read);
    ASSERT_EQ(r.status, 0) << r.err;
    VerseTexts ours = parse_reader_book(r.out);
    const import::ChapterSpan* span = nullptr;
    VerseTexts theirs;
    diatheke_book(e, source, theirs, span);
    if (::testing::Test::HasFatalFailure()) return;
    if (ours.empty() && (theirs.empty() || source.needs_variants)) return;  // missing
    ++tally.books;
    VerseTexts first_reading;
    if (source.variant == 2) {
        RunResult d = run_diatheke(e, span_key(*span), 1);
        first_reading = parse_diatheke_book(d.out, span->first - 1);
    }
    std::set<VerseKey> keys;
    for (auto& [k, t] : ours)
        keys.insert(k);
    for (auto& [k, t] : theirs)
        keys.insert(k);
    for (const VerseKey& k : keys) {
        ++tally.compared;
        auto a = ours.find(k);
        auto b = theirs.find(k);
        std::string mine = a == ours.end() ? "(no such verse)" : a->second;
        std::string other = b == theirs.end() ? "(no such verse)" : b->second;
        if (mine == other) continue;
        int chapter = k.first + span->first - 1;
        const char* reason = known_reason(e.module, span->osis, chapter, k.second);
        // Where a module marks only the second reading of a verse, diatheke
        // prints the unmarked first reading followed by the second.
        if (reason == nullptr && source.variant == 2) {
            auto f = first_reading.find(k);
            if (f != first_reading.end() && !f->second.empty() &&
                other == fold_blanks(f->second + " " + mine))
                reason =
                    "only the second reading is marked as a variant; diatheke prints the "
                    "unmarked first reading before it";
        }
        if (reason != nullptr) {
            ++tally.explained;
            tally.reasons.insert(reason);
            continue;
        }
        if (tally.failures.size() < 60) {
            tally.failures.push_back(std::string(profile.books.names[position]) + " " +
                                     std::to_string(k.first) + ":" + std::to_string(k.second) +
                                     "\n  ours:     " + mine + "\n  diatheke: " + other);
        } else if (tally.failures.size() == 60) {
            tally.failures.push_back("...");
        }
    }
}

void cross_check(const Edition& e) {
    if (e.shared && shared_sword().empty()) {
        GTEST_SKIP() << "no test-module library: configure with -DLECTORAN_TEST_MODULES=DIR "
                        "(a SWORD library holding DRC, Vulgate and KJVA) to check "
                     << e.module;
    }
    if (e.shared && !std::ifstream(shared_sword() + "/mods.d/" + lower(e.module) + ".conf")) {
        GTEST_SKIP() << "the test-module library " << shared_sword() << " has no module "
                     << e.module;
    }
    TempDir dir;
    import_into(e, dir.path);
    if (::testing::Test::HasFatalFailure()) return;

    const TranslationProfile& profile = profile_of(e.translation);
    int count = 0;
    const import::BookSource* sources = import::book_sources(e.translation, count);
    ASSERT_EQ(count, profile.books.count);
    Tally tally;
    for (int position = 1; position <= count; ++position) {
        compare_book(e, dir.path, position, sources[position], tally);
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::printf("%s as %s: %d books, %d verses compared, %d differ, all explained: %s\n", e.module,
                profile.command_word, tally.books, tally.compared, tally.explained,
                tally.failures.empty() ? "yes" : "no");
    for (const std::string& reason : tally.reasons)
        std::printf("  differences: %s\n", reason.c_str());
    std::string all;
    for (const std::string& f : tally.failures)
        all += f + "\n";
    EXPECT_TRUE(tally.failures.empty()) << all;
}

TEST(TextsCrossCheck, WorldEnglishBible) {
    cross_check({"engWEB2015eb", false, Translation::Web, "snowler"});
}
TEST(TextsCrossCheck, KingJamesProtocanon) {
    cross_check({"engKJV2006eb", false, Translation::Kjv, "pikrel"});
}
TEST(TextsCrossCheck, KingJamesWithApocrypha) {
    cross_check({"KJVA", true, Translation::Kjv, "pikrel"});
}
TEST(TextsCrossCheck, DouayRheims) {
    cross_check({"DRC", true, Translation::Drv, "mildon"});
}
TEST(TextsCrossCheck, Vulgate) {
    cross_check({"Vulgate", true, Translation::Lat, "corvane"});
}

}  // namespace
}  // namespace lectoran::testing
