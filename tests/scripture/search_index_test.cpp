// The search index: a search answered with it prints what the scan prints,
// byte for byte, on random books, patterns and columns; an index that is
// stale, damaged or hostile is refused with one message and the books are
// scanned.
#include "scripture/search_index.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/search.h"
#include "scripture/search_text.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsGuard;
using testing::TempDir;
using testing::write_file;

// Random book text: tags the formatter counts and drops, notes, carriage
// returns, folded letters and marks, and now and then a line longer than a
// piece, so that pieces are cut inside lines.
std::string random_book(std::mt19937& random, bool starts_with_book_tag) {
    static const std::vector<std::string> units = {"love",
                                                   "Love",
                                                   "LOVE",
                                                   "loved",
                                                   "the",
                                                   "The",
                                                   "god",
                                                   "God",
                                                   "son",
                                                   "Cæsar",
                                                   "caesar",
                                                   "noe\xcc\x81",
                                                   "Noë",
                                                   "stra\xc3\x9f"
                                                   "e",
                                                   "ſon",
                                                   " ",
                                                   " ",
                                                   " ",
                                                   " ",
                                                   ",",
                                                   ".",
                                                   "’",
                                                   "“",
                                                   "”",
                                                   "<SV>",
                                                   "<SV>",
                                                   "<SC>",
                                                   "<RF>",
                                                   "<Rf>",
                                                   "<FI>",
                                                   "<Fi>",
                                                   "\r",
                                                   "¶ ",
                                                   "ἀγάπη",
                                                   "\xc3",
                                                   "\xcc\x81",
                                                   "<",
                                                   ">",
                                                   "\t",
                                                   "1",
                                                   "23"};
    std::string book = starts_with_book_tag ? "<SB>" : "";
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int line = 0; line < lines; ++line) {
        const size_t count = random() % 10 == 0 ? 700 : random() % 30;
        for (size_t i = 0; i < count; ++i)
            book += units[random() % units.size()];
        book += '\n';
    }
    if (random() % 4 == 0) book += "no newline at the end";
    return book;
}

const std::vector<std::string> patterns = {
    "love",      "LOVE",       "lov(e|ed)", "\\<love\\>", "god",     "the god", "^the", "god$",
    "caesar",    "cæsar",      "CÆSAR",     "noe",        "strasse", "son",     "ſon",  "lo.e",
    "love.*god", "(love|god)", "[a-z]+ed",  "ἀγάπη",      "αγαπη",   "1",       "23",   "e",
    "love god",  "the l",      "o",         "s",          "x",       "k"};

struct Edition {
    TempDir dir;
    Edition() {
        fs::create_directory(dir / "web.dir");
        ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
    }
    std::string book(int n) const { return dir.path + "/web.dir/" + std::to_string(n) + ".web"; }
    std::string index() const { return dir.path + "/web.dir/search.index"; }
};

// Random books, each with its book-start tag, now and then one missing.
void write_random_books(const Edition& edition, std::mt19937& random) {
    for (int book = 1; book <= 66; ++book)
        if (random() % 20 != 0) write_file(edition.book(book), random_book(random, true));
}

struct Outcome {
    std::string out, copy;
    int64_t found = 0;
    bool read_failed = false;
    VerseCursor cursor;
    int wrap_column = 0;
};

Outcome search(const std::string& text, bool exact, int first, int last, int column, bool highlight,
               bool use_index, VerseCursor start) {
    ReadingState state;
    state.cursor = start;
    state.wrap_column = column;
    state.search_index_told = true;  // the differential needs no message
    SearchPattern pattern;
    std::string error;
    EXPECT_TRUE(compile_search_pattern(pattern, text.c_str(), error, exact)) << error;
    FILE* screen = std::tmpfile();
    FILE* copy = std::tmpfile();
    Outcome outcome;
    const SearchResult result =
        search_books(state, pattern, first, last, {screen, highlight, copy}, use_index);
    outcome.out = testing::stream_contents(screen);
    outcome.copy = testing::stream_contents(copy);
    std::fclose(screen);
    std::fclose(copy);
    outcome.found = result.found;
    outcome.read_failed = result.read_failed;
    outcome.cursor = state.cursor;
    outcome.wrap_column = state.wrap_column;
    return outcome;
}

