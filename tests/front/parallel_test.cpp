// Parallel editions on the command line (--with) and at the prompt (*with):
// books matched by identity (Sirach is the Douay-Rheims ecclcus), verses
// through the versification maps (a title counted as a verse, a psalm
// numbered one lower, a verse of Daniel in another book), a missing map
// meaning identity, a missing book file reported once, the ">" file, and the
// answers and errors of the commands. Whole stdout, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "scripture/search_index.h"
#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran::testing {
namespace {

std::string texts() {
    return fixtures_dir() + "/parallel";
}

RunResult run(const std::string& argv0, std::vector<std::string> args,
              const std::string& folder = texts(), const std::string& input = "") {
    RunOptions o;
    o.argv0 = argv0;
    o.args = std::move(args);
    o.input = input;
    o.env = {{"LECTORAN_TEXTS", folder}};
    return run_program(o);
}

// King James Psalm 3 and its Douay-Rheims, Latin and World English verses.
const std::string kjv_ps_3_1 = "3:1     | LORD, how are they increased that trouble me!\n";
const std::string kjv_ps_3_2 = "3:2     | Many there be which say of my soul.\n";
const std::string drv_ps_3_1 =
    "Mildon psalms 3:1     | The psalm of David when he fled from the face of his son Absalom.\n";
const std::string drv_ps_3_2 =
    "Mildon psalms 3:2     | Why, O Lord, are they multiplied that afflict me?\n";
const std::string drv_ps_3_3 = "Mildon psalms 3:3     | Many say to my soul.\n";
const std::string lat_ps_3_1 =
    "Corvane PsalmsG 3:1     | psalmus David cum fugeret a facie Abessalon filii sui\n";
const std::string lat_ps_3_2 =
    "Corvane PsalmsG 3:2     | Domine quid multiplicati sunt qui tribulant me\n";
const std::string lat_ps_3_3 = "Corvane PsalmsG 3:3     | multi dicunt animae meae\n";
const std::string web_ps_3_1 =
    "Snowler Psalm 3:1     | Yahweh, how my adversaries have increased!\n";
const std::string web_ps_3_2 = "Snowler Psalm 3:2     | Many there are who say of my soul.\n";
const std::string pik_ps_3_1 =
    "Pikrel Psalm 3:1     | LORD, how are they increased that trouble me!\n";

// A search's verse hits are followed by the same verse of each parallel
// edition, as a passage's verses are; without them the hits stand alone.
TEST(ParallelSearch, HitsFollowedByTheirParallels) {
    const RunResult with = run("pikrel", {"--with=drv,web", "--in=psalm", "/increased"});
    EXPECT_EQ(with.out, "Psalm " + kjv_ps_3_1 + drv_ps_3_1 + drv_ps_3_2 + web_ps_3_1);
    EXPECT_EQ(with.err, "");
    EXPECT_EQ(with.status, 0);
    const RunResult alone = run("pikrel", {"--in=psalm", "/increased"});
    EXPECT_EQ(alone.out, "Psalm " + kjv_ps_3_1);
    const RunResult prompt =
        run("pikrel", {}, texts(), "*with drv\n*in psalm /many there be\n*quit\n");
    EXPECT_NE(prompt.out.find("Psalm " + kjv_ps_3_2 + drv_ps_3_3 + "\t1 found\n"),
              std::string::npos)
        << prompt.out;
}

TEST(ParallelCommandLine, VersesMappedAcrossEditions) {
    struct Case {
        const char* name;
        const char* argv0;
        std::vector<std::string> args;
        std::string out;
        std::string err = "";
        int status = 0;
    } cases[] = {
        // King James 3:1 is the Vulgate's title and first verse; the World
        // English counts as the King James (no map: identity).
        {"one_to_many",
         "pikrel",
         {"--with=drv,lat,web", "psalm", "3", "1", "2"},
         "Looking for Psalm \n" + kjv_ps_3_1 + drv_ps_3_1 + drv_ps_3_2 + lat_ps_3_1 + lat_ps_3_2 +
             web_ps_3_1 + kjv_ps_3_2 + drv_ps_3_3 + lat_ps_3_3 + web_ps_3_2},
        // The title and the first verse are both King James 3:1, which is
        // printed once, under the first; the two Vulgate editions share
        // their versification: verse for verse.
        {"many_to_one",
         "mildon",
         {"--with", "kjv,lat", "psalms", "3", "1", "2"},
         "Looking for psalms \n"
         "3:1     | The psalm of David when he fled from the face of his son Absalom.\n" +
             pik_ps_3_1 + lat_ps_3_1 +
             "3:2     | Why, O Lord, are they multiplied that afflict me?\n" + lat_ps_3_2},
        // Asked alone, the second verse shows it.
        {"many_to_one_alone",
         "mildon",
         {"--with", "kjv", "psalms", "3", "2"},
         "Looking for psalms \n"
         "3:2     | Why, O Lord, are they multiplied that afflict me?\n" +
             pik_ps_3_1},
        {"shifted_psalm",
         "pikrel",
         {"--with=drv", "psalm", "10"},
         "Looking for Psalm \n10:0     \n10:1     | Why standest thou afar off, O LORD?\n"
         "Mildon psalms 9:22    | Why, O Lord, hast thou retired afar off?\n"
         "10:2     | The wicked in his pride doth persecute the poor.\n"
         "Mildon psalms 9:23    | Whilst the wicked man is proud, the poor is set on fire.\n"},
        {"shifted_back",
         "mildon",
         {"--with=kjv", "psalms", "9", "22"},
         "Looking for psalms \n9:22    | Why, O Lord, hast thou retired afar off?\n"
         "Pikrel Psalm 10:1     | Why standest thou afar off, O LORD?\n"},
        {"into_another_book",
         "mildon",
         {"--with=KJV", "daniel", "3", "24", "25"},
         "Looking for daniel \n"
         "3:24    | And they walked in the midst of the flame, praising God.\n"
         "Pikrel Azariah 1:1     | And they walked in the midst of the fire, praising God.\n"
         "3:25    | Then Azarias standing up prayed in this manner.\n"
         "Pikrel Azariah 1:2     | Then Azarias stood up, and prayed on this manner.\n"},
        {"renamed_book",
         "snowler",
         {"--with=drv", "1samuel", "1", "1"},
         "Looking for 1Samuel \n1:1     | Now there was a certain man of Ramathaim Zophim.\n"
         "Mildon 1kings 1:1     | There was a man of Ramathaimsophim.\n"},
        // The current edition is skipped; a verse the other lacks prints nothing.
        {"current_skipped",
         "pikrel",
         {"--with=kjv,drv", "psalm", "9", "1"},
         "Looking for Psalm \n9:1     | I will praise thee, O LORD.\n"
         "Mildon psalms 9:1     | I will give praise to thee, O Lord.\n"},
        // A whole book: no parallels for the title and the chapter headings.
        {"titles_and_headings",
         "mildon",
         {"--with=kjv", "ecclcus"},
         "Looking for ecclcus \n0:0     Ecclesiasticus\n1:0     \n"
         "1:1     | All wisdom is from the Lord God.\n"
         "Pikrel Sirach 1:1     | All wisdom cometh from the Lord.\n"
         "1:2     | Who hath numbered the sand of the sea?\n"
         "Pikrel Sirach 1:2     | Who can number the sand of the sea?\n"},
        // The Hebrew psalter is numbered as the Gallican one.
        {"hebrew_psalter",
         "corvane",
         {"--with=kjv,drv", "PsalmsH", "3", "2"},
         "[Running Corvane : Latin Vulgate Bible Lectoran ]\nLooking for PsalmsH \n"
         "3:2     | Domine quam multi sunt hostes mei\n" +
             pik_ps_3_1 + drv_ps_3_2},
        // Parallel text is broken at the current wrap column too.
        {"wrapped",
         "pikrel",
         {"--with=drv", "-w30", "psalm", "3", "1"},
         "Looking for Psalm \n3:1     | LORD, how are they increased\n\tthat trouble me!\n"
         "Mildon psalms 3:1     | The psalm of David when he fled\n"
         "\tfrom the face of his son Absalom.\n"
         "Mildon psalms 3:2     | Why, O Lord, are they multiplied\n\tthat afflict me?\n"},
        // An empty list is no parallel edition at all.
        {"empty_list",
         "pikrel",
         {"--with=", "psalm", "3", "1"},
         "Looking for Psalm \n" + kjv_ps_3_1},
        // Only leading: later, --with is read as the design reads it.
        {"only_leading",
         "pikrel",
         {"psalm", "--with=drv", "3"},
         "Looking for Psalm \n",
         "pikrel: Psalm has 10 chapters\n",
         1},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.argv0, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// The Vulgate editions' Esther goes on past 10:3 with the additions, which
// the King James has as a book of their own (GrkEs), numbered alike; its
// first three verses of chapter 10, left empty, are no verses of Esther.
TEST(ParallelCommandLine, AdditionsToEstherPairWithTheirOwnBook) {
    const std::string drv_10_3 =
        "10:3     | And how Mardochai of the race of the Jews, was next after king Assuerus.\n";
    const std::string drv_10_4 = "10:4     | Then Mardochai said: God hath done these things.\n";
    const std::string kjv_10_4 = "10:4     | Then Mardocheus said, God hath done these things.\n";
    const std::string drv_11_2 =
        "11:2     | In the second year of the reign of Artaxerxes the great.\n";
    const std::string kjv_11_2 =
        "11:2     | In the second year of the reign of Artexerxes the great.\n";
    struct Case {
        const char* name;
        const char* argv0;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"additions",
         "mildon",
         {"--with=kjv", "esther", "11", "2"},
         "Looking for esther \n" + drv_11_2 + "Pikrel GrkEs " + kjv_11_2},
        {"book_and_additions",
         "mildon",
         {"--with=kjv,web", "esther", "10", "3", "4"},
         "Looking for esther \n" + drv_10_3 +
             "Pikrel Esther 10:3     | For Mordecai the Jew was next unto king Ahasuerus.\n"
             "Snowler Esther 10:3     | For Mordecai the Jew was next to King Ahasuerus.\n" +
             drv_10_4 + "Pikrel GrkEs " + kjv_10_4},
        {"and_back",
         "pikrel",
         {"--with=drv,web", "grkes", "10", "3", "4"},
         "Looking for GrkEs \n10:3     | \n" + kjv_10_4 + "Mildon esther " + drv_10_4},
        {"back_later",
         "pikrel",
         {"--with=drv", "grkes", "11", "2"},
         "Looking for GrkEs \n" + kjv_11_2 + "Mildon esther " + drv_11_2},
        {"book_stays_book",
         "pikrel",
         {"--with=drv", "esther", "10", "3"},
         "Looking for Esther \n10:3     | For Mordecai the Jew was next unto king Ahasuerus.\n"
         "Mildon esther " +
             drv_10_3},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.argv0, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(ParallelCommandLine, EmptyVersePrintsNoParallelLine) {
    // 3 John 1:15 is empty in the World English and in the Douay-Rheims.
    RunResult r = run("mildon", {"--with=web", "3john", "1", "14", "15"});
    EXPECT_EQ(r.out,
              "Looking for 3john \n"
              "1:14    | But I hope speedily to see thee. Peace be to thee.\n"
              "Snowler 3John 1:14    | but I hope to see you soon. Peace be to you.\n"
              "1:15    | \n");
    RunResult back = run("snowler", {"--with=drv", "3john", "1", "15"});
    EXPECT_EQ(back.out, "Looking for 3John \n1:15    | \n");
    EXPECT_EQ(r.err + back.err, "");
}

// Maps and parallel books that no edition has: a line naming a hundred
// thousand verses, a map and a book file of 40 GB (holes, taking no room).
// Each is one message; the passage prints, its verses paired by number.
TEST(ParallelCommandLine, HostileMapsAndBooksAreRefused) {
    struct Case {
        const char* name;
        const char* file;
        std::string map;  // empty: a 40 GB file of holes
        std::string err;
    } cases[] = {
        {"range", "kjv.dir/versification.map", "versification KJVA\n> Ps 3:2 Ps 1:1-100000\n",
         "/kjv.dir/versification.map: line 2: more verses than a chapter holds"},
        {"run", "kjv.dir/versification.map", "versification KJVA\n> Ps 3:1-100000 Ps 1:1\n",
         "/kjv.dir/versification.map: line 2: more verses than a chapter holds"},
        {"huge_map", "kjv.dir/versification.map", "",
         "/kjv.dir/versification.map: larger than any versification map"},
        {"huge_book", "web.dir/19.web", "", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_fixture("parallel", dir.path);
        const std::string path = dir / c.file;
        if (c.map.empty()) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 40LL << 30), 0);
            ::close(fd);
        } else {
            write_file(path, c.map);
        }
        RunResult r = run("pikrel", {"--with=web", "psalm", "3", "2"}, dir.path);
        const bool book = std::string(c.name) == "huge_book";
        EXPECT_EQ(r.out, "Looking for Psalm \n" + kjv_ps_3_2 + (book ? "" : web_ps_3_2)) << c.name;
        EXPECT_EQ(r.err, book ? "pikrel: no World English text: cannot read " + path +
                                    ": larger than any book file\n"
                              : "pikrel: cannot read " + dir.path + c.err + "\n")
            << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(ParallelCommandLine, MissingBookFileReportedOncePerRequest) {
    // The Latin list has Ecclesiasticus, the fixture no file for it; the
    // World English has no Sirach at all and prints nothing.
    RunResult r = run("pikrel", {"--with=drv,lat,web", "sirach", "1"});
    EXPECT_EQ(r.out,
              "Looking for Sirach \n1:0     \n1:1     | All wisdom cometh from the Lord.\n"
              "Mildon ecclcus 1:1     | All wisdom is from the Lord God.\n"
              "1:2     | Who can number the sand of the sea?\n"
              "Mildon ecclcus 1:2     | Who hath numbered the sand of the sea?\n");
    EXPECT_EQ(r.err, "pikrel: no Latin Vulgate text: cannot open " + texts() +
                         "/vul.dir/Ecclesiasticus.gbf: No such file or directory\n");
    EXPECT_EQ(r.status, 0);
}

// A book or map that cannot be read is said when the printer meets it: into
// one file with stdout, each message comes after its request's "Looking
// for" line and before the verses, request by request.
TEST(ParallelPrompt, MessagesComeWhereTheyAreMet) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    const std::string map = dir / "kjv.dir/versification.map";
    write_file(map, "versification KJVA\n> Ps 3:2 Ps 1:1-100000\n");
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", "exec -a pikrel \"$0\" 2>&1", reader_binary()};
    o.input = "*with lat,drv\npsalm 3 1 2\nsirach 1 1\nsirach 1 2\n";
    o.env = {{"LECTORAN_TEXTS", dir.path}};
    RunResult r = run_program(o);
    const std::string missing = "pikrel: no Latin Vulgate text: cannot open " + dir.path +
                                "/vul.dir/Ecclesiasticus.gbf: No such file or directory\n";
    EXPECT_EQ(r.out,
              help_screen(kjv, "pikrel") + at(kjv, "Parallel editions: Corvane Mildon\n") +
                  at(kjv, "Looking for Psalm \npikrel: cannot read " + map +
                              ": line 2: more verses than a chapter holds\n" + kjv_ps_3_1 +
                              lat_ps_3_1 + lat_ps_3_2 + drv_ps_3_1 + drv_ps_3_2 + kjv_ps_3_2 +
                              lat_ps_3_3 + drv_ps_3_3) +
                  at(kjv, "Looking for Sirach \n" + missing +
                              "1:1     | All wisdom cometh from the Lord.\n"
                              "Mildon ecclcus 1:1     | All wisdom is from the Lord God.\n") +
                  at(kjv, "Looking for Sirach \n" + missing +
                              "1:2     | Who can number the sand of the sea?\n"
                              "Mildon ecclcus 1:2     | Who hath numbered the sand of the "
                              "sea?\n") +
                  at(kjv) + farewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(ParallelCommandLine, ExitStatusIsTheDesignedRequests) {
    // The current edition's book file is missing: status 1 as without --with.
    TempDir empty;
    RunResult r = run("pikrel", {"--with=drv", "psalm", "3", "1"}, empty.path);
    EXPECT_EQ(r.out, "Looking for Psalm \n");
    EXPECT_EQ(r.err,
              "pikrel: cannot open " + empty.path + "/kjv.dir/19.kjv: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
    // No book: the book-list screen and status 2.
    RunResult none = run("pikrel", {"--with=drv", "nosuchbook"});
    EXPECT_EQ(none.out, book_list_screen(kjv, "pikrel"));
    EXPECT_EQ(none.status, 2);
}

TEST(ParallelCommandLine, MissingMapMeansIdentity) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    ASSERT_EQ(std::remove((dir / "drv.dir/versification.map").c_str()), 0);
    RunResult r = run("pikrel", {"--with=drv,lat", "psalm", "3", "2"}, dir.path);
    EXPECT_EQ(r.out, "Looking for Psalm \n" + kjv_ps_3_2 + drv_ps_3_2 + lat_ps_3_3);
    EXPECT_EQ(r.err, "");
}

TEST(ParallelCommandLine, MapInTheBookFolderElseBesideTheSource) {
    // The importer writes the King James map beside KJV.GBF; one in kjv.dir wins.
    TempDir dir;
    copy_fixture("parallel", dir.path);
    write_file(dir / "KJV.map", "versification KJVA\n< Ps 9:2 Ps 9:1\n");
    const std::string looking =
        "Looking for psalms \n9:2     | I will be glad, and rejoice in thee.\n";
    RunResult beside = run("mildon", {"--with=kjv", "psalms", "9", "2"}, dir.path);
    EXPECT_EQ(beside.out, looking + "Pikrel Psalm 9:1     | I will praise thee, O LORD.\n");
    write_file(dir / "kjv.dir/versification.map", "versification KJVA\n");
    RunResult in_folder = run("mildon", {"--with=kjv", "psalms", "9", "2"}, dir.path);
    EXPECT_EQ(in_folder.out,
              looking + "Pikrel Psalm 9:2     | I will be glad and rejoice in thee.\n");
    EXPECT_EQ(beside.err + in_folder.err, "");
}

TEST(ParallelCommandLine, BadMapIsReportedAndReadAsIdentity) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    write_file(dir / "drv.dir/versification.map", "versification Vulg\n> Ps 3:2 3:1\n");
    RunResult r = run("pikrel", {"--with=drv", "psalm", "3", "2"}, dir.path);
    EXPECT_EQ(r.out, "Looking for Psalm \n" + kjv_ps_3_2 + drv_ps_3_2);
    EXPECT_EQ(r.err, "pikrel: cannot read " + dir.path +
                         "/drv.dir/versification.map: line 2: bad verse on the right\n");
}

TEST(ParallelCommandLine, BadOptionsAreReported) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--with=kjv,nab", "psalm", "3"},
         "pikrel: --with nab: not an edition (web, kjv, drv, lat)\n"},
        {{"--with", "drv drv", "psalm"}, "pikrel: --with drv: named twice\n"},
        {{"--with"}, "pikrel: --with: no editions given (web, kjv, drv, lat)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run("pikrel", c.args);
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2) << c.err;
    }
}

