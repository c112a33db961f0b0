// The importer stopped by a signal while it writes: it removes its
// temporary file and ends by the signal. To be caught at that point for
// sure, it reads a copy of Debian's World English module whose ot.bzz is cut
// off, on which libsword writes far more lines to stderr than a pipe holds,
// into a pipe nobody reads until the importer has been signalled; WEB.GBF's
// temporary file is made before any book is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace lectoran::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ImporterStopped, BySignalLeavesNoTemporaryFile) {
    const std::string system = "/usr/share/sword";
    const std::string data = system + "/modules/texts/ztext/engWEB2015eb";
    if (!fs::exists(data + "/ot.bzz"))
        GTEST_SKIP() << "no engWEB2015eb in " << system << " (Debian's sword-text-web)";
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        TempDir dir;
        std::string lib = dir / "library";
        std::string copy = lib + "/modules/texts/ztext/engWEB2015eb";
        fs::create_directories(lib + "/mods.d");
        fs::create_directories(copy);
        fs::copy(system + "/mods.d/engWEB2015eb.conf", lib + "/mods.d");
        fs::copy(data, copy);
        fs::resize_file(copy + "/ot.bzz", fs::file_size(copy + "/ot.bzz") / 2);
        std::string out = dir / "out";
        fs::create_directory(out);
        write_file(out + "/WEB.GBF", "<SB1>good\n");

        int err[2];
        ASSERT_EQ(pipe(err), 0);
        fcntl(err[0], F_SETPIPE_SZ, 4096);  // the smallest a pipe can be
        std::string program = LECTORAN_IMPORTER;
        pid_t child = fork();
        if (child == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(err[1], 2);
            close(err[0]);
            for (int e : {SIGINT, SIGTERM, SIGHUP})
                signal(e, SIG_DFL);
            if (chdir(out.c_str()) != 0) _exit(126);
            execl(program.c_str(), "lectoran-import", "--sword-path", lib.c_str(), "engWEB2015eb",
                  "web", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(err[1]);
        // The temporary file is there, and the importer, which cannot end
        // before its stderr is read, is still running.
        bool begun = false;
        for (;;) {
            for (const std::string& name : names_in(out))
                begun = begun || name.rfind(".WEB.GBF.tmp", 0) == 0;
            if (begun) break;
            int status = 0;
            ASSERT_NE(waitpid(child, &status, WNOHANG), child) << "the import ended first";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(child, s);
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
        EXPECT_EQ(names_in(out), std::vector<std::string>{"WEB.GBF"});
        EXPECT_EQ(read_file(out + "/WEB.GBF"), "<SB1>good\n");
    }
}

}  // namespace
}  // namespace lectoran::testing
