// The block reader: pieces are cut exactly as a line reader with a
// 2000-character buffer cuts them, whatever the block boundaries.
#include "scripture/piece_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scripture/interrupt.h"
#include "scripture/line_formatter.h"
#include "support/run_program.h"

namespace lectoran {
namespace {

using testing::TempDir;
using testing::write_file;

std::vector<std::string> pieces_of(PieceReader& reader) {
    std::vector<std::string> pieces;
    std::string_view piece;
    while (next_piece(reader, piece))
        pieces.emplace_back(piece);
    return pieces;
}

std::vector<std::string> read_pieces(const std::string& path) {
    PieceReader reader;
    EXPECT_TRUE(open_pieces(reader, path.c_str())) << path;
    std::vector<std::string> pieces = pieces_of(reader);
    EXPECT_EQ(reader.read_errno, 0);
    close_pieces(reader);
    return pieces;
}

// The reference: fgets with a 2000-byte buffer (text without NUL bytes).
std::vector<std::string> fgets_pieces(const std::string& path) {
    std::vector<std::string> pieces;
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    char buffer[2000];
    while (std::fgets(buffer, sizeof buffer, f))
        pieces.emplace_back(buffer);
    std::fclose(f);
    return pieces;
}

std::string line(size_t length, char c = 'x') {
    return std::string(length, c) + "\n";
}

struct PieceCase {
    const char* name;
    std::string content;
    std::vector<std::string> pieces;
};

// How many descriptors the process has open.
int open_descriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (::readdir(dir) != nullptr)
        ++count;
    ::closedir(dir);
    return count;
}

// A reader opened again, without a close between, holds one descriptor, not
// one more for each opening; its destructor closes the last.
TEST(PieceReader, ReopeningClosesTheFileItHeld) {
    TempDir dir;
    write_file(dir / "a", "one\n");
    write_file(dir / "b", "two\n");
    const int before = open_descriptors();
    ASSERT_GT(before, 0);
    {
        PieceReader reader;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(open_pieces(reader, (dir / (i % 2 ? "a" : "b")).c_str()));
        EXPECT_EQ(open_descriptors(), before + 1);
        std::string_view piece;
        ASSERT_TRUE(next_piece(reader, piece));
        EXPECT_EQ(piece, "two\n");
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST(PieceReader, CutsLinesAndLongLines) {
    const std::string a1999(1999, 'a');
    const PieceCase cases[] = {
        {"empty file", "", {}},
        {"one line", "abc\n", {"abc\n"}},
        {"last line without newline", "abc\ndef", {"abc\n", "def"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"1998 characters and newline", line(1998), {line(1998)}},
        {"1999 characters and newline", a1999 + "\n", {a1999, "\n"}},
        {"2500 characters, newline included",
         std::string(2499, 'b') + "\n",
         {std::string(1999, 'b'), std::string(500, 'b') + "\n"}},
        {"3998 characters and newline",
         std::string(3998, 'c') + "\n",
         {std::string(1999, 'c'), std::string(1999, 'c'), "\n"}},
        {"1999 characters without newline", a1999, {a1999}},
        {"2000 characters without newline", a1999 + "z", {a1999, "z"}},
        {"carriage returns stay", "a\r\nb\r\n", {"a\r\n", "b\r\n"}},
    };
    TempDir dir;
    for (const PieceCase& c : cases) {
        write_file(dir / "book", c.content);
        EXPECT_EQ(read_pieces(dir / "book"), c.pieces) << c.name;
    }
}

TEST(PieceReader, PiecesNeverExceedTheLimit) {
    TempDir dir;
    write_file(dir / "book", std::string(10000, 'q'));
    for (const std::string& piece : read_pieces(dir / "book"))
        EXPECT_LE(piece.size(), max_piece);
}

// Files of random lines, some long, some of exactly the awkward lengths, so
// that pieces and lines straddle the reader's block boundaries in every way.
TEST(PieceReader, MatchesTheLineReaderAcrossBlocks) {
    TempDir dir;
    std::mt19937 random(20020101);
    const size_t awkward[] = {0,    1,    1997, 1998,  1999,  2000,  2001, 3997,
                              3998, 3999, 4000, 65535, 65536, 65537, 70000};
    const std::string alphabet = "abc <SV>\r\t{}";
    for (int file = 0; file < 12; ++file) {
        std::string content;
        while (content.size() < 400 * 1024) {
            size_t length =
                (random() % 4 == 0) ? awkward[random() % std::size(awkward)] : random() % 5000;
            for (size_t i = 0; i < length; ++i)
                content += alphabet[random() % alphabet.size()];
            content += '\n';
        }
        if (file % 2) content += "tail without newline";
        std::string path = dir / ("book" + std::to_string(file));
        write_file(path, content);
        std::vector<std::string> ours = read_pieces(path);
        std::vector<std::string> reference = fgets_pieces(path);
        ASSERT_EQ(ours.size(), reference.size()) << "file " << file;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], reference[i]) << "file " << file << ", piece " << i;
    }
}

// Lines of the awkward lengths behind a shifting first line, so that the
// refills of the block buffer fall at every place within and between pieces.
TEST(PieceReader, AwkwardLinesAtEveryShift) {
    TempDir dir;
    for (size_t length : {1998u, 1999u, 2000u, 3998u, 3999u}) {
        for (size_t shift = 0; shift <= 2000; shift += 97) {
            std::string content = line(shift, 's');
            while (content.size() < 150 * 1024)
                content += line(length - 1, 'l');
            write_file(dir / "book", content);
            ASSERT_EQ(read_pieces(dir / "book"), fgets_pieces(dir / "book"))
                << "length " << length << ", shift " << shift;
        }
    }
}

// pieces_before says where the piece around any buffered byte begins, and
// skipping to there goes on with the pieces a reading cuts, whatever lines
// (long ones, awkward lengths) lie before it.
TEST(PieceReader, PiecesBeforeFindsWhereAPieceBegins) {
    TempDir dir;
    std::mt19937 random(19991231);
    const size_t awkward[] = {0, 1, 1997, 1998, 1999, 2000, 3997, 3998, 3999, 4000, 6000};
    std::string content;
    while (content.size() < 1024 * 1024) {
        size_t length =
            (random() % 3 == 0) ? awkward[random() % std::size(awkward)] : random() % 300;
        content += line(length, static_cast<char>('a' + random() % 26));
    }
    content += "tail without newline";
    write_file(dir / "book", content);
    std::vector<long long> starts;  // where each piece of a plain reading begins
    long long offset = 0;
    for (const std::string& piece : fgets_pieces(dir / "book")) {
        starts.push_back(offset);
        offset += static_cast<long long>(piece.size());
    }

    PieceReader reader;
    ASSERT_TRUE(open_pieces(reader, (dir / "book").c_str()));
    std::string_view piece;
    size_t checked = 0;
    while (next_piece(reader, piece)) {
        // The next piece is the one after `piece`; then, now and again, a skip.
        const long long at_piece = piece_offset(reader, piece);
        ASSERT_TRUE(std::binary_search(starts.begin(), starts.end(), at_piece)) << at_piece;
        const std::string_view unread = buffered_unread_bytes(reader);
        if (unread.empty() || random() % 2 != 0) continue;
        const long long from = at_piece + static_cast<long long>(piece.size());
        size_t at = random() % std::min<size_t>(unread.size(), random() % 8 ? 3000 : 70000);
        size_t before = pieces_before(reader, at);
        const long long byte = from + static_cast<long long>(at);
        const long long expected =
            *(std::upper_bound(starts.begin(), starts.end(), byte) - 1) - from;
        ASSERT_EQ(static_cast<long long>(before), expected) << "from " << from << ", at " << at;
        skip_bytes(reader, before);
        ++checked;
    }
    EXPECT_EQ(reader.read_errno, 0);
    EXPECT_GT(checked, 100u);
}

// Short reads (a pipe fed in small chunks) cut the same pieces as a file.
TEST(PieceReader, ShortReadsCutTheSamePieces) {
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += line((i * 37) % 4100, static_cast<char>('a' + i % 26));
    content += "end";
    TempDir dir;
    write_file(dir / "book", content);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < content.size(); at += 7) {
            size_t n = std::min<size_t>(7, content.size() - at);
            if (::write(fds[1], content.data() + at, n) != static_cast<ssize_t>(n)) break;
        }
        ::close(fds[1]);
    });
    PieceReader reader;
    attach_pieces(reader, fds[0]);
    std::vector<std::string> ours = pieces_of(reader);
    close_pieces(reader);
    writer.join();
    EXPECT_EQ(ours, fgets_pieces(dir / "book"));
}

