#include "front/usage.h"

#include <cstdio>
#include <cstring>

#include "scripture/program_name.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// A short usage: the command line, its option, search, the texts folder and
// the interactive commands, one line each.
void show_usage() {
    const char* name = program_short_name();
    std::printf("Usage: %s [--with=EDITIONS] [-wCOLUMN] BOOK [CHAPTER [VERSE [END-VERSE]]]\n",
                name);
    std::printf("       %s [-wCOLUMN] [BOOK]/PATTERN\n", name);
    std::printf("       %s                 (interactive prompt)\n", name);
    std::printf("Print or search portions of the Bible; the invocation name picks the edition.\n");
    std::printf("\n");
    std::printf("  BOOK             a book name prefix (ignoring case) or a book number\n");
    std::printf("  -wCOLUMN         break lines at the first blank at or past COLUMN\n");
    std::printf("  --with=EDITIONS  (first) each verse followed by the same verse of other\n");
    std::printf("                   editions, such as --with=kjv,drv\n");
    std::printf("  /PATTERN         search every book (BOOK/PATTERN: one book) for an\n");
    std::printf("                   extended regular expression, ignoring case\n");
    std::printf("\n");
    std::printf("LECTORAN_TEXTS names the folder that holds web.dir, kjv.dir, drv.dir and\n");
    std::printf("vul.dir (the current folder when unset).\n");
    std::printf("\n");
    std::printf("At the prompt:\n");
    std::printf("  book [chapter [verse [end-verse]]]   print a passage\n");
    std::printf("  /pattern, book/pattern               search\n");
    std::printf("  *next, *prev                         the passage after or before the last\n");
    std::printf("  web, kjv, drv, lat                   switch editions\n");
    std::printf("  *with kjv drv, *with                 other editions' verses after each; none\n");
    std::printf("  >file                                copy the passages that follow into file\n");
    std::printf("  !command                             run a shell command\n");
    std::printf("  *wrap N                              break lines at column N\n");
    std::printf("  *books, ?                            the book list, the help screen\n");
    std::printf("  *quit                                end (so does end of input)\n");
    std::printf("\n");
    std::printf("See %s(1).\n", name);
}

}  // namespace

bool answer_info_option(int argc, char* const* args) {
    if (argc < 1) return false;
    if (std::strcmp(args[0], "--version") == 0) {
        std::printf("snowler (Lectoran) %s.%s\n", version_major, version_minor);
        return true;
    }
    if (std::strcmp(args[0], "--help") == 0 || (argc == 1 && std::strcmp(args[0], "-h") == 0)) {
        show_usage();
        return true;
    }
    return false;
}

}  // namespace lectoran
