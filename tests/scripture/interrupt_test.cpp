// Ctrl-C's interrupt request: a printer that sees it stops before its next
// piece, and the request, once taken, is gone.
#include "scripture/interrupt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scripture/line_formatter.h"
#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"
#include "scripture/search.h"
#include "scripture/translation.h"
#include "support/run_program.h"
#include "support/settings_guard.h"

namespace lectoran {
namespace {

// The reading state the code under test reads with; each test starts it afresh.
ReadingState reading;

using testing::TempDir;

class Interrupt : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LECTORAN_TEXTS", dir.path.c_str(), 1);
        ::mkdir((dir / "web.dir").c_str(), 0755);
        reading.edition = Translation::Web;
        reading.cursor = {};
        testing::write_file(dir / "web.dir/1.web", "<SB>Genesis\n<SC1>\n<SV>one\n<SV>two\n");
        take_interrupt();
    }
    void TearDown() override { take_interrupt(); }

    // What print_passage writes for the whole of Genesis.
    std::string print_genesis() {
        FILE* out = std::tmpfile();
        EXPECT_TRUE(print_passage(reading, out, PassageRequest{1, 0, 0, 0}).ok());
        std::string text = testing::stream_contents(out);
        std::fclose(out);
        return text;
    }

    testing::SettingsGuard guard;
    TempDir dir;
};

TEST_F(Interrupt, PassageStopsAfterItsFirstLine) {
    request_interrupt();
    EXPECT_EQ(print_genesis(), "Looking for Genesis \n");
    EXPECT_TRUE(take_interrupt());
    EXPECT_FALSE(take_interrupt());
    EXPECT_EQ(print_genesis(),
              "Looking for Genesis \n0:0     Genesis\n1:0     \n1:1     | one\n1:2     | two\n");
}

TEST_F(Interrupt, SearchStopsAndFindsNothingMore) {
    SearchPattern pattern;
    std::string error;
    ASSERT_TRUE(compile_search_pattern(pattern, "o", error));
    FILE* out = std::tmpfile();
    SearchOutput output;
    output.screen = out;
    request_interrupt();
    EXPECT_EQ(search_books(reading, pattern, 1, 1, output).found, 0);
    take_interrupt();
    EXPECT_EQ(search_books(reading, pattern, 1, 1, output).found, 2);
    std::fclose(out);
}

// SIGINT sets the request once the handler is in place.
TEST_F(Interrupt, SignalSetsTheRequest) {
    struct sigaction old {};
    ::sigaction(SIGINT, nullptr, &old);
    ASSERT_TRUE(catch_interrupts());
    std::raise(SIGINT);
    EXPECT_TRUE(take_interrupt());
    ::sigaction(SIGINT, &old, nullptr);
}

}  // namespace
}  // namespace lectoran
