// The versification map file: runs, ranges, "-", unlisted verses by number,
// books outside the catalogue skipped, and malformed lines refused by number.
#include "scripture/versification_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lectoran {
namespace {

VerseRef ref(const char* osis, int chapter, int verse) {
    return VerseRef{identity_named(osis), chapter, verse};
}

std::string show(const std::vector<VerseRef>& refs) {
    std::string text;
    for (const VerseRef& r : refs) {
        if (!text.empty()) text += ' ';
        text += std::string(r.book ? r.book->osis : "?") + " " + std::to_string(r.chapter) + ":" +
                std::to_string(r.verse);
    }
    return text;
}

std::string to_kjv(VersificationMap& map, const char* osis, int c, int v) {
    std::vector<VerseRef> out;
    map_to_kjv(map, ref(osis, c, v), out);
    return show(out);
}

std::string from_kjv(VersificationMap& map, const char* osis, int c, int v) {
    std::vector<VerseRef> out;
    map_from_kjv(map, ref(osis, c, v), out);
    return show(out);
}

TEST(VersificationMap, ReadsRunsRangesAndNothing) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(
        parse_versification_map("# comment\n"
                                "versification Vulg\n"
                                "\n"
                                "> Ps 3:2-4 Ps 3:1\r\n"
                                "> Dan 3:24 PrAzar 1:1\n"
                                "< Ps 51:1 Ps 50:1-3\n"
                                "< Ps 9:21 -\n"
                                "> Xyz 1:1 Ps 1:1\n"
                                "< Ps 51:1 Ps 1:1\n",
                                map, why))
        << why;
    EXPECT_EQ(map.versification, "Vulg");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 1), "Ps 3:1");  // unlisted: by number
    EXPECT_EQ(to_kjv(map, "Ps", 3, 2), "Ps 3:1");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 4), "Ps 3:3");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 5), "Ps 3:5");
    EXPECT_EQ(to_kjv(map, "Dan", 3, 24), "PrAzar 1:1");
    EXPECT_EQ(from_kjv(map, "Ps", 51, 1), "Ps 50:1 Ps 50:2 Ps 50:3");  // the first line counts
    EXPECT_EQ(from_kjv(map, "Ps", 9, 21), "");
    EXPECT_EQ(from_kjv(map, "Ps", 3, 2), "Ps 3:2");  // the directions are apart
    EXPECT_EQ(book_runs(map, identity_named("Ps"), 3)->to_kjv.size(), 1u);
    EXPECT_EQ(book_runs(map, identity_named("Dan"), 3)->to_kjv.size(),
              1u);  // the unknown book is skipped
}

TEST(VersificationMap, VersesListedTwiceKeepTheLowerRun) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(
        parse_versification_map("> Ps 3:4-8 Ps 4:1\n"
                                "> Ps 3:2-5 Ps 3:1\n"
                                "> Ps 3:3 Ps 9:9\n"
                                "> Ps 3:6 Ps 9:9\n",
                                map, why))
        << why;
    EXPECT_EQ(to_kjv(map, "Ps", 3, 2), "Ps 3:1");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 3), "Ps 3:2");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 5), "Ps 3:4");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 6), "Ps 4:3");  // the rest of the first line's run
    EXPECT_EQ(to_kjv(map, "Ps", 3, 8), "Ps 4:5");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 9), "Ps 3:9");
    EXPECT_EQ(book_runs(map, identity_named("Ps"), 3)->to_kjv.size(), 2u);
    // A run trimmed to its last verse still takes it one verse on.
    ASSERT_TRUE(parse_versification_map("< Ps 3:1 Ps 3:1-2\n< Ps 3:1-2 Ps 3:3\n", map, why)) << why;
    EXPECT_EQ(from_kjv(map, "Ps", 3, 1), "Ps 3:1 Ps 3:2");
    EXPECT_EQ(from_kjv(map, "Ps", 3, 2), "Ps 3:4");
}