TEST(ParallelCommandLine, WithAloneStartsThePrompt) {
    RunResult r = run("pikrel", {"--with=drv"}, texts(), "psalm 3 2\n");
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") +
                         at(kjv, "Looking for Psalm \n" + kjv_ps_3_2 + drv_ps_3_3) + at(kjv) +
                         farewell);
    EXPECT_EQ(r.status, 0);
}

// The edition shown is never its own parallel: "*with" leaves it out of its
// answer and says so; after a switch, the edition it names again is shown.
TEST(ParallelPrompt, WithLeavesOutTheEditionShown) {
    RunResult r = run("snowler", {}, texts(),
                      "*with web\n"
                      "*with kjv web\n"
                      "psalm 3 2\n"
                      "kjv\n"
                      "psalm 3 2\n");
    EXPECT_EQ(r.out,
              help_screen(web, "snowler") +
                  at(web, "Parallel editions: none (Snowler, the edition shown, is left out)\n") +
                  at(web, "Parallel editions: Pikrel (Snowler, the edition shown, is left out)\n") +
                  at(web,
                     "Looking for Psalm \n3:2     | Many there are who say of my soul.\n"
                     "Pikrel Psalm 3:2     | Many there be which say of my soul.\n") +
                  at(web, running(kjv)) +
                  at(kjv, "Looking for Psalm \n" + kjv_ps_3_2 + web_ps_3_2) + at(kjv) + farewell);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(ParallelPrompt, WithAnswersAndErrors) {
    RunResult r = run("pikrel", {}, texts(),
                      "*with drv, LAT\n"
                      "psalm 3 2\n"
                      "*with nab\n"
                      "*with kjv kjv\n"
                      "psalm 3 2\n"
                      "*withdrv\n"
                      "*WITH web\n"
                      "psalm 3 2\n"
                      "drv\n"
                      "psalms 3 2\n"
                      "*with\n"
                      "psalms 3 2\n");
    const std::string drv_3_2 = "3:2     | Why, O Lord, are they multiplied that afflict me?\n";
    std::string kjv_3_2 = "Looking for Psalm \n" + kjv_ps_3_2;
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") + at(kjv, "Parallel editions: Mildon Corvane\n") +
                         at(kjv, kjv_3_2 + drv_ps_3_3 + lat_ps_3_3) +
                         at(kjv, "Parallel editions: Mildon Corvane\n") +
                         at(kjv, "Parallel editions: Mildon Corvane\n") +
                         at(kjv, kjv_3_2 + drv_ps_3_3 + lat_ps_3_3) + at(kjv) +
                         at(kjv, "Parallel editions: Snowler\n") + at(kjv, kjv_3_2 + web_ps_3_2) +
                         at(kjv, running(drv)) +
                         at(drv, "Looking for psalms \n" + drv_3_2 + web_ps_3_1) +
                         at(drv, "Parallel editions: none\n") +
                         at(drv, "Looking for psalms \n" + drv_3_2) + at(drv) + farewell);
    EXPECT_EQ(r.err,
              "pikrel: *with nab: not an edition (web, kjv, drv, lat)\n"
              "pikrel: *with kjv: named twice\n"
              "pikrel: \"*withdrv\" is no command; *help lists them\n");
    EXPECT_EQ(r.status, 0);
}

