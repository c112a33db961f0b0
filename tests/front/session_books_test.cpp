// An interactive session remembers the book files it has read: requests that
// jump back and forth across chapters and books, and requests after a book
// file changed under the session, print what separate runs print.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/screens.h"

namespace lectoran {
namespace {

using namespace testing;  // running the reader, and the screens it prints

// A book of `chapters` chapters with a long line cut into pieces, a chapter
// tag in the middle of a piece, and a verse tag after a carriage return.
std::string book(const std::string& name, int chapters) {
    std::string text = "<SB>" + name + "\n";
    for (int c = 1; c <= chapters; ++c) {
        text += "<SC>\n";
        for (int v = 1; v <= 4 + c % 3; ++v)
            text += "<SV>" + name + " " + std::to_string(c) + ":" + std::to_string(v) + "\n";
        if (c % 2 == 0) text += "<SV>" + std::string(2100, 'l') + "<SV>long<SC>mid\n\r<SV>x\n";
    }
    return text;
}

// Sets a file's times to `when`, as a book installed earlier.
void age(const std::string& path, const struct timespec& when) {
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct Books {
    TempDir dir;
    Books() {
        ::mkdir((dir / "web.dir").c_str(), 0755);
        write_file(dir / "web.dir/1.web", book("Genesis", 9));
        write_file(dir / "web.dir/2.web", book("Exodus", 5));
        write_file(dir / "web.dir/43.web", book("John", 7));
        // Leviticus: chapters of far more text than one output block holds.
        std::string big = "<SB>Leviticus\n";
        for (int c = 1; c <= 3; ++c) {
            big += "<SC>\n";
            for (int v = 1; v <= 500; ++v)
                big += "<SV>" + std::string(static_cast<size_t>(20 + v % 90), 'a' + c) + "\n";
        }
        write_file(dir / "web.dir/3.web", big);
        // The same size as John, with other text and every chapter one lower.
        std::string other = book("John", 7);
        other.replace(other.find("<SC>\n"), 5, "<SV>\n");
        for (char& c : other)
            if (c == 'l') c = 'k';
        write_file(dir / "other.web", other);
        // An hour ago, all alike: a copy that keeps the time keeps the stamp's
        // size and modification time.
        struct timespec when;
        ::clock_gettime(CLOCK_REALTIME, &when);
        when.tv_sec -= 3600;
        for (const char* name :
             {"web.dir/1.web", "web.dir/2.web", "web.dir/3.web", "web.dir/43.web", "other.web"})
            age(dir / name, when);
        // Past the clock tick of the files' change, so the session remembers them.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
};

// What a one-shot run prints for `words` in the books' folder; what it says
// on stderr (why it printed nothing) is added to `err`.
std::string one_shot(const Books& books, const std::vector<std::string>& words,
                     std::string* err = nullptr) {
    RunOptions o;
    o.args = words;
    o.cwd = books.dir.path;
    RunResult r = run_program(o);
    if (err != nullptr) {
        *err += r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
    return r.out;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

RunResult session(const Books& books, const std::string& input,
                  const std::string& stdout_path = "") {
    RunOptions o;
    o.input = input;
    o.cwd = books.dir.path;
    o.stdout_path = stdout_path;
    return run_program(o);
}

TEST(SessionBooks, RequestsAcrossChaptersAndBooksPrintWhatSeparateRunsPrint) {
    Books books;
    const std::vector<std::string> requests = {
        "john 3 2",    "genesis 9",   "john 1 1",       "john 3 2",    "exodus 4 5 6",
        "john 7",      "genesis 2 6", "genesis 2 0 0",  "john 4 5",    "john 4 1 1",
        "genesis 1 1", "john 3 2",    "genesis",        "genesis 5 3", "exodus 2 1 9",
        "john 6 7",    "john 99 1",   "genesis 0 -1 2", "john 2 3",    "exodus"};
    std::string input;
    std::string expected = help_screen(web, "snowler");
    std::string expected_err;
    for (const std::string& request : requests) {
        input += request + "\n";
        expected += at(web, one_shot(books, split(request), &expected_err));
    }
    expected += at(web) + farewell;
    // Chapter 3 of every book holds no verse (a chapter tag in mid-piece
    // begins it, and the verse tag after a carriage return counts nothing).
    EXPECT_EQ(expected_err,
              "snowler: John 3 has no verses\n"
              "snowler: John 3 has no verses\n"
              "snowler: Exodus 4 has verses 1 to 4\n"
              "snowler: John 4 has verses 1 to 4\n"
              "snowler: John 3 has no verses\n"
              "snowler: John 6 has no verses\n"
              "snowler: John has 10 chapters\n");
    RunResult r = session(books, input + "*quit\n");
    EXPECT_EQ(r.err, expected_err);
    EXPECT_EQ(r.out, expected);
}

// Long passages go out in large writes of their own, short ones through the
// stream's buffer: in a pipe and in a file alike, the prompts, the "Looking
// for" lines, the passages and the copy in a ">" file keep their order.
TEST(SessionBooks, LongAndShortPassagesKeepTheirOrder) {
    Books books;
    const std::string input =
        "leviticus 2\njohn 3 2\nleviticus\n>copy.txt\nleviticus 3\njohn 1 1\n!true\n"
        "leviticus 1 7 400\n*quit\n";
    const std::string lev_2 = one_shot(books, {"leviticus", "2"});
    const std::string lev_3 = one_shot(books, {"leviticus", "3"});
    const std::string john_1_1 = one_shot(books, {"john", "1", "1"});
    ASSERT_GT(lev_2.size(), 32768u);
    std::string expected_err;
    const std::string john_3_2 = one_shot(books, {"john", "3", "2"}, &expected_err);
    EXPECT_EQ(expected_err, "snowler: John 3 has no verses\n");
    const std::string expected =
        help_screen(web, "snowler") + at(web, lev_2) + at(web, john_3_2) +
        at(web, one_shot(books, {"leviticus"})) + at(web) + at(web, lev_3) + at(web, john_1_1) +
        at(web) + at(web, one_shot(books, {"leviticus", "1", "7", "400"})) + at(web) + farewell;
    RunResult piped = session(books, input);
    EXPECT_EQ(piped.err, expected_err);
    EXPECT_EQ(piped.out, expected);
    EXPECT_EQ(read_file(books.dir / "copy.txt"), lev_3 + john_1_1);
    RunResult filed = session(books, input, books.dir / "out.txt");
    EXPECT_EQ(filed.err, expected_err);
    EXPECT_EQ(read_file(books.dir / "out.txt"), expected);
}

// A column of 0 or below is settled by every reading of a book file, also
// one answered from what the session remembers that prints nothing.
TEST(SessionBooks, RememberedReadingSettlesTheColumn) {
    Books books;
    RunResult r = session(books, "john 1 1\n*wrap 0\njohn 99 1\n*wrap\n*quit\n");
    EXPECT_EQ(r.err, "snowler: John has 10 chapters\n");
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, one_shot(books, {"john", "1", "1"})) +
                         at(web, wrap_report(0)) + at(web, "Looking for John \n") +
                         at(web, wrap_report(999999)) + at(web) + farewell);
}

// The book file is replaced between requests by one of the same size and
// the same modification time; the session reads it afresh.
TEST(SessionBooks, ChangedBookFilePrintsWhatSeparateRunsPrint) {
    Books books;
    std::string expected_err;
    const std::string before_3 = one_shot(books, {"john", "3"});
    const std::string before_3_2 = one_shot(books, {"john", "3", "2"}, &expected_err);
    RunResult r = session(books,
                          "john 3\njohn 3 2\n"
                          "!cp -p other.web web.dir/43.web\n"
                          "john 3\njohn 6 2\n*quit\n");
    const std::string after_3 = one_shot(books, {"john", "3"});
    const std::string after_6_2 = one_shot(books, {"john", "6", "2"}, &expected_err);
    EXPECT_NE(before_3, after_3);
    EXPECT_EQ(r.err, expected_err);
    EXPECT_EQ(r.out, help_screen(web, "snowler") + at(web, before_3) + at(web, before_3_2) +
                         at(web) + at(web, after_3) + at(web, after_6_2) + at(web) + farewell);
}

}  // namespace
}  // namespace lectoran
