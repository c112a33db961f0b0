// The run-by-run formatter against a plain per-character one, on generated
// pieces dense in tags, carriage returns and blanks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"

namespace lectoran {
namespace {

// Both counters start at 0, the state that `counters = {}` goes back to at a <SB tag.
struct Counters {
    int chapter = 0;
    int verse = 0;
};

// One iteration per unit, one character at a time: the formatting rules
// written out as plainly as possible.
std::string reference_format(const std::string& piece, int& column, Counters& counters) {
    // Zero or a negative column becomes 999999, too large to cause a break in pieces shorter than
    // that. The change goes through the reference, so the caller's failure message shows the
    // column really used.
    if (column <= 0) column = 999999;
    std::string out;
    size_t i = 0;
    const size_t n = piece.size();
    // Gives the index just after the next '>', or n if there is none, so an unclosed tag swallows
    // the rest of the piece.
    auto past_tag = [&](size_t from) {
        size_t close = piece.find('>', from);
        return close == std::string::npos ? n : close + 1;
    };
    // Counts passes of the loop since the last break, not characters printed: a whole tag is one
    // unit, whether it prints anything or not.
    long units = 0;
    while (i < n) {
        ++units;
        // The blank is replaced by the break, and the character after it is handled in the same
        // pass, so it adds no unit. With column 3, "ab cd ef" gives "ab\n\tcd ef": the first blank
        // is unit 3, while the second is only unit 2, since c went uncounted. For the same reason
        // the second of two blanks is printed: at column 1, "a  b" gives "a\n\t b".
        if (units >= column && piece[i] == ' ') {
            out += "\n\t";
            ++i;
            units = 0;
            if (i == n) break;
        }
        // Three characters decide, so <SV12> counts as a verse and so does a "<SV" cut off at the
        // end of a piece. A final "<S" is too short and falls through to the unknown tags below,
        // which print nothing.
        if (n - i >= 3 && piece[i] == '<') {
            std::string three = piece.substr(i, 3);
            bool known = true;
            if (three == "<SB") {
                counters = {};
            } else if (three == "<SC") {
                counters.verse = 0;
                ++counters.chapter;
            } else if (three == "<SV") {
                ++counters.verse;
                out += "| ";
            } else if (three == "<RF") {
                out += " { Note: ";
            } else if (three == "<Rf") {
                out += " } ";
            } else {
                known = false;
            }
            if (known) {
                i = past_tag(i);
                continue;
            }
        }
        // This has to come after the tag check. A tag straight after a carriage return is then
        // never recognised: "\r<SV>" prints nothing and leaves the verse as it was. Only one
        // return is dropped per pass, so the second of two in a row is printed.
        if (piece[i] == '\r') {
            ++i;
            if (i == n) break;
        }
        if (piece[i] == '<') {
            i = past_tag(i + 1);
        } else {
            out += piece[i++];
        }
    }
    return out;
}

// Pieces over an alphabet rich in the characters the rules turn on, with
// whole tags mixed in so that the five recognised ones occur often.
std::string random_piece(std::mt19937& rng, size_t max_length) {
    // A repeated atom is drawn more often, here the blank, the only place where a line can break.
    // The last atom gives its length because a view made from the plain literal would end at the
    // zero byte and be empty.
    static const std::string_view atoms[] = {"<",
                                             ">",
                                             "S",
                                             "B",
                                             "C",
                                             "V",
                                             "R",
                                             "F",
                                             "f",
                                             " ",
                                             " ",
                                             " ",
                                             "\r",
                                             "\n",
                                             "a",
                                             "b",
                                             "\t",
                                             "<SV>",
                                             "<SC>",
                                             "<SB>",
                                             "<RF>",
                                             "<Rf>",
                                             "<FI>",
                                             "<SV12>",
                                             "<sv>",
                                             "\r<SV>",
                                             "  ",
                                             "word ",
                                             std::string_view("\0", 1)};
    constexpr size_t atom_count = sizeof atoms / sizeof atoms[0];
    std::uniform_int_distribution<size_t> pick(0, atom_count - 1);
    std::uniform_int_distribution<size_t> length_of(0, max_length);
    const size_t length = length_of(rng);
    std::string piece;
    while (piece.size() < length)
        piece.append(atoms[pick(rng)]);
    // Cutting to the drawn length can split the last atom, which yields unclosed tags such as "<S"
    // or "<SV". A length of 0 gives an empty piece.
    piece.resize(length);
    return piece;
}

// Spells out carriage returns, newlines, tabs and zero bytes, which would otherwise be invisible
// or garble a failure message.
std::string printable(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return shown;
}

// Formats `piece` both ways from the same counters and column; true when the
// text and the counters after it agree.
::testing::AssertionResult same_as_reference(const std::string& piece, int column,
                                             Counters& counters) {
    int reference_column = column;
    // Copied before reference_format moves the caller's counters, so that both formatters start
    // from the same place. The caller keeps the moved values, and its next piece continues from
    // them.
    Counters before = counters;
    std::string expected = reference_format(piece, reference_column, counters);

    VerseCursor cursor{before.chapter, before.verse};
    DisplayRoom room;
    // Passes the column as given, so format_line has to deal with zero and negative values itself.
    std::string actual(format_line(room, piece, column, cursor));

    if (actual == expected && cursor.chapter == counters.chapter && cursor.verse == counters.verse)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "piece \"" << printable(piece) << "\" column " << column << "\n  expected \""
           << printable(expected) << "\" " << counters.chapter << ":" << counters.verse
           << " column " << reference_column << "\n  actual   \"" << printable(actual) << "\" "
           << cursor.chapter << ":" << cursor.verse;
}

// The first two stand for no limit in the reference. At 1, a blank that begins a pass always
// breaks.
const int columns[] = {-3, 0, 1, 2, 3, 10, 72, 9999};

TEST(FormatLineRandom, ShortPiecesMatchReference) {
    // The fixed seed repeats the same pieces on each run. The generator is not restarted between
    // columns, so each column gets pieces of its own.
    std::mt19937 rng(20240601);
    for (int column : columns) {
        Counters counters;
        for (int i = 0; i < 20000; ++i) {
            ASSERT_TRUE(same_as_reference(random_piece(rng, 40), column, counters));
        }
    }
}

TEST(FormatLineRandom, LongPiecesMatchReference) {
    std::mt19937 rng(7);
    for (int column : columns) {
        Counters counters;
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(same_as_reference(random_piece(rng, max_piece), column, counters));
        }
    }
}

// Prose-like pieces: long runs of words with few tags, where the column, not
// the tags, decides the breaks.
TEST(FormatLineRandom, ProseMatchesReference) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> word_length(0, 12);
    std::uniform_int_distribution<int> tag_chance(0, 15);
    for (int column : columns) {
        Counters counters;
        for (int i = 0; i < 2000; ++i) {
            std::string piece = "<SV>";
            // A word of length 0 puts two separators side by side, often a double blank. One
            // separator in 16 is a note, which has no blank and so offers no place to break.
            while (piece.size() < 600) {
                piece.append(static_cast<size_t>(word_length(rng)), 'w');
                piece += tag_chance(rng) == 0 ? "<RF>n<Rf>" : " ";
            }
            // Every third piece ends in a carriage return and newline, of which only the newline
            // should be printed.
            piece += i % 3 == 0 ? "\r\n" : "\n";
            ASSERT_TRUE(same_as_reference(piece, column, counters));
        }
    }
}