// A map changed during a session is read again, as a book file is: the
// first map was installed long ago (so the session keeps it), the second
// replaces it between two requests.
TEST(ParallelPrompt, MapChangedDuringTheSessionIsReadAgain) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    const std::string map = dir / "kjv.dir/versification.map";
    write_file(map, "versification KJVA\n");
    write_file(dir / "other.map", "versification KJVA\n< Ps 9:2 Ps 9:1\n");
    struct timespec when;
    ::clock_gettime(CLOCK_REALTIME, &when);
    when.tv_sec -= 3600;
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, map.c_str(), times, 0), 0);
    // Past the clock tick of the map's change, so that the session keeps it.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    RunResult r = run("mildon", {"--with=kjv"}, dir.path,
                      "psalms 9 2\n!cp " + dir / "other.map" + " " + map + "\npsalms 9 2\n");
    const std::string looking =
        "Looking for psalms \n9:2     | I will be glad, and rejoice in thee.\n";
    EXPECT_EQ(
        r.out,
        help_screen(drv, "mildon") +
            at(drv, looking + "Pikrel Psalm 9:2     | I will be glad and rejoice in thee.\n") +
            at(drv) + at(drv, looking + "Pikrel Psalm 9:1     | I will praise thee, O LORD.\n") +
            at(drv) + farewell);
    EXPECT_EQ(r.err, "");
}