void expect_same(const Outcome& a, const Outcome& b, const std::string& what) {
    EXPECT_EQ(a.out, b.out) << what;
    EXPECT_EQ(a.copy, b.copy) << what;
    EXPECT_EQ(a.found, b.found) << what;
    EXPECT_EQ(a.read_failed, b.read_failed) << what;
    EXPECT_EQ(a.cursor.chapter, b.cursor.chapter) << what;
    EXPECT_EQ(a.cursor.verse, b.cursor.verse) << what;
    EXPECT_EQ(a.cursor.book_starts, b.cursor.book_starts) << what;
    EXPECT_EQ(a.wrap_column, b.wrap_column) << what;
}

// Index against scan: every pattern, over random editions (a book now and
// then without its book-start tag, or missing), ranges, columns,
// highlighting and exact searches, prints the same bytes and leaves the
// same counters.
TEST(SearchIndex, PrintsWhatTheScanPrints) {
    SettingsGuard guard;
    std::mt19937 random(25);
    for (int edition_round = 0; edition_round < 4; ++edition_round) {
        Edition edition;
        for (int book = 1; book <= 66; ++book) {
            if (random() % 30 == 0) continue;  // a missing book
            write_file(edition.book(book), random_book(random, random() % 15 != 0));
        }
        std::string why;
        ASSERT_TRUE(write_search_index(Translation::Web, why)) << why;
        SearchIndex index;
        ASSERT_EQ(open_search_index(Translation::Web, index, why), IndexState::ready) << why;
        for (int round = 0; round < 120; ++round) {
            const std::string& text = patterns[random() % patterns.size()];
            const bool exact = random() % 5 == 0;
            const int first = random() % 3 == 0 ? 1 + static_cast<int>(random() % 66) : 1;
            const int last = random() % 3 == 0 ? first : 66;
            const int columns[] = {9999, 1, 7, 30, 72, 0, -3};
            const int column = columns[random() % 7];
            const bool highlight = random() % 4 == 0;
            const VerseCursor start{static_cast<int>(random() % 5), static_cast<int>(random() % 9),
                                    3};
            const std::string what = text + (exact ? " exact" : "") + " books " +
                                     std::to_string(first) + "-" + std::to_string(last) +
                                     " column " + std::to_string(column);
            expect_same(search(text, exact, first, last, column, highlight, true, start),
                        search(text, exact, first, last, column, highlight, false, start), what);
        }
    }
}

// The index holds no text of the books, names only pieces that hold a word
// with the fragment, and names every piece that does.
TEST(SearchIndex, NamesThePiecesThatHoldTheWord) {
    SettingsGuard guard;
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(
            edition.book(book),
            book == 2 ? "<SB>\n<SC>\n<SV>Beloved Cæsar\n<SV>none\n<SV>x<RF>loves<Rf>\n" : "<SB>\n");
    std::string why, bytes;
    ASSERT_TRUE(make_search_index(Translation::Web, bytes, why)) << why;
    EXPECT_EQ(bytes.find("Beloved"), std::string::npos);
    EXPECT_EQ(bytes.find("none\n<SV>"), std::string::npos);
    ASSERT_TRUE(write_search_index(Translation::Web, why)) << why;
    SearchIndex index;
    ASSERT_EQ(open_search_index(Translation::Web, index, why), IndexState::ready) << why;
    std::vector<uint8_t> marked;
    ASSERT_TRUE(mark_candidates(index, "love", marked));
    const IndexedBook& exodus = index.books[1];
    ASSERT_EQ(exodus.piece_count, 5u);
    std::vector<int> found;
    for (uint32_t i = 0; i < index.piece_count; ++i)
        if (marked[i]) found.push_back(static_cast<int>(i - exodus.first_piece));
    EXPECT_EQ(found, (std::vector<int>{2, 4}));
    ASSERT_TRUE(mark_candidates(index, "caesar", marked));
    EXPECT_EQ(marked[exodus.first_piece + 2], 1);
}

// The words of a segment of built text: its runs of ASCII letters and
// digits, lower-cased.
void add_words_of(std::string_view text, uint32_t piece,
                  std::map<std::string, std::vector<uint32_t>>& words) {
    for (size_t i = 0; i < text.size();) {
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::string word;
        for (; i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); ++i)
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        std::vector<uint32_t>& pieces = words[word];
        if (pieces.empty() || pieces.back() != piece) pieces.push_back(piece);
    }
}