TEST(FormatLineRandom, EveryColumnUpToTheLengthMatchesReference) {
    std::mt19937 rng(3);
    Counters counters;
    for (int i = 0; i < 300; ++i) {
        std::string piece = random_piece(rng, 120);
        // A piece has at most 120 units, so the columns from 121 on check that nothing breaks, and
        // the lower ones move the break through every position.
        for (int column = 1; column <= 125; ++column) {
            ASSERT_TRUE(same_as_reference(piece, column, counters));
        }
    }
}

// The counter that skips unprinted pieces moves the counters exactly as the
// formatter does, and formatting into a caller's block gives the same text.
TEST(FormatLineRandom, CountingMatchesFormatting) {
    std::mt19937 rng(4242);
    // Negative starts are included, so neither function may assume counters of zero or more.
    std::uniform_int_distribution<int> start(-3, 3);
    DisplayRoom room;
    // Pieces of at most 8 characters often end inside a tag.
    for (size_t max_length : {size_t{8}, size_t{40}, size_t{300}, max_piece}) {
        for (int i = 0; i < 20000; ++i) {
            const std::string piece = random_piece(rng, max_length);
            VerseCursor formatted{start(rng), start(rng)};
            VerseCursor counted = formatted;
            VerseCursor into = formatted;
            const unsigned long book_starts = formatted.book_starts;
            const std::string text(format_line(room, piece, 9999, formatted));
            // Only whether book_starts changed is compared, not by how much, so the two functions
            // may count book starts differently as long as both notice one.
            const bool formatting_reset = formatted.book_starts != book_starts;
            count_line(piece, counted);
            const bool counting_reset = counted.book_starts != book_starts;
            ASSERT_EQ(counted.chapter, formatted.chapter) << printable(piece);
            ASSERT_EQ(counted.verse, formatted.verse) << printable(piece);
            ASSERT_EQ(counting_reset, formatting_reset) << printable(piece);

            // The block is sized by format_room from the piece's length alone. The '#' filling
            // would show up in the comparison if format_line_into returned a length beyond what it
            // wrote.
            std::string block(format_room(piece.size()), '#');
            const size_t length = format_line_into(block.data(), piece, 9999, into);
            ASSERT_EQ(block.substr(0, length), text) << printable(piece);
            ASSERT_EQ(into.chapter, formatted.chapter);
            ASSERT_EQ(into.verse, formatted.verse);
        }
    }
}

}  // namespace
}  // namespace lectoran