// A chapter read where the session's memory of its book tells, with
// parallel books read whole (and so remembered) as its verses print: what
// the memory held when the passage began is what it reads.
TEST(ParallelPrompt, ChapterFromTheSessionsMemoryWhileParallelBooksAreRemembered) {
    const std::string alone = run("snowler", {"psalm", "3"}).out;
    const std::string with = run("snowler", {"--with=kjv,drv,lat", "psalm", "3"}).out;
    // No Latin Esther in these texts: told once, as the request alone tells it.
    const RunResult esther = run("snowler", {"--with=kjv,drv,lat", "esther", "10"});
    RunResult r =
        run("snowler", {}, texts(), "psalm 3\n*with kjv drv lat\npsalm 3\nesther 10\npsalm 3\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, alone) +
                         at(web, "Parallel editions: Pikrel Mildon Corvane\n") + at(web, with) +
                         at(web, esther.out) + at(web, with) + at(web) + farewell);
    EXPECT_EQ(r.err, esther.err);
    EXPECT_NE(esther.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(ParallelPrompt, OutputFileGetsTheSameLinesAndEachRequestReportsOnce) {
    TempDir dir;
    std::string file = dir / "out.txt";
    RunResult r =
        run("pikrel", {}, texts(), "*with lat,drv\n>" + file + "\nsirach 1 1\nsirach 1 2\n");
    std::string sir_1_1 =
        "Looking for Sirach \n1:1     | All wisdom cometh from the Lord.\n"
        "Mildon ecclcus 1:1     | All wisdom is from the Lord God.\n";
    std::string sir_1_2 =
        "Looking for Sirach \n1:2     | Who can number the sand of the sea?\n"
        "Mildon ecclcus 1:2     | Who hath numbered the sand of the sea?\n";
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") + at(kjv, "Parallel editions: Corvane Mildon\n") +
                         at(kjv) + at(kjv, sir_1_1) + at(kjv, sir_1_2) + at(kjv) + farewell);
    EXPECT_EQ(read_file(file), sir_1_1 + sir_1_2);
    std::string missing = "pikrel: no Latin Vulgate text: cannot open " + texts() +
                          "/vul.dir/Ecclesiasticus.gbf: No such file or directory\n";
    EXPECT_EQ(r.err, missing + missing);
}

// The ">" file gets a search's hits with their parallels, as the screen
// does and as it gets a passage's.
TEST(ParallelPrompt, OutputFileGetsTheParallelsOfSearchHits) {
    TempDir dir;
    std::string file = dir / "out.txt";
    RunResult r = run("pikrel", {}, texts(),
                      "*with drv\n>" + file + "\n*in psalm /many there be\n*in psalm /increased\n");
    const std::string many = "Psalm " + kjv_ps_3_2 + drv_ps_3_3 + "\t1 found\n";
    const std::string increased = "Psalm " + kjv_ps_3_1 + drv_ps_3_1 + drv_ps_3_2 + "\t1 found\n";
    EXPECT_EQ(r.out, help_screen(kjv, "pikrel") + at(kjv, "Parallel editions: Mildon\n") + at(kjv) +
                         at(kjv, many) + at(kjv, increased) + at(kjv) + farewell);
    EXPECT_EQ(read_file(file), many + increased);
    EXPECT_EQ(r.err, "");
}

// With every edition's search index beside its books, a request that is the
// last of its process reads only the chapters it prints, of its own book and
// of the parallel ones (the index tells where each lies), and prints what it
// prints without the indexes: stdout, stderr and status alike.
// A verse of a parallel book is printed once a passage, under the first
// verse that leads to it, however many chapters lie between: here the
// Douay-Rheims 1:2 again under King James 2:3 (printed under 1:2), and
// verses left behind at a chapter's start (3:1) and end (3:4) printed when a
// later verse leads to them.
TEST(ParallelCommandLine, VerseLedToAgainLaterInThePassagePrintsOnce) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    write_file(dir / "kjv.dir/19.kjv",
               "<SB19>The Psalms\n<SC1>\n<SV1>k1.1\n<SV2>k1.2\n<SV3>k1.3\n<SC2>\n<SV1>k2.1\n"
               "<SV2>k2.2\n<SV3>k2.3\n<SV4>k2.4\n<SC3>\n<SV1>k3.1\n<SV2>k3.2\n<SV3>k3.3\n"
               "<SC4>\n<SV1>k4.1\n<SV2>k4.2\n");
    write_file(dir / "drv.dir/psalms.gbf",
               "<SB41>The Book of Psalms\n<SC1>\n<SV1>d1.1\n<SV2>d1.2\n<SV3>d1.3\n<SC2>\n"
               "<SV1>d2.1\n<SV2>d2.2\n<SV3>d2.3\n<SC3>\n<SV1>d3.1\n<SV2>d3.2\n<SV3>d3.3\n"
               "<SV4>d3.4\n<SC4>\n<SV1>d4.1\n");
    write_file(dir / "drv.dir/versification.map",
               "versification Vulg\n< Ps 2:3 Ps 1:2\n< Ps 2:4 Ps 2:3\n< Ps 3:1 Ps 3:2\n"
               "< Ps 3:2 Ps 3:1\n< Ps 4:2 Ps 3:4\n");
    const RunResult book = run("pikrel", {"--with=drv", "psalm"}, dir.path);
    EXPECT_EQ(book.out,
              "Looking for Psalm \n0:0     The Psalms\n"
              "1:0     \n1:1     | k1.1\nMildon psalms 1:1     | d1.1\n"
              "1:2     | k1.2\nMildon psalms 1:2     | d1.2\n"
              "1:3     | k1.3\nMildon psalms 1:3     | d1.3\n"
              "2:0     \n2:1     | k2.1\nMildon psalms 2:1     | d2.1\n"
              "2:2     | k2.2\nMildon psalms 2:2     | d2.2\n"
              "2:3     | k2.3\n"
              "2:4     | k2.4\nMildon psalms 2:3     | d2.3\n"
              "3:0     \n3:1     | k3.1\nMildon psalms 3:2     | d3.2\n"
              "3:2     | k3.2\nMildon psalms 3:1     | d3.1\n"
              "3:3     | k3.3\nMildon psalms 3:3     | d3.3\n"
              "4:0     \n4:1     | k4.1\nMildon psalms 4:1     | d4.1\n"
              "4:2     | k4.2\nMildon psalms 3:4     | d3.4\n");
    EXPECT_EQ(book.err, "");
    // A passage of its own prints the verse again.
    const RunResult verse = run("pikrel", {"--with=drv", "psalm", "2", "3"}, dir.path);
    EXPECT_EQ(verse.out, "Looking for Psalm \n2:3     | k2.3\nMildon psalms 1:2     | d1.2\n");
    EXPECT_EQ(verse.err, "");
}

