// The matched text of a piece: its words and notes, folded, with their
// origins in the display text; the tag counter and the raw-text filter.
#include "scripture/search_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/search_fold.h"

namespace lectoran {
namespace {

// The formatter's room for these tests' comparisons.
DisplayRoom room;

std::vector<std::string> notes_of(const SearchText& text) {
    std::vector<std::string> notes;
    size_t begin = 0;
    for (size_t end : text.note_ends) {
        notes.push_back(std::string(text.notes.bytes().substr(begin, end - begin)));
        begin = end;
    }
    return notes;
}

struct WordsCase {
    const char* piece;
    const char* words;
    std::vector<std::string> notes;
};

class SearchTextWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SearchTextWords, WordsAndNotes) {
    SearchText text;
    VerseCursor cursor;
    build_search_text(GetParam().piece, cursor, text, false);
    EXPECT_EQ(text.words.bytes(), GetParam().words);
    EXPECT_EQ(notes_of(text), GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTextWords,
    ::testing::Values(
        // No mark, no note: the display text without its newline.
        WordsCase{"The Psalms\n", "The Psalms", {}},
        // The verse mark goes, and so does the final newline.
        WordsCase{"<SV1>Jesus wept.\n", "Jesus wept.", {}},
        // A note and the blanks around it are one blank; the note stands alone.
        WordsCase{"<SV>the only born<RF>Greek “μονογενη”<Rf> Son.\n",
                  "the only born Son.",
                  {"Greek \"μονογενη\""}},
        WordsCase{
            "<SV>end <RF> a  note <Rf>  more<RF>second<Rf>\n", "end more", {"a note", "second"}},
        // Runs of blanks and tabs are one blank; none at either end.
        WordsCase{"<SV>  many \t  spaces\t\n", "many spaces", {}},
        // A second verse mark in a piece is a blank between the verses.
        WordsCase{"<SV>First.<SV>Second.\n", "First. Second.", {}},
        // Other tags drop out and join what stands around them.
        WordsCase{"<SV>fin<FI>ished<Fi>.\n", "finished.", {}},
        // Apostrophes, quotes, ſ and the Kelvin sign fold; accents stay.
        WordsCase{"don’t ‘x’ ʼy “z” ſ \xe2\x84\xaa é\n", "don't 'x' 'y \"z\" s k e", {}},
        WordsCase{"<SV>¶ And Cæsar’s ﬁg\n", "And Caesar's fig", {}},  // no pilcrow at the start
        WordsCase{"<SV>And ¶ so\n", "And ¶ so", {}},                  // one inside stays
        WordsCase{"<SV>e\u0301<FI>\u0301 ἀρχῇ\n", "e αρχηι", {}},     // marks split by a tag
        // An unclosed note runs to the end; a note end without a start is a blank.
        WordsCase{"<SV>a<RF>open note\n", "a", {"open note"}}, WordsCase{"<SV>a<Rf>b\n", "a b", {}},
        // A carriage return drops out, and so does a tag after it, joining.
        WordsCase{"lo\rve \r<SV>x\n", "love x", {}},
        // A sequence that a dropped tag or carriage return split still folds.
        WordsCase{"x\xe2<FI>\x80\x99s K\xe2\r\x84\xaa<RF>n\xc5<X>\xbf<Rf>\n", "x's Kk", {"ns"}},
        // An empty note is no note.
        WordsCase{"<SV>a<RF> <Rf>b\n", "a b", {}}));

// Every folded byte stands for display bytes that fold into it, and the
// tags advance the counters as format_line does: checked on random pieces.
TEST(SearchText, OriginsAndCountersAgreeWithTheFormatter) {
    std::mt19937 random(15);
    const std::vector<std::string> units = {
        "a",    "B",  " ",    "\t",       "  ", "<SV>", "<SC>",   "<SB>", "<RF>",  "<Rf>",
        "<FI>", "\r", "’",    "“",        "ſ",  "é",    "|",      "{",    "<SV3>", "<",
        ">",    "\n", "\xe2", "\x80\x99", "æ",  "ß",    "\u0301", "\xc3", "ﬁ",     "¶"};
    for (int round = 0; round < 3000; ++round) {
        std::string piece;
        const size_t count = random() % 24;
        for (size_t i = 0; i < count; ++i)
            piece += units[random() % units.size()];

        VerseCursor by_format{3, 4}, by_text{3, 4}, by_count{3, 4};
        const std::string display(format_line(room, piece, no_wrap, by_format));
        SearchText text;
        build_search_text(piece, by_text, text, true);
        count_tags(piece, by_count);
        EXPECT_EQ(by_text.chapter, by_format.chapter) << piece;
        EXPECT_EQ(by_text.verse, by_format.verse) << piece;
        EXPECT_EQ(by_count.chapter, by_format.chapter) << piece;
        EXPECT_EQ(by_count.verse, by_format.verse) << piece;

        for (const FoldedText* segment : {&text.words, &text.notes}) {
            for (size_t i = 0; i < segment->size; ++i) {
                ASSERT_LE(segment->from[i], segment->to[i]);
                ASSERT_LE(segment->to[i], display.size()) << piece;
                const std::string shown =
                    display.substr(segment->from[i], segment->to[i] - segment->from[i]);
                const char c = segment->text[i];
                if (c == ' ') {
                    // A blank covers plain blanks only, maybe none.
                    EXPECT_EQ(shown.find_first_not_of(" \t\n"), std::string::npos) << piece;
                    continue;
                }
                // A byte stands for the whole of the characters it was
                // folded from.
                EXPECT_NE(fold_text(shown).find(c), std::string::npos)
                    << testing::PrintToString(piece) << " byte " << i << " shown "
                    << testing::PrintToString(shown);
            }
        }
    }
}

// A piece the filter turns away makes no text that holds the fragment, and
// its tags are counted all the same.
TEST(SearchText, RawFilterNeverTurnsAwayAMatch) {
    FoldCache cache;
    std::mt19937 random(12);
    const std::vector<std::string> units = {
        "lo",   "ve",   "s",     "k",    "o",  " ", "<SV>",         "<RF>",
        "<Rf>", "<FI>", "<SC>",  "<SB>", "\r", "ſ", "\xe2\x84\xaa", "L",
        "’",    "<",    ">",     "é",    "æ",  "ß", "\u0301",       "ﬁ",
        "א",    "κ",    "\u05B4"};
    const std::vector<std::string> fragments = {"love", "lo", "sk", "ove", "os", "kk",
                                                "v",    "ae", "ss", "fi",  "el"};
    for (int round = 0; round < 20000; ++round) {
        std::string piece;
        const size_t count = random() % 10;
        for (size_t i = 0; i < count; ++i)
            piece += units[random() % units.size()];
        const std::string& fragment = fragments[random() % fragments.size()];
        SearchText text;
        VerseCursor cursor;
        build_search_text(piece, cursor, text, false);
        std::string all = std::string(text.words.bytes()) + "\n" + std::string(text.notes.bytes());
        for (char& c : all)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (all.find(fragment) != std::string::npos) {
            EXPECT_TRUE(piece_may_hold(piece, fragment)) << fragment << " in " << piece;
        }
        // A word the raw text holds where format_line copies it as it is
        // is in the built text, and the counters move as the formatter's.
        const size_t at = find_nocase(piece, 0, fragment);
        VerseCursor by_plain{2, 3}, by_format{2, 3};
        if (at != std::string_view::npos && plain_at(piece, at, by_plain)) {
            EXPECT_NE(all.find(fragment), std::string::npos) << fragment << " in " << piece;
            format_line(room, piece, no_wrap, by_format);
            EXPECT_EQ(by_plain.chapter, by_format.chapter) << piece;
            EXPECT_EQ(by_plain.verse, by_format.verse) << piece;
        }
        // A skipped piece still counts its tags as the formatter does.
        VerseCursor skipped{2, 3}, formatted{2, 3};
        if (skip_piece(piece, fragment, has_folded_letters(fragment), skipped, cache)) {
            format_line(room, piece, no_wrap, formatted);
            EXPECT_EQ(skipped.chapter, formatted.chapter) << piece;
            EXPECT_EQ(skipped.verse, formatted.verse) << piece;
        }
    }
    // Where a word stands: in plain text, in a tag, after a carriage return.
    VerseCursor cursor;
    EXPECT_TRUE(plain_at("<SV1>God is love.\n", 12, cursor));
    EXPECT_EQ(cursor.verse, 1);
    EXPECT_FALSE(plain_at("<SV love>x\n", 4, cursor));
    EXPECT_FALSE(plain_at("<FI\n", 2, cursor));
    EXPECT_FALSE(plain_at("a\rlove\n", 2, cursor));
    EXPECT_TRUE(plain_at("a\rlove\n", 3, cursor));
    EXPECT_EQ(cursor.verse, 1);  // unchanged by the refusals, moved by no tag
    // And it does turn pieces away.
    EXPECT_FALSE(piece_may_hold("<SV1>God is light.<RF>a note<Rf> And more.\n", "love"));
    EXPECT_TRUE(piece_may_hold("<SV1>God is LOVE.\n", "love"));
    EXPECT_TRUE(piece_may_hold("<SV1>God is lo<FI>ve.\n", "love"));
}

// Whole lines skipped together are the lines that skip_piece_without skips
// one by one, with the same counters, whatever stands in them: tags open
// and unclosed, carriage returns, ſ and the Kelvin sign, marks after ASCII
// letters and after Hebrew ones, other control
// bytes, lines longer than a piece, text after the last newline, and
// stretches of plain text that the 32-byte blocks pass over.
TEST(SearchText, SkippedLinesAreThePiecesSkippedOneByOne) {
    FoldCache cache;
    std::mt19937 random(21);
    const std::vector<std::string> units = {"<SV>",
                                            "<SV12>",
                                            "<SC>",
                                            "<SB>",
                                            "<RF>",
                                            "<Rf>",
                                            "<FI>",
                                            "<SV",
                                            "<S",
                                            "<",
                                            ">",
                                            "\r",
                                            "\n",
                                            "\n",
                                            "\n",
                                            "\t",
                                            "ſ",
                                            "\xe2\x84\xaa",
                                            "\xe2\x84",
                                            "’",
                                            "\xc5",
                                            "א",
                                            "\u05B4",
                                            "\u0301",
                                            "a",
                                            " ",
                                            "word ",
                                            std::string(37, 'x'),
                                            std::string(max_piece - 3, 'y')};
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const size_t count = random() % 40;
        for (size_t i = 0; i < count; ++i) {
            // Long lines seldom, so that most texts hold many lines.
            size_t unit = random() % units.size();
            if (unit + 1 == units.size() && random() % 8 != 0) unit = random() % 4;
            text += units[unit];
        }
        const bool folded = random() % 2 == 0;

        // One by one: each whole line that is a piece of its own, as long
        // as skip_piece_without skips it.
        VerseCursor expected{4, 5};
        size_t expected_length = 0;
        for (;;) {
            const size_t newline = text.find('\n', expected_length);
            if (newline == std::string::npos || newline + 1 - expected_length > max_piece) break;
            const std::string_view line =
                std::string_view(text).substr(expected_length, newline + 1 - expected_length);
            if (!skip_piece_without(line, folded, expected, cache)) break;
            expected_length = newline + 1;
        }
        VerseCursor cursor{4, 5};
        const size_t length = skip_lines_without(text, folded, cursor, cache);
        ASSERT_EQ(length, expected_length) << (folded ? "folded: " : "") << text;
        EXPECT_EQ(cursor.chapter, expected.chapter) << text;
        EXPECT_EQ(cursor.verse, expected.verse) << text;
    }
    // Lines of a real book, a hundred and more bytes each, are skipped
    // through a note and stop at a tag that joins two letters.
    const std::string book =
        "<SB43>The Good News\n<SC1>\n<SV1>In the beginning was the Word, and the Word was "
        "with God, and the Word was God.\n<SV2>The same was in the beginning with "
        "God.<RF>a note in it<Rf> And more.\n<SV3>All things were ma<FI>de through him.\n";
    VerseCursor cursor;
    EXPECT_EQ(skip_lines_without(book, false, cursor, cache), book.find("<SV3>"));
    EXPECT_EQ(cursor.chapter, 1);
    EXPECT_EQ(cursor.verse, 2);
}

// A word that copied_as_is finds in plain text from what stands before it
// is one that plain_at finds plain.
TEST(SearchText, CopiedAsIsOnlyWherePlain) {
    std::mt19937 random(22);
    const std::vector<std::string> units = {
        "<SV>", "<RF>", "<Rf>", "<FI ", "<", ">", "\r", "ab", "b", " ", std::string(20, 'a')};
    for (int round = 0; round < 20000; ++round) {
        std::string piece;
        for (size_t i = 0, n = random() % 12; i < n; ++i)
            piece += units[random() % units.size()];
        for (size_t at = 0; at < piece.size(); ++at) {
            if (piece[at] != 'a' && piece[at] != 'b') continue;
            VerseCursor cursor;
            if (copied_as_is(piece, at)) {
                EXPECT_TRUE(plain_at(piece, at, cursor)) << at << " in " << piece;
            }
        }
    }
    EXPECT_TRUE(copied_as_is("<SV1>God is love.\n", 12));
    EXPECT_FALSE(copied_as_is("<SV love>x\n", 4));
    EXPECT_FALSE(copied_as_is("a\rlove\n", 2));
    EXPECT_TRUE(copied_as_is("a > b love", 6));
    EXPECT_TRUE(copied_as_is(std::string(40, 'x') + "<FI>" + std::string(40, 'y') + "love", 84));
    EXPECT_FALSE(copied_as_is("<FI" + std::string(40, 'y') + "love", 43));
}

TEST(SearchText, FindIgnoresAsciiCase) {
    const std::string text = std::string(40, 'x') + "LoVe" + std::string(40, 'y') + "love";
    EXPECT_EQ(find_nocase(text, 0, "love"), 40u);
    EXPECT_EQ(find_nocase(text, 41, "love"), 84u);
    EXPECT_EQ(find_nocase(text, 85, "love"), std::string_view::npos);
    EXPECT_EQ(find_nocase("", 0, "a"), std::string_view::npos);
    EXPECT_EQ(find_nocase("[a", 0, "{a"), std::string_view::npos);  // '[' is not '{'

    // Every length and start against a plain search, through the blocks of
    // sixteen and the last places.
    std::mt19937 random(3);
    for (int round = 0; round < 5000; ++round) {
        std::string hay;
        for (size_t i = 0, n = random() % 70; i < n; ++i)
            hay.push_back("abAB["[random() % 5]);
        std::string needle;
        for (size_t i = 0, n = 1 + random() % 3; i < n; ++i)
            needle.push_back("ab{"[random() % 3]);
        const size_t from = random() % (hay.size() + 2);
        std::string lower = hay;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const size_t expected = from > lower.size() ? std::string::npos : lower.find(needle, from);
        EXPECT_EQ(find_nocase(hay, from, needle), expected)
            << needle << " in " << hay << " from " << from;
    }
    // Needles with letters seldom in the books (v, k, q), looked for first,
    // at any place of the needle, none, one or two of them, in texts long
    // enough for the blocks of thirty-two.
    for (int round = 0; round < 5000; ++round) {
        std::string hay;
        for (size_t i = 0, n = random() % 160; i < n; ++i)
            hay.push_back("eEvVkKqo "[random() % 9]);
        std::string needle;
        for (size_t i = 0, n = 1 + random() % 6; i < n; ++i)
            needle.push_back("evkqo "[random() % 6]);
        const size_t from = random() % (hay.size() + 2);
        std::string lower = hay;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const size_t expected = from > lower.size() ? std::string::npos : lower.find(needle, from);
        EXPECT_EQ(find_nocase(hay, from, needle), expected)
            << needle << " in " << hay << " from " << from;
        EXPECT_EQ(find_nocase(hay, from, needle, probe_needle(needle)), expected);
    }
}

// The counters stop at INT_MAX in every reader of tags, as in format_line.
TEST(SearchTextCounters, StopAtIntMaxAsTheFormatterDoes) {
    FoldCache cache;
    constexpr int top = std::numeric_limits<int>::max();
    for (const char* piece : {"<SV>a<SV>b\n", "<SC><SC>c\n", "<SC><SV><SV>d\n"}) {
        VerseCursor by_format{top - 1, top - 1}, by_text = by_format, by_count = by_format;
        format_line(room, piece, no_wrap, by_format);
        SearchText text;
        build_search_text(piece, by_text, text, false);
        count_tags(piece, by_count);
        EXPECT_TRUE(by_format.chapter == top || by_format.verse == top) << piece;
        EXPECT_EQ(by_text.chapter, by_format.chapter) << piece;
        EXPECT_EQ(by_text.verse, by_format.verse) << piece;
        EXPECT_EQ(by_count.chapter, by_format.chapter) << piece;
        EXPECT_EQ(by_count.verse, by_format.verse) << piece;
        VerseCursor by_skip{top - 1, top - 1};
        if (skip_piece(piece, "zebra", false, by_skip, cache)) {
            EXPECT_EQ(by_skip.chapter, by_format.chapter) << piece;
            EXPECT_EQ(by_skip.verse, by_format.verse) << piece;
        }
    }
    // A piece of verse tags alone is skipped, and its count stops too.
    VerseCursor at_top{top - 1, top - 1};
    EXPECT_TRUE(skip_piece("<SV>a<SV>b\n", "zebra", false, at_top, cache));
    EXPECT_EQ(at_top.verse, top);
}

// A fresh search text folds again a piece whose characters a tag split while
// one of its segments is empty: the room for it is made only when needed.
TEST(SearchText, FoldsASplitCharacterAgainBesideAnEmptySegment) {
    for (const char* piece : {"<SV1><RF>e\xcc<FI>\x81 x<Rf>\n", "<SV1>e\xcc<FI>\x81 x\n"}) {
        SearchText text;
        VerseCursor cursor;
        build_search_text(piece, cursor, text, true);
        EXPECT_EQ(std::string(text.words.bytes()) + "|" + std::string(text.notes.bytes()),
                  std::string(piece).find("<RF>") != std::string::npos ? "|e x" : "e x|")
            << piece;
    }
}

}  // namespace
}  // namespace lectoran