// Every word of every piece's built words and notes (each note a text of its
// own), with the pieces that hold it, as the index should name them.
std::map<std::string, std::vector<uint32_t>> built_words(const Edition& edition) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t number = 0;
    SearchText text;
    for (int book = 1; book <= 66; ++book) {
        PieceReader reader;
        if (!open_pieces(reader, edition.book(book).c_str())) continue;
        VerseCursor cursor;
        std::string_view piece;
        while (next_piece(reader, piece)) {
            build_search_text(piece, cursor, text, false);
            add_words_of(text.words.bytes(), number, words);
            size_t from = 0;
            for (size_t end : text.note_ends) {
                add_words_of(text.notes.bytes().substr(from, end - from), number, words);
                from = end;
            }
            ++number;
        }
        close_pieces(reader);
    }
    return words;
}

// The words an index names, with their pieces.
std::map<std::string, std::vector<uint32_t>> indexed_words(const SearchIndex& index) {
    std::map<std::string, std::vector<uint32_t>> words;
    uint32_t word_start = 0, posting_start = 0;
    for (uint32_t w = 0; w < index.word_count; ++w) {
        std::vector<uint32_t>& pieces =
            words[std::string(index.words.substr(word_start, index.word_ends[w] - 1 - word_start))];
        uint32_t number = 0, delta = 0;
        int shift = 0;
        for (uint32_t i = posting_start; i < index.posting_ends[w]; ++i) {
            const unsigned char byte = static_cast<unsigned char>(index.postings[i]);
            delta |= uint32_t{byte & 0x7Fu} << shift;
            shift += 7;
            if ((byte & 0x80) != 0) continue;
            number += delta;
            pieces.push_back(number);
            delta = 0;
            shift = 0;
        }
        word_start = index.word_ends[w];
        posting_start = index.posting_ends[w];
    }
    return words;
}

// The index names exactly the words of the text the matcher is given, piece
// by piece: none joined across the end of a note, none split by a tag or a
// carriage return that drops out, none left out of a character folded into
// letters, on random books.
TEST(SearchIndex, NamesTheWordsOfTheBuiltText) {
    SettingsGuard guard;
    std::mt19937 random(2525);
    for (int round = 0; round < 6; ++round) {
        Edition edition;
        write_random_books(edition, random);
        write_file(edition.book(3), "<SB>\n<SV>a<RF>one two<Rf><RF>three<Rf>b\n");
        std::string why;
        ASSERT_TRUE(write_search_index(Translation::Web, why)) << why;
        SearchIndex index;
        ASSERT_EQ(open_search_index(Translation::Web, index, why), IndexState::ready) << why;
        EXPECT_EQ(indexed_words(index), built_words(edition)) << "round " << round;
    }
}

// Books read by several threads, a run of books each, make the bytes one
// thread makes: words met in several runs merged, each run's pieces
// numbered on from those before. The first book that cannot be read is
// told, whichever thread met it first.
TEST(SearchIndex, TheSameBytesWhateverTheThreads) {
    SettingsGuard guard;
    std::mt19937 random(2526);
    for (int round = 0; round < 4; ++round) {
        Edition edition;
        write_random_books(edition, random);
        std::string why, one;
        ASSERT_TRUE(make_search_index(Translation::Web, one, why, 1)) << why;
        for (unsigned threads : {2u, 3u, 5u, max_index_threads}) {
            std::string bytes;
            ASSERT_TRUE(make_search_index(Translation::Web, bytes, why, threads)) << why;
            EXPECT_TRUE(bytes == one) << "round " << round << ", " << threads << " threads";
        }
    }
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(edition.book(book), "<SB>\n<SC>\n<SV>love\n");
    fs::remove(edition.book(20));
    fs::create_directory(edition.book(20));
    fs::remove(edition.book(60));
    fs::create_directory(edition.book(60));
    for (unsigned threads : {1u, 2u, max_index_threads}) {
        std::string bytes, why;
        EXPECT_FALSE(make_search_index(Translation::Web, bytes, why, threads));
        EXPECT_EQ(why, "cannot open " + edition.book(20) + ": Is a directory") << threads;
    }
}

// Runs the reader's search as a user would, with stderr kept apart.
testing::RunResult run_search(const Edition& edition, const std::string& pattern) {
    testing::RunOptions options;
    options.args = {"/" + pattern};
    options.env = {{"LECTORAN_TEXTS", edition.dir.path}};
    return testing::run_program(options);
}