// A parallel book whose counting begins again within a chapter (a book
// start, then the same chapter's start) holds a verse twice in one run of
// the session's memory: a one-verse passage prints both, as the reading of
// the whole book does.
TEST(ParallelPrompt, VerseTwiceInOneRememberedRunPrintsBoth) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "web.dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "kjv.dir").c_str(), 0755), 0);
    const std::vector<std::string> books = {dir / "web.dir/1.web", dir / "kjv.dir/1.kjv"};
    write_file(books[0], "<SB1>Genesis\n<SC1>\n<SV1>One.\n<SV2>Two.\n<SV3>Three.\n");
    write_file(books[1],
               "<SB1>Genesis\n<SC1>\n<SV1>First one.\n<SV2>First two.\n<SV3>First three.\n"
               "<SB1>Genesis again<SC1>\n<SV1>Again one.\n<SV2>Again two.\n");
    // Older than the session's start and past the clock step of their
    // change, so that the session remembers them.
    struct timespec when;
    ::clock_gettime(CLOCK_REALTIME, &when);
    when.tv_sec -= 3600;
    const struct timespec times[2] = {when, when};
    std::chrono::system_clock::time_point settled;
    for (const std::string& book : books) {
        ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), times, 0), 0);
        struct stat st {};
        ASSERT_EQ(::stat(book.c_str(), &st), 0);
        settled =
            std::max(settled, std::chrono::system_clock::time_point(
                                  std::chrono::seconds(st.st_ctim.tv_sec) +
                                  std::chrono::nanoseconds(st.st_ctim.tv_nsec) +
                                  std::chrono::milliseconds(st.st_ctim.tv_nsec == 0 ? 2100 : 30)));
    }
    while (std::chrono::system_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string chapter = run("snowler", {"--with=kjv", "genesis", "1"}, dir.path).out;
    const std::string verse = run("snowler", {"--with=kjv", "genesis", "1", "2"}, dir.path).out;
    EXPECT_EQ(verse,
              "Looking for Genesis \n1:2     | Two.\n"
              "Pikrel Genesis 1:2     | First two.\n"
              "Pikrel Genesis 1:2     | Again two.\n");
    const RunResult r = run("snowler", {}, dir.path, "*with kjv\ngenesis 1\ngenesis 1 2\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, "Parallel editions: Pikrel\n") +
                         at(web, chapter) + at(web, verse) + at(web) + farewell);
    EXPECT_EQ(r.err, "");
}