// Reading ahead through a long file stops at an interrupt request (Ctrl-C),
// without reading the rest, and answers that the text may follow.
TEST(PieceReader, RestHoldsStopsAtAnInterrupt) {
    TempDir dir;
    std::string content = "<SB>first line\n";
    for (int i = 0; i < 20000; ++i)
        content += "<SV>a verse of no book start\n";
    write_file(dir / "book", content);
    PieceReader reader;
    ASSERT_TRUE(open_pieces(reader, (dir / "book").c_str()));
    std::string_view piece;
    ASSERT_TRUE(next_piece(reader, piece));
    request_interrupt();
    const bool held = rest_holds(reader, "<SB");
    const bool interrupted_then = take_interrupt();
    EXPECT_TRUE(held);
    EXPECT_TRUE(interrupted_then);
    EXPECT_FALSE(reader.at_eof);              // the rest was not read
    EXPECT_FALSE(rest_holds(reader, "<SB"));  // and without it, to the end
}

// Reading ahead finds a text wherever it lies after the last piece, across
// the blocks of a file and the short reads of a pipe, and nothing that lies
// before it or is cut short by the end; after a seek back the pieces go on
// as they would have.
TEST(PieceReader, RestHoldsFindsTextAfterTheLastPiece) {
    const std::string first = "<SB>first line\n";
    struct Case {
        size_t at;  // where "<SB" begins in the filler, or npos for nowhere
        bool found;
    };
    const size_t npos = std::string::npos;
    const Case cases[] = {{0, true},          {1, true},     {65536 - 17, true},
                          {65536 - 16, true}, {65536, true}, {65536 * 2 - 15, true},
                          {150000 - 3, true}, {npos, false}};
    TempDir dir;
    for (const Case& c : cases) {
        std::string filler(150000, 'x');
        for (size_t i = 500; i < filler.size(); i += 501)
            filler[i] = '\n';
        if (c.at != npos) filler.replace(c.at, 3, "<SB");
        const std::string content = first + filler + (c.found ? "" : "<S");
        write_file(dir / "book", content);

        PieceReader reader;
        ASSERT_TRUE(open_pieces(reader, (dir / "book").c_str()));
        std::string_view piece;
        ASSERT_TRUE(next_piece(reader, piece));
        EXPECT_EQ(rest_holds(reader, "<SB"), c.found) << c.at;
        EXPECT_EQ(reader.read_errno, 0);
        if (!c.found) {
            EXPECT_FALSE(next_piece(reader, piece)) << "the rest is used up";
        }
        ASSERT_TRUE(seek_pieces(reader, static_cast<long long>(first.size()), -1));
        std::vector<std::string> rest = pieces_of(reader);
        std::vector<std::string> whole = read_pieces(dir / "book");
        whole.erase(whole.begin());
        EXPECT_EQ(rest, whole) << c.at;
        close_pieces(reader);

        // The same through a pipe fed 7 bytes at a time.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread writer([&] {
            for (size_t at = 0; at < content.size(); at += 7) {
                size_t n = std::min<size_t>(7, content.size() - at);
                if (::write(fds[1], content.data() + at, n) != static_cast<ssize_t>(n)) break;
            }
            ::close(fds[1]);
        });
        attach_pieces(reader, fds[0]);
        ASSERT_TRUE(next_piece(reader, piece));
        EXPECT_EQ(rest_holds(reader, "<SB"), c.found) << "pipe, " << c.at;
        pieces_of(reader);  // the writer finishes
        close_pieces(reader);
        writer.join();
    }
}

TEST(PieceReader, ReaderCanBeReusedForTheNextFile) {
    TempDir dir;
    write_file(dir / "first", std::string(70000, 'f') + "\nlast");
    write_file(dir / "second", "one\ntwo\n");
    PieceReader reader;
    ASSERT_TRUE(open_pieces(reader, (dir / "first").c_str()));
    std::string_view piece;
    ASSERT_TRUE(next_piece(reader, piece));  // left unfinished
    close_pieces(reader);
    ASSERT_TRUE(open_pieces(reader, (dir / "second").c_str()));
    EXPECT_EQ(pieces_of(reader), (std::vector<std::string>{"one\n", "two\n"}));
    close_pieces(reader);
}

TEST(PieceReader, OpenFailuresSetErrno) {
    TempDir dir;
    PieceReader reader;
    errno = 0;
    EXPECT_FALSE(open_pieces(reader, (dir / "missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(open_pieces(reader, dir.path.c_str()));
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
}  // namespace lectoran