// A book file changed since the index was made, and a damaged or hostile
// index: the search scans and prints what it prints without an index, and
// one line on stderr says why and how to rebuild it.
// Where the books' records begin: after the header and the summary of the
// edition's map, which names no chapters here (the edition has no map).
constexpr size_t books_at = 64 + 72;

// Where the postings of word `word` (counted in the words' order) begin in
// the index bytes of 66 books: after the header, the map's summary, the
// books, the pieces, the words' ends and the words.
size_t postings_of(const std::string& bytes, uint32_t word) {
    uint32_t pieces, words, words_bytes, end = 0;
    std::memcpy(&pieces, bytes.data() + 20, 4);
    std::memcpy(&words, bytes.data() + 24, 4);
    std::memcpy(&words_bytes, bytes.data() + 28, 4);
    const size_t ends = books_at + 66 * 40 + size_t{pieces} * 16 + size_t{words} * 4;
    if (word > 0) std::memcpy(&end, bytes.data() + ends + (word - 1) * 4, 4);
    return ends + size_t{words} * 4 + words_bytes + end;
}

TEST(SearchIndex, StaleOrDamagedIsToldOnceAndScanned) {
    SettingsGuard guard;
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(edition.book(book), "<SB>\n<SC>\n<SV>God so loved\n<SV>love one another\n");
    const testing::RunResult scanned = run_search(edition, "love");
    ASSERT_EQ(scanned.err, "");
    std::string why, good;
    ASSERT_TRUE(make_search_index(Translation::Web, good, why)) << why;

    struct Damage {
        const char* name;
        void (*apply)(std::string& bytes);
        bool sealed;  // length and checksum set again after the damage
        const char* why;
    };
    const Damage damages[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, false,
         "its length does not agree with its counts"},
        {"empty", [](std::string& b) { b.clear(); }, false, "not a search index"},
        {"magic", [](std::string& b) { b[0] = 'X'; }, false, "not a search index"},
        {"version", [](std::string& b) { b[8] = 9; }, false, "made by another version"},
        {"edition", [](std::string& b) { b[16] = 81; }, false, "made for another edition"},
        {"a byte of the body", [](std::string& b) { b[b.size() - 3] ^= 0x40; }, false,
         "its checksum does not agree with its contents"},
        {"a piece's offset", [](std::string& b) { b[books_at + 66 * 40 + 16 + 1] ^= 0x10; }, true,
         "its pieces do not follow one another"},
        {"a piece count", [](std::string& b) { b[books_at + 20] = 0x7f; }, true,
         "its books do not agree with its pieces"},
        {"a first piece", [](std::string& b) { b[books_at + 40 + 16] ^= 0x01; }, true,
         "its books do not agree with its pieces"},
        {"a word's end", [](std::string& b) { b[b.size() - 400] ^= 0x01; }, true, nullptr},
        // Pieces and postings are checked a block at a time, as a search
        // reads them: a hit's verse, and the first piece that holds "love".
        {"a hit's verse", [](std::string& b) { b[books_at + 66 * 40 + 3 * 16 + 12] ^= 0x01; },
         false, "its checksum does not agree with its contents"},
        {"a posting that the search reads", [](std::string& b) { b[postings_of(b, 2)] = 2; }, false,
         "its checksum does not agree with its contents"},
        {"every posting",
         [](std::string& b) {
             const size_t words = books_at + 66 * 40 + 66 * 4 * 16;
             for (size_t i = words; i < b.size(); ++i)
                 b[i] = '\xff';
         },
         true, nullptr},
    };
    for (const Damage& d : damages) {
        std::string bytes = good;
        d.apply(bytes);
        if (d.sealed) seal_search_index(bytes);
        write_file(edition.index(), bytes);
        const testing::RunResult r = run_search(edition, "love");
        EXPECT_EQ(r.out, scanned.out) << d.name;
        EXPECT_EQ(r.status, scanned.status) << d.name;
        if (d.why != nullptr) {
            EXPECT_EQ(r.err, "snowler: cannot use the search index " + edition.index() + ": " +
                                 d.why +
                                 "; searching without it (rebuild it with: snowler --make-index)\n")
                << d.name;
        } else {
            // Some damage only shows where it is used: told all the same,
            // in one line, or it leaves the index sound.
            EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << d.name << r.err;
        }
    }

    // Stale: a book rewritten after the index was made.
    write_file(edition.index(), good);
    write_file(edition.book(43), "<SB>\n<SC>\n<SV>love is patient\n");
    struct timeval later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(::utimes(edition.book(43).c_str(), later), 0);
    const testing::RunResult stale = run_search(edition, "love");
    fs::remove(edition.index());
    const testing::RunResult rescanned = run_search(edition, "love");
    EXPECT_EQ(stale.out, rescanned.out);
    EXPECT_EQ(rescanned.err, "");
    EXPECT_EQ(stale.err, "snowler: cannot use the search index " + edition.index() + ": " +
                             edition.book(43) +
                             " changed since it was made; searching without it (rebuild it with: "
                             "snowler --make-index)\n");
}

