// Test support: the screens the reader prints around its passages (help,
// book list, prompt, switch line, wrap report, farewell), built from the
// catalogue's texts, for tests that compare the whole of standard output.
#pragma once

#include <cstdio>
#include <string>

#include "scripture/translation.h"

namespace lectoran::testing {

// The builders below take an Edition and draw on it in two ways: the names kept here go into the
// expected text as they stand, while `translation` is the key by which profile_of finds the banner
// and the books. The pointers are not owned, so they must outlive the Edition; the four constants
// below point at string literals, which last for the whole run.
struct Edition {
    Translation translation;
    const char* short_name;
    const char* title;
    const char* bible;  // as named in the help subtitle
};

inline const Edition web{Translation::Web, "Snowler", "Snowler : World English Bible Lectoran",
                         "WEB"};
inline const Edition kjv{Translation::Kjv, "Pikrel", "Pikrel : King James Bible Lectoran", "KJV"};
inline const Edition drv{Translation::Drv, "Mildon", "Mildon : Douay Rheims Bible Lectoran",
                         "Douay Rheims"};
inline const Edition lat{Translation::Lat, "Corvane", "Corvane : Latin Vulgate Bible Lectoran",
                         "Latin Vulgate"};

// The closing banner belongs to the catalogue; its text is taken from there.
inline std::string banner(const Edition& e) {
    // Holds 511 characters and the terminating null; snprintf would cut a longer banner short
    // rather than overrun. The format comes from the catalogue at run time, so its conversions
    // must match the three arguments below in order and type.
    char text[512];
    std::snprintf(text, sizeof text, profile_of(e.translation).banner_format, version_major,
                  version_minor, release_date);
    return text;
}

// `program` is passed apart from the edition because the usage line shows a name of the caller's
// choosing, not short_name. The four newlines after the title leave three blank lines before that
// line.
inline std::string help_screen(const Edition& e, const std::string& program) {
    // The std::string conversion is needed: two plain character pointers cannot be joined with +.
    return std::string(e.title) + "\n\n" + "\n\n" + program + " - print portions of the " +
           e.bible + " Bible\n" +
           "\n"
           "Usage:\n"
           "\n"
           "\tbook [chapter [verse  [end-verse] ] ]\n"
           "\t>filename - write output to filename\n"
           "\t!command  - execute command\n"
           "\tweb       - Switch to WEB translation\n"
           "\tkjv       - Switch to KJV translation\n"
           "\tdrv       - Switch to DRV translation\n"
           "\tlat       - Switch to Vulgate (Lating) translation\n"
           "\t*quit     - end program\n"
           "\t*wrap 99  - set wrap at column 99 (set to large number to turn off\n"
           "\t?         - this summary\n"
           "\t*books    - list books\n"
           "\n" +
           banner(e);
}

inline std::string book_list_screen(const Edition& e, const std::string& program) {
    const BookList& books = profile_of(e.translation).books;
    std::string text = std::string(e.title) + "\n\n";
    char cell[64];
    // Books are numbered from 1, so `i` is the number of the first book in a row of three and
    // `count` itself is a valid index.
    for (int i = 1; i <= books.count; i += 3) {
        for (int j = 0; j < 3; ++j) {
            // The last row is filled up to three cells. With 73 books it starts at 73, and cells
            // 74 and 75 still print their numbers, followed by 15 spaces; the test on `count`
            // keeps names[] from being read past the last book.
            const char* name = i + j <= books.count ? books.names[i + j] : "";
            // A name of up to 15 bytes gives a cell of 22: three for the number, three for the
            // separator, 15 for the right-aligned name and one for the tab or newline. Longer
            // names widen the cell.
            std::snprintf(cell, sizeof cell, "%3d : %15s%c", i + j, name, j < 2 ? '\t' : '\n');
            text += cell;
        }
    }
    return text + "\n\n" + program + " - print portions of the Bible\n" + "\n" + "Usage:\n" + "\n" +
           program + " book|book-number [chapter [verse  [end-verse] ] ]\n" + "\n" + banner(e);
}

// One prompt and what the line typed at it prints.
inline std::string at(const Edition& e, const std::string& output = "") {
    // The prompt brings its own leading newline but adds none at the end, so `output` must carry
    // its own. For example, at(web, wrap_report(40)) gives "\nSnowler> \n\tWrap set to 40\n".
    return "\n" + std::string(e.short_name) + "> " + output;
}

inline std::string running(const Edition& e) {
    // The space before the closing bracket is part of the expected text, which tests compare
    // whole.
    return "[Running " + std::string(e.title) + " ]\n";
}

inline std::string wrap_report(int column) {
    return "\n\tWrap set to " + std::to_string(column) + "\n";
}

inline const std::string farewell = "\nGoodbye from Lectoran.\n";

// Everything the prompt answers, as "*help" and the end of --help list it.
inline const std::string command_list =
    "At the prompt (commands ignoring case):\n"
    "  book [ch [v [end]]]  print a book, a chapter, a verse or verses\n"
    "  /pattern             search the edition for pattern (ignoring case)\n"
    "  book/pattern         search one book\n"
    "  !command             run a shell command (closes the > file)\n"
    "  >file                copy the passages that follow into file\n"
    "  web                  switch to the World English Bible\n"
    "  kjv                  switch to the King James Bible\n"
    "  drv                  switch to the Douay Rheims Bible\n"
    "  lat                  switch to the Latin Vulgate (so does latin)\n"
    "  ?                    the help screen\n"
    "  *books               the book list\n"
    "  *with kjv drv        other editions' verses after each verse; alone: none\n"
    "  *columns on|off      parallel editions side by side at a terminal\n"
    "  *in book /pattern    search one book, numbered ones too (*in 1john /love)\n"
    "  *exact /pattern      search with case, accents and marks counted\n"
    "  *all /pattern        search every edition, each hit labelled\n"
    "  *wrap N              break lines at column N (0: not at all)\n"
    "  *quit                end (so does end of input)\n"
    "  *next                the passage after the last one shown, of its size\n"
    "  *prev                the passage before the last one shown, of its size\n"
    "  *help                this list\n"
    "  Tab                  complete a book name, a command, or a file name after >\n"
    "  Ctrl-C               drop the line typed, or stop a passage or a search\n";

}  // namespace lectoran::testing
