#include "front/usage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "front/program_name.h"
#include "front/prompt_commands.h"
#include "scripture/book_files.h"
#include "scripture/translation.h"

namespace lectoran {

namespace {

// The widest line a paragraph of --help is broken to.
constexpr size_t usage_width = 79;

// Prints the words of `text` and then `last`, separated by blanks, breaking
// the line before a word that would pass usage_width; `last` stays on the
// line of the word before it, however long.
void print_paragraph(const std::string& text, const std::string& last) {
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view word(text.data() + start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > usage_width) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        start = end + 1;
    }
    std::printf("%s %s\n", line.c_str(), last.c_str());
}

// Where the book files are read from: every edition's book folder.
void show_texts_folders() {
    std::string text = "LECTORAN_TEXTS names the folder that holds";
    for (int i = 0; i < edition_count; ++i) {
        text += i == 0 ? " " : i + 1 == edition_count ? " and " : ", ";
        text += profile_of(all_editions[i]).book_folder;
    }
    text +=
        ". When it is unset, the current folder is read when it holds the edition's folder, "
        "else";
    print_paragraph(text, std::string(installed_texts_folder()) + ".");
}

// A short usage: the command line, its option, search, the texts folder and
// the prompt's commands, one line each.
void show_usage() {
    const char* name = program_short_name();
    std::printf("Usage: %s [--with=EDITIONS] [-wCOLUMN] BOOK [CHAPTER [VERSE [END-VERSE]]]\n",
                name);
    std::printf("       %s [-wCOLUMN] [--in=BOOK|--all] [--exact] [BOOK]/PATTERN\n", name);
    std::printf("       %s                 (interactive prompt)\n", name);
    std::printf("Print or search portions of the Bible; the invocation name picks the edition.\n");
    std::printf("\n");
    std::printf("  BOOK             a book name prefix (ignoring case) or a book number\n");
    std::printf("  -wCOLUMN         break lines at the first blank at or past COLUMN\n");
    std::printf("  --with=EDITIONS  (first) each verse followed by the same verse of other\n");
    std::printf("                   editions, such as --with=kjv,drv\n");
    std::printf("  --columns        (first) at a terminal, those editions side by side\n");
    std::printf("  /PATTERN         search every book (BOOK/PATTERN: one book) for an\n");
    std::printf("                   extended regular expression, ignoring case\n");
    std::printf("  --in=BOOK        (before /PATTERN) search BOOK only, numbered ones too\n");
    std::printf("  --exact          (before /PATTERN) count case, accents and marks\n");
    std::printf("  --all            (before /PATTERN) every edition, each hit labelled\n");
    std::printf("  --make-index     write the edition's search index beside its book files\n");
    std::printf("\n");
    std::printf("  --texts-folder   print the folder the edition's book files are read from\n");
    std::printf("\n");
    show_texts_folders();
    std::printf("\n");
    print_command_list(stdout);
    std::printf("\n");
    std::printf("See %s(1).\n", name);
}

}  // namespace

bool answer_info_option(Translation edition, int argc, char* const* args) {
    if (argc < 1) return false;
    if (std::strcmp(args[0], "--version") == 0) {
        std::printf("%s (Lectoran) %s.%s\n", program_short_name(), version_major, version_minor);
        return true;
    }
    if (std::strcmp(args[0], "--texts-folder") == 0) {
        std::printf("%s\n", texts_folder(edition));
        return true;
    }
    if (std::strcmp(args[0], "--book-names") == 0) {
        // For shell completion: the names a first argument can take whole.
        const BookList& list = profile_of(edition).books;
        for (int i = 1; i <= list.count; ++i)
            std::printf("%s\n", list.names[i]);
        return true;
    }
    if (std::strcmp(args[0], "--help") == 0 || (argc == 1 && std::strcmp(args[0], "-h") == 0)) {
        show_usage();
        return true;
    }
    return false;
}

}  // namespace lectoran
