// Fuzz target: the interactive loop on an arbitrary sequence of input lines.
//
// The input is standard input as typed. Nothing it asks for may reach outside
// a temporary folder: "!" lines reach no shell (std::system is the harness's
// stand-in, see fuzz_support.h), and in ">" lines every '/' is replaced by
// '_', so the output file is always a plain name in the working folder, which
// is emptied after every input. The loop must come back at "*quit" or the end
// of input with status 0 (or 1, when a ">" line named a file that cannot be
// opened), its last words the farewell.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "front/prompt_loop.h"
#include "fuzz_support.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/translation.h"

using namespace lectoran;
using namespace lectoran::fuzzing;

namespace {

const char book_text[] =
    "<SB>Title line\n"
    "<SC1>\n"
    "<SV1>In the beginning <RF>a note<Rf> was the word.\r\n"
    "<SV2>Second verse with <FI>italics<Fi> and a long run of words to wrap.\n"
    "<SC2>\n"
    "<SV1>Chapter two.\n";

// Waits until the session would remember the file at `path` as read now.
void wait_until_settled(const std::string& path) {
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) fail("cannot look at a book file");
        FileStamp stamp;
        stamp.modified_ns =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        stamp.changed_ns =
            static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (stamp_settled(stamp, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec))
            return;
        const struct timespec step = {0, 5000000};
        ::nanosleep(&step, nullptr);
    }
}

const std::string& work_folder() {
    static const std::string folder = [] {
        std::string texts = temp_folder() + "/texts";
        const char* books[] = {"/web.dir/1.web", "/web.dir/43.web", "/kjv.dir/1.kjv",
                               "/drv.dir/genesis.gbf", "/vul.dir/Genesis.gbf"};
        for (const char* d : {"/web.dir", "/kjv.dir", "/drv.dir", "/vul.dir"})
            make_folders(texts + d);
        for (const char* b : books)
            write_whole_file(texts + b, book_text);
        // Until they were written a while back and their change lies a clock
        // step back, the session does not remember the books, and what
        // remembering them does goes untried.
        struct timespec then;
        ::clock_gettime(CLOCK_REALTIME, &then);
        then.tv_sec -= 3600;
        const struct timespec times[2] = {then, then};
        for (const char* b : books) {
            if (::utimensat(AT_FDCWD, (texts + b).c_str(), times, 0) != 0)
                fail("cannot date a book file back");
        }
        for (const char* b : books)
            wait_until_settled(texts + b);
        setenv("LECTORAN_TEXTS", texts.c_str(), 1);
        std::string work = temp_folder() + "/work";
        make_folders(work);
        if (::chdir(work.c_str()) != 0) fail("cannot enter the working folder");
        discard_stdout();
        discard_error_messages();
        neutralise_commands = true;
        return work;
    }();
    return folder;
}

// Keeps every ">" file name a plain name in the working folder.
std::string neutralise(std::string_view input) {
    std::string text(input);
    bool line_start = true;
    bool in_file_line = false;
    for (char& c : text) {
        if (line_start) in_file_line = c == '>';
        line_start = c == '\n';
        if (in_file_line && c == '/') c = '_';
    }
    return text;
}

// True when some line of `input` begins with ">".
bool has_file_line(std::string_view input) {
    return (!input.empty() && input[0] == '>') || input.find("\n>") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& work = work_folder();
    std::string input = neutralise(std::string_view(reinterpret_cast<const char*>(data), size));

    // A fresh reading state for every input, as a new process has.
    ReadingState reading;

    FILE* real_stdin = stdin;
    FILE* real_stdout = stdout;
    // fmemopen wants at least one byte of buffer; an empty input is /dev/null.
    FILE* lines =
        input.empty() ? std::fopen("/dev/null", "r") : fmemopen(input.data(), input.size(), "r");
    char* screen = nullptr;
    size_t screen_size = 0;
    FILE* shown = open_memstream(&screen, &screen_size);
    if (lines == nullptr || shown == nullptr) fail("cannot set up standard streams");
    stdin = lines;
    stdout = shown;
    int status = run_prompt_loop(reading);
    stdin = real_stdin;
    stdout = real_stdout;
    std::fclose(lines);
    std::fclose(shown);

    std::string_view text(screen, screen_size);
    const std::string_view farewell = "\nGoodbye from Lectoran.\n";
    bool ends_well =
        text.size() >= farewell.size() && text.substr(text.size() - farewell.size()) == farewell;
    std::free(screen);
    if (status != 0 && !(status == 1 && has_file_line(input)))
        fail("the loop lost output (status not 0)");
    if (!ends_well) fail("the loop did not end with the farewell");
    if (input.find('>') != std::string::npos) empty_folder(work);
    return 0;
}