// Waits until a change of `path` made now would show in the time of a file
// written after the wait: one step of the file system's clock past the
// status change of `path` (20 ms, 2 s where the times are whole seconds).
void wait_past_change_of(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    const auto settled = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec) +
        std::chrono::milliseconds(st.st_ctim.tv_nsec == 0 ? 2100 : 30));
    while (std::chrono::system_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ParallelCommandLine, IndexedChaptersPrintWhatFullReadingsPrint) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    const std::vector<std::pair<std::string, std::vector<std::string>>> requests = {
        {"pikrel", {"--with=drv,lat,web", "psalm", "3"}},
        {"pikrel", {"--with=drv,lat,web", "psalm", "3", "2"}},
        {"pikrel", {"--with=drv,lat", "psalm", "9", "1", "3"}},
        {"mildon", {"--with=kjv,lat", "psalms", "9", "2"}},
        {"mildon", {"--with=kjv,web", "psalms", "3"}},
        {"corvane", {"--with=kjv,drv", "psalmsg", "9", "1"}},
        {"mildon", {"--with=web", "3john", "1", "14", "15"}},
        {"snowler", {"--with=drv", "3john", "1", "15"}},
        {"pikrel", {"--with=drv,lat,web", "sirach", "1"}},
        {"pikrel", {"--with=drv,lat,web", "psalm", "150"}},
        {"pikrel", {"--with=drv,lat,web", "psalm", "3", "99"}},
        {"pikrel", {"--with=drv,lat,web", "psalm"}},
    };
    std::vector<RunResult> without;
    for (const auto& [name, args] : requests)
        without.push_back(run(name, args, dir.path));
    // The indexes are made once the books have settled: a change within a
    // step of the file system's clock before an index could hide in it.
    wait_past_change_of(dir.path + "/vul.dir/PsalmsG.gbf");
    for (const char* name : {"snowler", "pikrel", "mildon", "corvane"}) {
        const RunResult made = run(name, {"--make-index"}, dir.path);
        ASSERT_EQ(made.status, 0) << name << ": " << made.err;
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        const RunResult with = run(requests[i].first, requests[i].second, dir.path);
        std::string what = requests[i].first;
        for (const std::string& a : requests[i].second)
            what += " " + a;
        EXPECT_EQ(with.out, without[i].out) << what;
        EXPECT_EQ(with.err, without[i].err) << what;
        EXPECT_EQ(with.status, without[i].status) << what;
    }
}

