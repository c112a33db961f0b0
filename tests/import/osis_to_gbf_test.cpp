// The conversion of one verse entry's OSIS mark-up into the reader's GBF.
#include "import/osis_to_gbf.h"

#include <gtest/gtest.h>

#include "import/book_sources.h"
#include "import/book_title.h"
#include "import/latin1_to_utf8.h"
#include "scripture/translation.h"

namespace lectoran::import {
namespace {

// Feeds small pieces of mark-up to the import helpers and compares what they write with tables of
// expected results. Verse entries go through osis_to_gbf, book introductions through book_title
// and single strings through latin1_to_utf8; these fill an object the caller passes in, so a loop
// that reuses one object also tests that old contents are cleared. The last two tests check the
// table from book_sources, which is read by the same 1-based positions as the edition's list of
// book names. The rows of this struct give the entry, the reading to choose, and the text, title
// and number of written notes expected.
struct Case {
    const char* name;
    const char* osis;
    int variant;
    const char* text;
    const char* title;
    int notes;
};

// Dropped notes count as 0: an empty note and a cross-reference both leave no <RF>. With variant 1
// unmarked text belongs to the first reading, so "non sic impii" stays and the x-2 segment goes;
// with variant 2 it is the reverse, and 0 keeps both. A decoded "&lt;" comes out as the three
// bytes E2 80 B9, since a real '<' would start a tag. That literal is split before "c>" because a
// hex escape takes in every hex digit after it, and 'c' is one.
const Case cases[] = {
    {"plain words", "In the beginning God created", 1, "In the beginning God created", "", 0},
    {"Strong's and morphology dropped with their tags",
     "<w lemma=\"strong:H0430\" morph=\"x\">God</w> <w lemma=\"strong:H1254\">created</w>", 1,
     "God created", "", 0},
    {"footnote with its reference label",
     "God<note placement=\"foot\"><reference type=\"annotateRef\">1:1 </reference>Hebrew "
     "<w>Elohim</w>.</note>created",
     1, "God<RF>Hebrew Elohim.<Rf>created", "", 1},
    {"blank kept before and after a note", "a <note type=\"translation\"> or, b </note> c", 1,
     "a <RF>or, b<Rf> c", "", 1},
    {"empty note dropped", "a<note placement=\"foot\"> <w></w> </note>b", 1, "ab", "", 0},
    {"cross-reference note dropped",
     "a<note type=\"crossReference\"><reference osisRef=\"Gen.1.1\">Gen 1:1</reference></note> b",
     1, "a b", "", 0},
    {"section heading dropped, canonical psalm title kept apart",
     "<title type=\"section\">Heading</title><title canonical=\"true\" type=\"psalm\">A "
     "<w>Psalm</w> of David.</title> <l>Text</l>",
     1, "Text", "A Psalm of David.", 0},
    {"pre-verse part: speaker dropped, title kept",
     "<div type=\"x-milestone\" subType=\"x-preverse\" sID=\"p\"/><title canonical=\"true\" "
     "type=\"psalm\">ALEPH</title><speaker>Lover</speaker><div type=\"x-milestone\" "
     "subType=\"x-preverse\" eID=\"p\"/>Blessed",
     1, "Blessed", "ALEPH", 0},
    {"subscription inside the verse is text",
     "Amen. <title canonical=\"true\" type=\"x-subscription\">Written from Rome.</title>", 1,
     "Amen. Written from Rome.", "", 0},
    {"white space folded, line breaks are blanks",
     "  one\t\ttwo<lb/>three<l eID=\"x\"/><l sID=\"y\"/>four\r\n ", 1, "one two three four", "", 0},
    {"red letters, added words, quotes: text only",
     "<q who=\"Jesus\" marker=\"\">Follow <transChange type=\"added\">me</transChange></q>", 1,
     "Follow me", "", 0},
    {"divine name in capitals, not a word element in it",
     "the <divineName>Lord’s</divineName> and <divineName><w>LORD’s</w></divineName>", 1,
     "the LORD’S and LORD’s", "", 0},
    {"entities decoded, '<' never left as a tag", "a &amp; b &lt;c&gt; &#233;&#x41; &bogus; &", 1,
     "a & b \xE2\x80\xB9"
     "c> \xC3\xA9"
     "A &bogus; &",
     "", 0},
    {"first reading of a verse with variants",
     "<seg type=\"x-variant\" subType=\"x-1\">psalmus</seg> <seg type=\"x-variant\" "
     "subType=\"x-2\">canticum</seg>",
     1, "psalmus", "", 0},
    {"second reading of a verse with variants",
     "<seg type=\"x-variant\" subType=\"x-1\">psalmus</seg> <seg type=\"x-variant\" "
     "subType=\"x-2\">canticum</seg>",
     2, "canticum", "", 0},
    {"only the second reading marked: the rest is the first",
     "non sic impii <seg type=\"x-variant\" subType=\"x-2\">sed tamquam</seg>", 1, "non sic impii",
     "", 0},
    {"only the second reading marked, second chosen",
     "non sic impii <seg type=\"x-variant\" subType=\"x-2\">sed tamquam</seg>", 2, "sed tamquam",
     "", 0},
    {"variant 0 keeps every reading",
     "<seg type=\"x-variant\" subType=\"x-1\">a</seg> <seg type=\"x-variant\" "
     "subType=\"x-2\">b</seg>",
     0, "a b", "", 0},
    {"nested segments inside a variant",
     "<seg type=\"x-variant\" subType=\"x-2\">a <seg type=\"x-nested\">b</seg> c</seg> d", 1, "d",
     "", 0},
    {"glossary after the end of the book dropped",
     "Amen. <div eID=\"b\" osisID=\"Rev\" type=\"book\"/> <div sID=\"g\" type=\"glossary\"/>"
     "Abba means father.",
     1, "Amen.", "", 0},
    {"text after the end of the book in the same reading kept",
     "alleluia <div eID=\"b\" type=\"book\"/> <seg type=\"x-variant\" subType=\"x-2\">x</seg>", 2,
     "x", "", 0},
    {"GBF notes, headings and cross references",
     "<TS>Heading<Ts>word<RF>a note<Rf> <RX>Gen 1:1<Rx>more<CM>", 1, "word<RF>a note<Rf> more", "",
     1},
    {"unclosed tag ends the entry", "text <w lemma=\"x\"", 1, "text", "", 0},
    {"unclosed note still written", "a<note>b", 1, "a<RF>b<Rf>", "", 1},
    {"empty entry", "", 1, "", "", 0},
};

// The order of the rows matters a little: the empty entry comes right after one that leaves text
// and a note count of 1, so it passes only if the conversion resets both.
TEST(OsisToGbf, ConvertsTable) {
    ConvertedVerse out;
    for (const Case& c : cases) {
        // Made anew for each row, so everything but the variant keeps its default.
        ConvertOptions options;
        options.variant = c.variant;
        osis_to_gbf(c.osis, options, out);  // `out` is reused: nothing may carry over
        EXPECT_EQ(out.text, c.text) << c.name;
        // The psalm title must come out here and not in the text. The subscription row follows one
        // whose title is "ALEPH" and expects none, which shows that the title is cleared too.
        EXPECT_EQ(out.title, c.title) << c.name;
        EXPECT_EQ(out.notes, c.notes) << c.name;
    }
}

// There is no expected text here, only two properties that must hold for broken input: stray end
// tags, nested notes, foreign GBF tags and tags spelled with entities.
TEST(OsisToGbf, NeverWritesAnotherTagOrAControlCharacter) {
    // Whatever the input, the only tags in the text are the note tags, and no
    // byte below a blank is left: the reader would count or drop anything else.
    const char* inputs[] = {"<SV>a<SB>b", "&lt;SB&gt; &lt;SV1&gt;",
                            "a\x01\x02\x7f"
                            "b",
                            "<note><note>x</note></note>", "</note></title></seg>x"};
    ConvertedVerse out;
    for (const char* in : inputs) {
        osis_to_gbf(in, ConvertOptions{}, out);
        // Work on a copy, because the full text is still needed for the failure message and for
        // the byte check below.
        std::string rest = out.text;
        // Both note tags are four bytes long, which is the 4 in the erase. The search starts again
        // from the front until no such tag is left.
        for (const char* tag : {"<RF>", "<Rf>"})
            for (size_t p; (p = rest.find(tag)) != std::string::npos;)
                rest.erase(p, 4);
        // With the note tags gone, any '<' still here would begin a tag the conversion should not
        // have written.
        EXPECT_EQ(rest.find('<'), std::string::npos) << in << " -> " << out.text;
        // The cast matters where char is signed: the byte E2 of a converted "&lt;" would be -30
        // and fail the comparison, though it is a valid UTF-8 byte.
        for (char c : out.text)
            EXPECT_GE(static_cast<unsigned char>(c), ' ') << in;
    }
}

// Titles count only after the div that opens the book, so "Preface" is ignored, and no longer once
// an introduction div begins, so "Not this" is too. Several main titles are joined with a blank in
// the order they stand, whatever their level. The toc1 milestone serves only when there is no
// title: the first row has both, and "Genesis toc" does not appear.
TEST(BookTitle, TakesTheBooksOwnMainTitles) {
    struct TitleCase {
        const char* intro;
        const char* osis;
        const char* title;
    } titles[] = {
        {"<title type=\"main\">Preface</title><div osisID=\"Gen\" sID=\"1\" type=\"book\"/> "
         "<milestone n=\"Genesis toc\" type=\"x-usfm-toc1\"/><title level=\"2\" type=\"main\">The "
         "First Book of Moses,</title> <title level=\"1\" type=\"main\">Genesis</title> <div/>",
         "Gen", "The First Book of Moses, Genesis"},
        {"<div osisID=\"Gen\" type=\"book\"/> <title>The Book of Genesis</title>", "Gen",
         "The Book of Genesis"},
        {"<div osisID=\"Tob\" type=\"book\"/><title type=\"main\">TOBIT</title><div "
         "type=\"introduction\"/><title type=\"main\">Not this</title>",
         "Tob", "TOBIT"},
        {"<div osisID=\"Exod\" type=\"book\"/><milestone n=\"Exodus\" type=\"x-usfm-toc1\"/>",
         "Exod", "Exodus"},
        // Attributes in single quotes are read as in verse mark-up: a section
        // heading is no title.
        {"<div osisID='Gen' type='book'/><title type='section'>Heading</title><title "
         "type='main'>Genesis</title>",
         "Gen", "Genesis"},
        {"", "Gen", ""},
    };
    // Shared by all rows: the last one has an empty introduction and must clear the "Genesis" left
    // by the row before.
    std::string title;
    for (const TitleCase& t : titles) {
        book_title(t.intro, t.osis, title);
        EXPECT_EQ(title, t.title) << t.intro;
    }
}

// Each byte from 80 up becomes two: EB is 235, its top two bits give C3 and its low six bits (2B)
// give AB. ASCII letters pass through unchanged.
TEST(Latin1ToUtf8, RecodesHighBytes) {
    std::string out;
    latin1_to_utf8("Isra\xEBl \xE6", out);
    EXPECT_EQ(out, "Isra\xC3\xABl \xC3\xA6");
}

TEST(BookSources, OneSourcePerBookOfEveryList) {
    for (Translation t : {Translation::Web, Translation::Kjv, Translation::Drv, Translation::Lat}) {
        // Filled in by book_sources through its parameter.
        int count = 0;
        const BookSource* sources = book_sources(t, count);
        // Positions are shared between the two tables, so a differing length would pair books with
        // the wrong source.
        EXPECT_EQ(count, profile_of(t).books.count);
        for (int p = 1; p <= count; ++p)
            EXPECT_NE(sources[p].primary.osis, nullptr) << profile_of(t).books.names[p];
    }
}

// These are names from which the module's book cannot be told by spelling: the Douay-Rheims
// "3kings" is 1Kgs, and "1esdras" is Ezra while the Latin "3Esdras" is 1Esd. PsalmsG and PsalmsH
// both read Ps and differ only in the variant, 1 or 2, which picks the reading.
TEST(BookSources, TheNonObviousBooks) {
    struct Expect {
        Translation t;
        const char* name;
        const char* osis;
        int variant;
    } expects[] = {
        {Translation::Drv, "1esdras", "Ezra", 1},      {Translation::Drv, "3kings", "1Kgs", 1},
        {Translation::Drv, "1para", "1Chr", 1},        {Translation::Drv, "ecclcus", "Sir", 1},
        {Translation::Drv, "apoca", "Rev", 1},         {Translation::Lat, "PsalmsG", "Ps", 1},
        {Translation::Lat, "PsalmsH", "Ps", 2},        {Translation::Lat, "3Esdras", "1Esd", 1},
        {Translation::Lat, "4Esdras", "2Esd", 1},      {Translation::Lat, "Laodicians", "EpLao", 1},
        {Translation::Lat, "Psalm151", "AddPs", 1},    {Translation::Kjv, "GrkEs", "AddEsth", 1},
        {Translation::Kjv, "EpiJeremiah", "EpJer", 1}, {Translation::Kjv, "Azariah", "PrAzar", 1},
        {Translation::Kjv, "Manasseh", "PrMan", 1},    {Translation::Kjv, "Matthew", "Matt", 1},
        {Translation::Web, "Revelation", "Rev", 1},
    };
    for (const Expect& e : expects) {
        int count = 0;
        const BookSource* sources = book_sources(e.t, count);
        const BookList& list = profile_of(e.t).books;
        // Books are numbered from 1, so 0 can stand for "name not found".
        int position = 0;
        for (int p = 1; p <= list.count; ++p)
            if (std::string(list.names[p]) == e.name) position = p;
        // An assertion, not an expectation: it leaves the test before entry 0, which belongs to no
        // book, is read below.
        ASSERT_NE(position, 0) << e.name;
        // Both sides are C strings, so they are compared by content; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(sources[position].primary.osis, e.osis) << e.name;
        EXPECT_EQ(sources[position].variant, e.variant) << e.name;
    }
}

}  // namespace
}  // namespace lectoran::import
