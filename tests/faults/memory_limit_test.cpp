// Under a limit of the address space too low for a request: the reader
// answers as without the limit, or prints a part of its answer and ends
// with one line saying memory ran out (status 2). It is never ended by a
// signal, and never prints another answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace lectoran::faults {
namespace {

using testing::copy_fixture;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;

const std::string out_of_memory = "snowler: cannot answer: Cannot allocate memory\n";

// The reader run as snowler on the texts in `dir`, by a shell that first
// limits the address space to `kilobytes` (0: no limit).
RunResult run_limited(const TempDir& dir, const std::vector<std::string>& args, long kilobytes) {
    std::string command = kilobytes > 0 ? "ulimit -v " + std::to_string(kilobytes) + " && " : "";
    command += "exec -a snowler " + testing::reader_binary() + " \"$@\"";
    RunOptions o;
    o.program = "/bin/bash";
    o.argv0 = "bash";
    o.args = {"-c", command, "bash"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = {{"LECTORAN_TEXTS", dir.path}, {"LC_ALL", "C"}};
    return run_program(o);
}

// Each line of `err` is one of the reader's own ("snowler: ...") and says
// that memory ran out.
bool says_only_memory(const std::string& err) {
    size_t from = 0;
    while (from < err.size()) {
        size_t end = err.find('\n', from);
        if (end == std::string::npos) return false;
        const std::string line = err.substr(from, end - from);
        if (line.rfind("snowler: ", 0) != 0 ||
            line.find("Cannot allocate memory") == std::string::npos)
            return false;
        from = end + 1;
    }
    return true;
}

TEST(MemoryLimit, EveryLevelAnswersOrSaysMemoryRanOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a small address-space limit";
#endif
    TempDir dir;
    copy_fixture("parallel", dir.path);
    // Searches go through each edition's index, and parallels take their
    // maps' summaries from them.
    for (const char* name : {"snowler", "pikrel", "mildon", "corvane"}) {
        RunOptions o;
        o.argv0 = name;
        o.args = {"--make-index"};
        o.env = {{"LECTORAN_TEXTS", dir.path}};
        ASSERT_EQ(run_program(o).status, 0) << name;
    }
    const std::vector<std::vector<std::string>> requests = {
        {"psalm", "3"},
        {"--with=kjv,drv,lat", "psalm"},
        {"--with=kjv,drv,lat", "psalm/yahweh"},
        {"-w30", "psalm/yahweh"},
        {"psalm/yahweh.*(me|you)"},
    };
    std::vector<std::string> answers;
    for (const auto& args : requests) {
        const RunResult r = run_limited(dir, args, 0);
        ASSERT_EQ(r.status, 0) << args.back();
        ASSERT_EQ(r.err, "") << args.back();
        ASSERT_FALSE(r.out.empty()) << args.back();
        answers.push_back(r.out);
    }
    // The lowest limit, in steps of 64 KB, at which one verse is printed:
    // below it the C library cannot start the program at all.
    long lowest = 0;
    for (long kilobytes = 1024; kilobytes <= 256 * 1024 && lowest == 0; kilobytes += 64) {
        const RunResult r = run_limited(dir, {"psalm", "3", "1"}, kilobytes);
        if (r.status == 0 && r.err.empty()) lowest = kilobytes;
    }
    ASSERT_NE(lowest, 0);
    // From there up, where the requests begin to have what they need.
    for (long kilobytes = lowest; kilobytes <= lowest + 2048; kilobytes += 32) {
        for (size_t i = 0; i < requests.size(); ++i) {
            const RunResult r = run_limited(dir, requests[i], kilobytes);
            const std::string at = requests[i].back() + " at " + std::to_string(kilobytes) + " KB";
            if (r.status == 0) {
                EXPECT_TRUE(r.out == answers[i]) << at;
                EXPECT_TRUE(says_only_memory(r.err)) << at << ": " << r.err;
            } else {
                EXPECT_EQ(r.status, 2) << at << ": " << r.err;
                EXPECT_EQ(answers[i].compare(0, r.out.size(), r.out), 0) << at;
                ASSERT_GE(r.err.size(), out_of_memory.size()) << at << ": " << r.err;
                EXPECT_EQ(r.err.substr(r.err.size() - out_of_memory.size()), out_of_memory) << at;
                EXPECT_TRUE(says_only_memory(r.err)) << at << ": " << r.err;
            }
        }
    }
}

}  // namespace
}  // namespace lectoran::faults