TEST(VersificationMap, RefusesMalformedLines) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"versification Vulg\n= Ps 1:1 Ps 1:2\n", "line 2: not a map line"},
        {"> Ps 1 Ps 1:2\n", "line 1: bad verse on the left"},
        {"> Ps 1:1 Ps 1:x\n", "line 1: bad verse on the right"},
        {"> Ps 1:1 Ps\n", "line 1: bad verse on the right"},
        {"> Ps 1:3-2 Ps 1:1\n", "line 1: bad verse on the left"},
        {"> Ps 1:1 Ps 1:1 Ps 1:2\n", "line 1: more than two verses"},
        {"> Ps 1:1-2 Ps 2:1-2\n", "line 1: a run onto a range"},
        {"> Ps 1:1-2 -\n", "line 1: a run onto a range"},
        {"> - Ps 1:1\n", "line 1: bad verse on the left"},
        // A range or run is at most a chapter: no line names more verses.
        {"> Ps 23:1 Ps 1:1-100000\n", "line 1: more verses than a chapter holds"},
        {"> Ps 1:1-257 Ps 2:1\n", "line 1: more verses than a chapter holds"},
        {"> Gen 1:1 Gen 1:1\n< Ps 1:1 Ps 1:1-999999\n", "line 2: more verses than a chapter holds"},
    };
    for (const Case& c : cases) {
        VersificationMap map;
        std::string why;
        EXPECT_FALSE(parse_versification_map(c.text, map, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

// What a map makes of its lines, every run of every chapter they name, or
// why it refused them.
std::string reading_of(const std::string& text) {
    VersificationMap map;
    std::string why;
    if (!parse_versification_map(text, map, why)) return "refused: " + why;
    std::string out;
    for (const auto& book : map.books) {
        for (const MapLine& line : book->lines) {
            const BookRuns* runs = book_runs(map, book->book, line.chapter);
            for (const auto* list : {&runs->to_kjv, &runs->from_kjv}) {
                out += list == &runs->to_kjv ? ">" : "<";
                for (const MapRun& r : *list) {
                    out += " " + show({r.from}) + "-" + std::to_string(r.last) + " " +
                           (r.nothing ? "nothing" : show({r.to}) + "-" + std::to_string(r.to_last));
                }
                out += "\n";
            }
        }
    }
    return out;
}

// Lines as the importer writes them are read by a shortcut: they read as the
// same lines spaced otherwise (which the shortcut leaves to the general
// reading) do, runs, ranges, nothing and every malformed line alike.
TEST(VersificationMap, ImporterLinesReadAsTheSameLinesSpacedOtherwise) {
    const char* lines[] = {
        "> Ps 10:1-18 Ps 9:22",  "< Ps 11:1 Ps 10:1-2",   "< Ps 9:21 -",
        "> Dan 3:24 PrAzar 1:1", "> Ps 3:2 Xyz 1:1",      "> Ps 0:0 Ps 0:0",
        "> Ps 999999:1 Ps 1:1",  "> Ps 1234567:1 Ps 1:1", "> Ps 1:1 Ps 1:1234567",
        "> Ps 1:3-2 Ps 1:1",     "> Ps 1:1 Ps 1:3-2",     "> Ps 1:1-2 Ps 2:1-2",
        "> Ps 1:1-2 -",          "> Ps 1:1 - 1:2",        "> Ps 1:1 Ps 1:1 Ps 1:2",
        "> Ps 1:1 Ps",           "> Ps 1:1 Ps 1:",        "> Ps 1:1 Ps :1",
        "> Ps 1:1 Ps 1:1-",      "> Ps 1:1-257 Ps 2:1",   "> Ps 23:1 Ps 1:1-100000",
        "> Ps 1:1 Ps 1:x",       "> Ps 1 Ps 1:2",         "> Ps 1:1 -1:1",
        "< Ps 1:1 Ps 1:2-256",   "< Ps 1:1-256 Ps 1:1",   "> Ps 1:1 Ps 1:1\r",
    };
    for (const char* line : lines) {
        const std::string plain =
            std::string("versification Vulg\n> Ps 1:1 Ps 1:1\n") + line + "\n";
        std::string spaced;
        for (char c : plain)
            spaced += c == ' ' ? std::string(" \t") : std::string(1, c);
        EXPECT_EQ(reading_of(plain), reading_of(spaced)) << line;
    }
    // A few of them, to show that both readings are not alike by failing.
    EXPECT_EQ(reading_of("> Ps 10:1-18 Ps 9:22\n< Ps 9:21 -\n"),
              ">\n< Ps 9:21-21 nothing\n> Ps 10:1-18 Ps 9:22-22\n<\n");
    EXPECT_EQ(reading_of("> Ps 1234567:1 Ps 1:1\n"), "refused: line 1: bad verse on the left");
}

// A word that is a book's id followed by zero bytes is no book: the line is
// skipped as one of a book outside the catalogue is, whether the book was
// named on the lines before or not.
TEST(VersificationMap, IdFollowedByZeroBytesIsNoBook) {
    using namespace std::string_literals;
    for (const std::string& before : {""s, "< Ps 3:1 Ps 3:2\n"s}) {
        for (const std::string& right : {"Ps\0\0\0\0"s, "Ps\0"s, "P\0"s}) {
            VersificationMap map;
            std::string why;
            ASSERT_TRUE(parse_versification_map(before + "< Ps 1:1 " + right + " 1:2\n", map, why))
                << why;
            EXPECT_EQ(from_kjv(map, "Ps", 1, 1), "Ps 1:1") << right.size();
            EXPECT_EQ(to_kjv(map, "Ps", 1, 2), "Ps 1:2") << right.size();
        }
    }
}

TEST(VersificationMap, LongestRangeAndRunAreAChapter) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(
        parse_versification_map("< Ps 119:1 Ps 118:1-256\n> Ps 118:1-256 Ps 119:1\n", map, why))
        << why;
    std::vector<VerseRef> out;
    map_from_kjv(map, ref("Ps", 119, 1), out);
    EXPECT_EQ(out.size(), 256u);
    EXPECT_EQ(to_kjv(map, "Ps", 118, 256), "Ps 119:256");
}

// The reader indexes a map by book and chapter and reads only the chapters
// it looks up: a malformed line of one leaves the others as they are.
TEST(VersificationMap, BooksAreReadWhenLookedUp) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(
        index_versification_map("versification Vulg\n"
                                "> Gen 49:32 Gen 49:33\n"
                                "< Ps 10:1 Ps 9:22\n"
                                "> Ps 3:2 3:1\n"
                                "> Xyz 1:1\n"
                                "# between\n"
                                "> Gen 50:23-25 Gen 50:24\n"
                                "> Ps 4:1 Ps 4:2\n",
                                map, why))
        << why;
    EXPECT_EQ(map.versification, "Vulg");
    EXPECT_TRUE(map.books.empty());
    ASSERT_EQ(map.lines.size(), 5u);  // Gen, Ps, Xyz, Gen, Ps
    EXPECT_EQ(to_kjv(map, "Gen", 50, 24), "Gen 50:25");
    EXPECT_EQ(to_kjv(map, "Gen", 49, 32), "Gen 49:33");
    ASSERT_EQ(map.books.size(), 1u);  // only Genesis looked up
    EXPECT_EQ(to_kjv(map, "Ps", 4, 1), "Ps 4:2");
    const BookRuns* psalms = book_runs(map, identity_named("Ps"), 3);
    ASSERT_NE(psalms, nullptr);
    EXPECT_TRUE(psalms->bad);
    EXPECT_EQ(psalms->why, "line 4: bad verse on the right");
    EXPECT_EQ(to_kjv(map, "Ps", 3, 2), "Ps 3:2");  // a bad chapter: by number
    EXPECT_EQ(to_kjv(map, "John", 3, 16), "John 3:16");
    EXPECT_EQ(from_kjv(map, "Ps", 10, 1), "Ps 9:22");
    EXPECT_TRUE(book_runs(map, identity_named("John"), 3)->to_kjv.empty());
    // The whole file, read at once, is refused by the same line.
    EXPECT_FALSE(parse_versification_map(map.text, map, why));
    EXPECT_EQ(why, "line 4: bad verse on the right");
    EXPECT_FALSE(index_versification_map("> Ps 1:1 Ps 1:1\n= x\n", map, why));
    EXPECT_EQ(why, "line 2: not a map line");
}

// The chapters a map's summary lists are those whose lookup reads a line of
// the map: a chapter of a malformed line is listed (its lookup reports the
// line), one whose number cannot be read and a book outside the catalogue
// are not; a chapter above the highest a summary holds gives none.
TEST(VersificationMap, ChaptersWithLinesAreThoseALookupReads) {
    const char* const books[] = {"Gen", "Ps", "Dan", "John", "PrAzar"};
    struct Case {
        const char* name;
        const char* text;
        bool summed;
        size_t listed;
    } cases[] = {
        {"importer's lines",
         "versification Vulg\n> Gen 49:32 Gen 49:33\n> Gen 50:23-25 Gen 50:24\n"
         "> Ps 3:2-4 Ps 3:1\n> Ps 9:22 Ps 10:1\n< Ps 10:1 Ps 9:22\n< PrAzar 1:1 Dan 3:24\n",
         true, 6},
        {"spaced, out of order, a book twice",
         "<\tPs  10:1 Ps 9:22\n>  Gen 50:1 Gen 50:1\n> Ps 3:2 Ps 3:1\n> Gen 1:1 Gen 1:1\n", true,
         4},
        {"a malformed line, a chapter that is no number, a book outside",
         "> Ps 3:2 3:1\n> Ps x:1 Ps 1:1\n> Xyz 4:1 Ps 4:1\n> Dan 0:1 Dan 1:1\n", true, 2},
        {"a chapter above 255", "> Ps 3:2 Ps 3:1\n> Dan 256:1 Dan 1:1\n", false, 0},
        {"no lines", "# nothing\nversification KJVA\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersificationMap summed, looked_up;
        std::string why;
        ASSERT_TRUE(index_versification_map(c.text, summed, why)) << why;
        ASSERT_TRUE(index_versification_map(c.text, looked_up, why)) << why;
        std::vector<uint16_t> chapters;
        ASSERT_EQ(chapters_with_lines(summed, 255, chapters), c.summed);
        if (!c.summed) continue;
        EXPECT_EQ(chapters.size(), c.listed);
        EXPECT_TRUE(std::is_sorted(chapters.begin(), chapters.end()));
        summed.lines_unread = true;
        summed.unread_chapters = chapters;
        for (const char* osis : books) {
            const BookIdentity* book = identity_of_osis(osis);
            for (int chapter = 0; chapter <= 60; ++chapter) {
                const bool read = book_runs(looked_up, book, chapter) != &looked_up.none;
                EXPECT_EQ(unread_for(summed, book, chapter), read) << osis << " " << chapter;
            }
        }
    }
}

// A map as its runs are packed into the search index, and those runs as a
// lookup takes them from there.
struct Packed {
    VersificationMap read;  // from the lines
    VersificationMap kept;  // from the packed runs
    bool packed = false;
};

Packed pack(const char* text) {
    Packed p;
    std::string why;
    EXPECT_TRUE(index_versification_map(text, p.read, why)) << why;
    std::vector<uint16_t> chapters;
    EXPECT_TRUE(chapters_with_lines(p.read, 255, chapters));
    PackedMapRuns runs;
    p.packed = pack_map_runs(p.read, chapters, runs);
    p.kept.runs_packed = true;
    p.kept.packed = runs;
    return p;
}

std::string runs_text(const BookRuns* runs) {
    std::string text;
    for (const auto* list : {&runs->to_kjv, &runs->from_kjv}) {
        text += '|';
        for (const MapRun& r : *list) {
            text += show({r.from}) + "-" + std::to_string(r.last) + ">";
            text += r.nothing ? std::string("-") : show({r.to}) + "-" + std::to_string(r.to_last);
            text += ' ';
        }
    }
    return text;
}

// Packed runs look up as the lines read: runs, ranges, "-", a verse listed
// twice, another book on the right, lines out of order; a chapter no line
// names has none.
TEST(VersificationMap, PackedRunsAreTheLinesRuns) {
    Packed p = pack(
        "versification Vulg\n> Ps 3:2-4 Ps 3:1\n< Ps 51:1 Ps 50:1-3\n< Ps 9:21 -\n"
        "> Dan 3:24 PrAzar 1:1\n< Ps 51:1 Ps 1:1\n> Ps 3:3-6 Ps 3:9\n> Gen 1:1 Gen 1:1\n");
    ASSERT_TRUE(p.packed);
    ASSERT_TRUE(packed_entries_sound(p.kept.packed));
    const char* const books[] = {"Gen", "Ps", "Dan", "PrAzar"};
    for (const char* osis : books) {
        const BookIdentity* book = identity_of_osis(osis);
        for (int chapter = 0; chapter <= 60; ++chapter) {
            const BookRuns* read = book_runs(p.read, book, chapter);
            const BookRuns* kept = book_runs(p.kept, book, chapter);
            EXPECT_EQ(runs_text(kept), runs_text(read)) << osis << " " << chapter;
            EXPECT_EQ(kept == &p.kept.none, read == &p.read.none) << osis << " " << chapter;
        }
    }
    EXPECT_FALSE(p.kept.packed_unsound);
    EXPECT_EQ(to_kjv(p.kept, "Ps", 3, 5), "Ps 3:11");  // past the verses listed first
    EXPECT_EQ(from_kjv(p.kept, "Ps", 51, 1), "Ps 50:1 Ps 50:2 Ps 50:3");
}

// What a lookup from the lines would report or cannot be packed is not
// packed: the map is then read from its lines.
TEST(VersificationMap, MalformedOrOutsizedRunsAreNotPacked) {
    EXPECT_FALSE(pack("> Ps 3:2 Ps 3:1\n> Ps 4:2 3:1\n").packed);
    EXPECT_FALSE(pack("> Ps 3:70000 Ps 3:1\n").packed);
    EXPECT_TRUE(pack("> Ps 3:65535 Ps 3:1\n").packed);
}

// Packed runs that are not what packing writes (damaged within a sound
// checksum) are no runs of their chapter, and the map says so.
TEST(VersificationMap, UnsoundPackedRunsAreNone) {
    struct Case {
        const char* name;
        size_t run, field;  // the 16-bit field of a run (after the one entry)
        uint16_t value;     // made this
    } cases[] = {
        {"another chapter", 0, 0, 4},
        {"a run that ends before it begins", 0, 2, 1},
        {"a run longer than a chapter", 0, 2, 300},
        {"a range on the right that ends before it begins", 1, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packed p = pack("> Ps 3:2-4 Ps 3:1\n< Ps 3:7 Ps 3:5-6\n");
        ASSERT_TRUE(p.packed);
        std::string& bytes = p.kept.packed.bytes;
        std::memcpy(
            bytes.data() + sizeof(PackedMapChapter) + c.run * sizeof(PackedMapRun) + c.field * 2,
            &c.value, 2);
        ASSERT_TRUE(packed_entries_sound(p.kept.packed));
        const BookRuns* runs = book_runs(p.kept, identity_of_osis("Ps"), 3);
        EXPECT_TRUE(runs->to_kjv.empty() && runs->from_kjv.empty());
        EXPECT_TRUE(p.kept.packed_unsound);
    }
}

// A line that names no book ("> " and blanks) is a span of its own: the
// lines after it, however they are spaced, are their books' own.
TEST(VersificationMap, LineWithoutABookKeepsNoLinesOfTheNext) {
    for (const char* blank : {"", "\r", " ", "\t"}) {
        for (const char* gap : {" ", "  ", " \t", "\t"}) {
            const std::string g = gap;
            const std::string text = std::string("versification Vulg\n> ") + blank + "\n<" + g +
                                     "Ps" + g + "10:1" + g + "Ps" + g + "9:22\n>" + g + "Ps" + g +
                                     "3:2" + g + "Ps" + g + "3:1\n";
            VersificationMap map;
            std::string why;
            ASSERT_TRUE(index_versification_map(text, map, why)) << why;
            EXPECT_EQ(from_kjv(map, "Ps", 10, 1), "Ps 9:22") << text;
            EXPECT_EQ(to_kjv(map, "Ps", 3, 2), "Ps 3:1") << text;
        }
    }
}

// A book read chapter after chapter keeps only its latest chapters; one let
// go reads the same again, and a malformed one stays, marked reported.
TEST(VersificationMap, ChaptersLetGoReadTheSameAndAMalformedOneStays) {
    VersificationMap map;
    std::string why;
    std::string text = "> Ps 2:9 Ps x\n";
    for (int c = 3; c <= 12; ++c)
        text += "> Ps " + std::to_string(c) + ":2-9 Ps " + std::to_string(c) + ":1\n";
    ASSERT_TRUE(index_versification_map(text, map, why)) << why;
    BookRuns* bad = book_runs(map, identity_named("Ps"), 2);
    ASSERT_TRUE(bad->bad);
    bad->reported = true;
    for (int round = 0; round < 2; ++round) {
        for (int c = 3; c <= 12; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(to_kjv(map, "Ps", c, 5), "Ps " + std::to_string(c) + ":4");
            EXPECT_EQ(to_kjv(map, "Ps", c, 1), "Ps " + std::to_string(c) + ":1");
        }
        EXPECT_EQ(to_kjv(map, "Ps", 13, 5), "Ps 13:5");
    }
    const BookRuns* again = book_runs(map, identity_named("Ps"), 2);
    EXPECT_TRUE(again->bad);
    EXPECT_TRUE(again->reported);
    EXPECT_EQ(to_kjv(map, "Ps", 2, 9), "Ps 2:9");
}

TEST(VersificationMap, EmptyMapIsIdentity) {
    VersificationMap map;
    std::string why;
    ASSERT_TRUE(parse_versification_map("", map, why));
    EXPECT_EQ(map.versification, "");
    EXPECT_EQ(to_kjv(map, "Rev", 22, 21), "Rev 22:21");
    EXPECT_EQ(from_kjv(map, "Gen", 1, 1), "Gen 1:1");
}

}  // namespace
}  // namespace lectoran