// The first chapter of a parallel book looked up in a one-shot request is
// read where the index tells; one past the book's last (here the
// Douay-Rheims Psalm 12 for King James 10:1) is looked for from its last
// piece, and the last chapter (9, for 10:2) is then read again from the
// start, as without the index: it printed nothing for 10:2.
TEST(ParallelCommandLine, ChapterPastTheBooksEndThenItsLastReadWhereTheIndexTells) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    write_file(dir / "drv.dir/versification.map",
               "versification Vulg\n< Ps 10:1 Ps 12:1\n< Ps 10:2 Ps 9:3\n");
    const std::vector<std::string> request = {"--with=drv", "psalm", "10"};
    const std::string want =
        "Looking for Psalm \n10:0     \n10:1     | Why standest thou afar off, O LORD?\n"
        "10:2     | The wicked in his pride doth persecute the poor.\n"
        "Mildon psalms 9:3     | Verse 1.\n";
    const RunResult without = run("pikrel", request, dir.path);
    EXPECT_EQ(without.out, want);
    wait_past_change_of(dir.path + "/drv.dir/versification.map");
    for (const char* name : {"pikrel", "mildon"}) {
        const RunResult made = run(name, {"--make-index"}, dir.path);
        ASSERT_EQ(made.status, 0) << name << ": " << made.err;
    }
    const RunResult with = run("pikrel", request, dir.path);
    EXPECT_EQ(with.out, want);
    EXPECT_EQ(with.err, "");
}