// A fragment whose words have more bytes of postings than the edition has
// pieces is in nearly every piece: the books are scanned and the postings
// not read, so that damaged postings go untold there and are told for a
// rarer word, and both print what the scan prints.
TEST(SearchIndex, AFragmentInNearlyEveryPieceIsScanned) {
    SettingsGuard guard;
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(edition.book(book), "<SB>\n<SC>\n<SV>the them they love\n<SV>the other\n");
    const testing::RunResult the_scanned = run_search(edition, "the");
    const testing::RunResult love_scanned = run_search(edition, "love");
    std::string why, bytes;
    ASSERT_TRUE(make_search_index(Translation::Web, bytes, why)) << why;
    uint32_t words = 0;
    std::memcpy(&words, bytes.data() + 24, 4);
    for (size_t i = postings_of(bytes, 0); i < postings_of(bytes, words); ++i)
        bytes[i] = '\xff';
    write_file(edition.index(), bytes);
    const testing::RunResult the = run_search(edition, "the");
    EXPECT_EQ(the.out, the_scanned.out);
    EXPECT_EQ(the.err, "");
    const testing::RunResult love = run_search(edition, "love");
    EXPECT_EQ(love.out, love_scanned.out);
    EXPECT_EQ(love.err, "snowler: cannot use the search index " + edition.index() +
                            ": its checksum does not agree with its contents; searching without "
                            "it (rebuild it with: snowler --make-index)\n");
}

// The index is made by the reader's --make-index, for the edition it runs
// as, and a search then uses it.
TEST(SearchIndex, MadeByTheReader) {
    SettingsGuard guard;
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(edition.book(book), "<SB>\n<SC>\n<SV>God so loved\n");
    testing::RunOptions options;
    options.args = {"--make-index"};
    options.env = {{"LECTORAN_TEXTS", edition.dir.path}};
    const testing::RunResult made = testing::run_program(options);
    EXPECT_EQ(made.out, "made " + edition.index() + "\n");
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.status, 0);
    SearchIndex index;
    std::string why;
    EXPECT_EQ(open_search_index(Translation::Web, index, why), IndexState::ready) << why;
    std::string expected;
    for (int book = 1; book <= 66; ++book)
        expected += std::string(profile_of(Translation::Web).books.names[book]) +
                    " 1:1     | God so loved\n";
    const testing::RunResult found = run_search(edition, "loved");
    EXPECT_EQ(found.out, expected);
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.status, 0);
}

// Books the size of a whole Bible's, of words drawn from `vocabulary`.
void write_wordy_books(const Edition& edition, unsigned vocabulary) {
    std::mt19937 random(2527);
    for (int book = 1; book <= 66; ++book) {
        std::string text = "<SB>\n<SC>\n";
        while (text.size() < 64 * 1024) {
            text += "<SV>";
            for (int word = 0; word < 12; ++word)
                text += "w" + std::to_string(random() % vocabulary) + " ";
            text += '\n';
        }
        write_file(edition.book(book), text);
    }
}

// `--make-index` run by a shell that first limits the address space to 20 MB.
// Runs the reader as snowler with the argument `arg` (no blank in it) under
// a 20 MB limit of its address space.
testing::RunResult run_limited(const Edition& edition, const std::string& arg) {
    testing::RunOptions options;
    options.program = "/bin/bash";
    options.argv0 = "bash";
    options.args = {"-c",
                    "ulimit -v 20000 && exec -a snowler " + testing::reader_binary() + " " + arg};
    options.env = {{"LECTORAN_TEXTS", edition.dir.path}};
    return testing::run_program(options);
}

