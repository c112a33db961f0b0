// One interactive session of 10,000 requests, with ">" files opened and
// closed between them and searches among them: no file descriptor is left
// open and memory does not grow. The reader itself is measured, from shell
// commands run by "!" lines ($PPID is the reader).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "faults/screens.h"
#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::copy_fixture;
using testing::read_file;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string count_fds = "!ls /proc/$PPID/fd | wc -l > ";
const std::string list_fds = "!ls -l /proc/$PPID/fd > ";
const std::string resident_kb = "!awk '/^VmRSS/ { print $2 }' /proc/$PPID/status > ";
const std::string search_answer = "Genesis 1:2     | And the earth.\n\t1 found\n";

long number_in(const std::string& path) {
    return std::atol(read_file(path).c_str());
}

TEST(LongSession, TenThousandRequestsLeaveNoDescriptorOpenAndMemoryFlat) {
    TempDir dir;
    copy_fixture("faults", dir.path);
    std::string input, want = help_screen();
    auto line = [&](const std::string& typed, const std::string& answer) {
        input += typed + "\n";
        want += prompt + answer;
    };
    auto requests = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            switch (i % 4) {
                case 0:
                    line(">copy" + std::to_string(i % 7) + ".txt", "");
                    break;
                case 1:
                    line("gen 1 1", looking + gen_1_1);
                    break;
                case 2:
                    line("gen/earth", search_answer);
                    break;
                default:
                    line("gen 1 2", looking + gen_1_2);
                    break;
            }
        }
    };
    line(count_fds + "fds.start", "");
    requests(0, 1000);
    // Memory is taken once the reader's buffers have reached their size.
    line(resident_kb + "rss.middle", "");
    requests(1000, 10000);
    line(count_fds + "fds.end", "");
    line(list_fds + "fds.list", "");
    line(resident_kb + "rss.end", "");
    input += "*quit\n";
    want += prompt + farewell;

    RunOptions o;
    o.argv0 = "pikrel";
    o.cwd = dir.path;
    o.input = input;
    o.timeout_seconds = 600;
    // Under AddressSanitizer freed memory is held back for a while; without
    // that, resident memory shows what the reader really keeps.
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env.emplace_back("ASAN_OPTIONS",
                       std::string(asan && *asan ? asan : "") + ":quarantine_size_mb=0");
    RunResult r = run_program(o);

    EXPECT_TRUE(r.out == want) << "the session's output differs (" << r.out.size() << " bytes, "
                               << want.size() << " expected)";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The last ">" file holds the last request after it: 9997 is "gen 1 1"
    // ... 9999 "gen 1 2", written after >copy6.txt (9996).
    EXPECT_EQ(read_file(dir / "copy6.txt"), looking + gen_1_1 + search_answer + looking + gen_1_2);

    long fds_start = number_in(dir / "fds.start");
    EXPECT_GE(fds_start, 3);
    EXPECT_EQ(number_in(dir / "fds.end"), fds_start) << read_file(dir / "fds.list");

    // Memcheck holds freed blocks back itself and finds leaks on its own;
    // so does AddressSanitizer's allocator, whose caches grow resident
    // memory by a few megabytes even without quarantine.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
    const char* wrapper = std::getenv("LECTORAN_TEST_WRAPPER");
    if (!sanitized && (wrapper == nullptr || *wrapper == '\0')) {
        long middle = number_in(dir / "rss.middle"), end = number_in(dir / "rss.end");
        EXPECT_GT(middle, 0);
        EXPECT_LE(end - middle, 1024) << "resident memory grew from " << middle << " kB to " << end
                                      << " kB over 9,000 requests";
    }
}

}  // namespace
}  // namespace lectoran::faults