// A map with a malformed line keeps no runs in its edition's index: a
// lookup reads the map and reports the line as without the index.
TEST(ParallelCommandLine, MalformedMapLineIsToldWithAnIndexToo) {
    TempDir dir;
    copy_fixture("parallel", dir.path);
    const std::string map = dir / "drv.dir/versification.map";
    write_file(map, "versification Vulg\n< 3John 1:15 3John 1:14\n> 3John 1:3 3:1\n");
    const std::vector<std::string> request = {"--with=drv", "3john", "1", "15"};
    const RunResult without = run("snowler", request, dir.path);
    EXPECT_EQ(without.err, "snowler: cannot read " + map + ": line 3: bad verse on the right\n");
    wait_past_change_of(map);
    wait_past_change_of(dir / "drv.dir/3john.gbf");
    ASSERT_EQ(run("mildon", {"--make-index"}, dir.path).status, 0);
    const RunResult with = run("snowler", request, dir.path);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.status, without.status);
}

// The index of a parallel edition sums up its map: the chapters its lines
// name. A chapter named by a line of the map as it stands is mapped by that
// line, whatever the index says: the map is read whole when it has another
// size or time than the index made it from, when its status changed after
// the index was written (an edit of the same size, its time set back), and
// when the summary in the index or the runs it keeps of the map's chapters
// are damaged. A map of no lines sums up to no chapters.
TEST(ParallelCommandLine, MapAsItStandsWinsOverItsSummary) {
    const std::string request_out = "Looking for 3John \n1:15    | \n";
    const std::string mapped =
        "Mildon 3john 1:14    | But I hope speedily to see thee. Peace be to thee.\n";
    const std::string head = "# A hand-made map.\nversification Vulg\n";
    // A line of chapter 2 (which 3 John lacks), and the same with chapter 1.
    const std::string other_chapter = head + "< 3John 2:15 3John 1:14\n";
    const std::string this_chapter = head + "< 3John 1:15 3John 1:14\n";
    struct Case {
        const char* name;
        std::string indexed;  // the map the index is made from
        void (*change)(const std::string& map, const std::string& index,
                       const std::string& this_chapter);
    } cases[] = {
        {"no lines, then one", head,
         [](const std::string& map, const std::string&, const std::string& now) {
             write_file(map, now);
         }},
        {"longer", other_chapter,
         [](const std::string& map, const std::string&, const std::string& now) {
             write_file(map, now + "# and a comment\n");
         }},
        {"same size, time set back", other_chapter,
         [](const std::string& map, const std::string&, const std::string& now) {
             struct stat st {};
             ASSERT_EQ(::stat(map.c_str(), &st), 0);
             write_file(map, now);
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, map.c_str(), times, 0), 0);
         }},
        {"summary damaged", this_chapter,
         [](const std::string&, const std::string& index, const std::string&) {
             // The chapter of the summary's one entry, after the header and
             // the summary: 1 made 2.
             std::string bytes = read_file(index);
             ASSERT_EQ(bytes.at(64 + 72), 1);
             bytes[64 + 72] = 2;
             write_file(index, bytes);
         }},
        {"runs damaged", this_chapter,
         [](const std::string&, const std::string& index, const std::string&) {
             // The verse the chapter's one run (after the chapter and its
             // entry) leads to: 14 made 13, a run as sound as before.
             std::string bytes = read_file(index);
             ASSERT_EQ(bytes.at(152 + 8), 14);
             bytes[152 + 8] = 13;
             bytes[152 + 10] = 13;
             write_file(index, bytes);
         }},
        {"runs unsound, their checksums sound", this_chapter,
         [](const std::string&, const std::string& index, const std::string&) {
             // The run's chapter made 2, in the entry of chapter 1.
             std::string bytes = read_file(index);
             ASSERT_EQ(bytes.at(152), 1);
             bytes[152] = 2;
             seal_search_index(bytes);
             write_file(index, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copy_fixture("parallel", dir.path);
        const std::string map = dir / "drv.dir/versification.map";
        write_file(map, c.indexed);
        wait_past_change_of(map);
        wait_past_change_of(dir / "drv.dir/3john.gbf");
        const RunResult made = run("mildon", {"--make-index"}, dir.path);
        ASSERT_EQ(made.status, 0) << made.err;
        const RunResult before = run("snowler", {"--with=drv", "3john", "1", "15"}, dir.path);
        EXPECT_EQ(before.out, request_out + (c.indexed == this_chapter ? mapped : ""));
        EXPECT_EQ(before.err, "");
        c.change(map, dir / "drv.dir/search.index", this_chapter);
        const RunResult after = run("snowler", {"--with=drv", "3john", "1", "15"}, dir.path);
        EXPECT_EQ(after.out, request_out + mapped);
        EXPECT_EQ(after.err, "");
        EXPECT_EQ(after.status, 0);
    }
}

}  // namespace
}  // namespace lectoran::testing