// An index that cannot be mapped for want of memory (64 MB of holes under a
// 20 MB limit of the address space) is told with the system's reason and
// no advice to make it again, which would not help; with the memory to map
// it, the same file is told as damaged, with the advice; a loop of links in
// its place, which no index made again mends, without. All print what the
// scan prints.
TEST(SearchIndex, OneThatCannotBeMappedIsToldWithoutTheAdviceToRemakeIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a 20 MB address-space limit";
#endif
    SettingsGuard guard;
    Edition edition;
    for (int book = 1; book <= 66; ++book)
        write_file(edition.book(book), "<SB>\n<SC>\n<SV>love is patient\n<SV>the other\n");
    const testing::RunResult scanned = run_search(edition, "love");
    ASSERT_EQ(scanned.err, "");
    {
        std::ofstream(edition.index()).close();
        fs::resize_file(edition.index(), 64 << 20);
    }
    const testing::RunResult limited = run_limited(edition, "/love");
    EXPECT_EQ(limited.out, scanned.out);
    EXPECT_EQ(limited.err, "snowler: cannot use the search index " + edition.index() +
                               ": Cannot allocate memory; searching without it\n");
    EXPECT_EQ(limited.status, scanned.status);
    const testing::RunResult mapped = run_search(edition, "love");
    EXPECT_EQ(mapped.out, scanned.out);
    EXPECT_EQ(mapped.err, "snowler: cannot use the search index " + edition.index() +
                              ": not a search index; searching without "
                              "it (rebuild it with: snowler --make-index)\n");
    // A loop of links in its place, which --make-index cannot write through
    // either: no advice.
    fs::remove(edition.index());
    fs::create_symlink(edition.index(), edition.index());
    const testing::RunResult loop = run_search(edition, "love");
    EXPECT_EQ(loop.out, scanned.out);
    EXPECT_EQ(loop.err, "snowler: cannot use the search index " + edition.index() +
                            ": Too many levels of symbolic links; searching without it\n");
}

// Under a limit of the address space the index is made as without one: the
// books are read by one thread, as several would need more memory at once
// (the limit is the reader's whole address space, which AddressSanitizer's
// shadow memory alone would exceed).
TEST(SearchIndex, MadeUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a 20 MB address-space limit";
#endif
    SettingsGuard guard;
    Edition edition;
    write_wordy_books(edition, 4000);
    std::string why, expected;
    ASSERT_TRUE(make_search_index(Translation::Web, expected, why, 1)) << why;
    const testing::RunResult made = run_limited(edition, "--make-index");
    EXPECT_EQ(made.out, "made " + edition.index() + "\n");
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.status, 0);
    EXPECT_TRUE(read_file(edition.index()) == expected);
}

// An index that needs more memory than there is (half a million words want
// some 100 MB) is not made: one line says so, and nothing is left behind.
TEST(SearchIndex, NotMadeWithoutTheMemoryForIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a 20 MB address-space limit";
#endif
    SettingsGuard guard;
    Edition edition;
    write_wordy_books(edition, 1000000);
    const testing::RunResult made = run_limited(edition, "--make-index");
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(made.err, "snowler: cannot make the search index: Cannot allocate memory\n");
    EXPECT_EQ(made.status, 1);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(edition.dir / "web.dir")) {
        EXPECT_EQ(entry.path().extension(), ".web") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 66u);

    // On several threads, each of which may be the one to run short. The
    // data segment is limited too: threads of earlier tests leave their
    // heaps' room reserved, which grows without growing the address space.
#if !defined(__SANITIZE_THREAD__)
    struct rlimit before_as, before_data;
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before_as), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &before_data), 0);
    long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    std::ifstream("/proc/self/statm") >> size >> resident >> shared >> text >> lib >> data;
    ASSERT_GT(size, 0);
    ASSERT_GT(data, 0);
    struct rlimit limited_as = before_as, limited_data = before_data;
    limited_as.rlim_cur = static_cast<rlim_t>(size) * 4096 + (24 << 20);
    limited_data.rlim_cur = static_cast<rlim_t>(data) * 4096 + (24 << 20);
    std::string bytes, why;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited_as), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_DATA, &limited_data), 0);
    const bool made_here = make_search_index(Translation::Web, bytes, why, 4);
    ASSERT_EQ(::setrlimit(RLIMIT_DATA, &before_data), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before_as), 0);
    EXPECT_FALSE(made_here);
    EXPECT_EQ(why, "Cannot allocate memory");
#endif
}

}  // namespace
}  // namespace lectoran
