// lectoran-import: builds the reader's book files of one edition from a SWORD
// Bible module.
//
//   lectoran-import [--sword-path DIR] MODULE EDITION
//
// EDITION web or kjv writes the single-file source WEB.GBF or KJV.GBF (every
// book of the list, in list order, for SPLIT); drv or lat writes
// drv.dir/NAME.gbf or vul.dir/NAME.gbf, one file per book the module has.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "import/book_sources.h"
#include "import/gbf_writer.h"
#include "import/sword_books.h"
#include "scripture/book_files.h"
#include "scripture/diagnostics.h"
#include "scripture/program_name.h"
#include "scripture/translation.h"

using lectoran::report_error;
using lectoran::Translation;
namespace imp = lectoran::import;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: lectoran-import [--sword-path DIR] MODULE EDITION\n"
                 "  EDITION: web or kjv (writes WEB.GBF or KJV.GBF for SPLIT),\n"
                 "           drv or lat (writes drv.dir/*.gbf or vul.dir/*.gbf)\n");
}

// Shows "book n of N" on a terminal's stderr, overwriting the previous one.
void show_progress(bool on, const char* name, int n, int count) {
    if (!on) return;
    std::fprintf(stderr, "\r\033[Klectoran-import: %s (%d of %d)", name, n, count);
    std::fflush(stderr);
}

void end_progress(bool on) {
    if (on) std::fputs("\r\033[K", stderr);
}

bool make_folder(const char* folder) {
    if (mkdir(folder, 0777) == 0) return true;
    int error = errno;
    struct stat st;
    if (error == EEXIST && stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) return true;
    report_error("making folder %s: %s", folder, std::strerror(error == EEXIST ? ENOTDIR : error));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    lectoran::program_name = argv[0];
    const char* sword_path = nullptr;
    std::vector<const char*> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sword-path") == 0) {
            if (i + 1 >= argc) {
                usage();
                return 2;
            }
            sword_path = argv[++i];
        } else if (std::strncmp(argv[i], "--sword-path=", 13) == 0) {
            sword_path = argv[i] + 13;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else {
            words.push_back(argv[i]);
        }
    }
    Translation edition;
    if (words.size() != 2) {
        usage();
        return 2;
    }
    const char* module_name = words[0];
    if (!lectoran::translation_of_word(words[1], edition)) {
        report_error("edition %s: not one of web, kjv, drv, lat", words[1]);
        return 2;
    }

    std::string why;
    imp::SwordModule* module = imp::open_module(sword_path, module_name, why);
    if (module == nullptr) {
        report_error("opening module %s: %s", module_name, why.c_str());
        return 1;
    }

    const lectoran::TranslationProfile& profile = lectoran::profile_of(edition);
    int count = 0;
    const imp::BookSource* sources = imp::book_sources(edition, count);
    bool single_file = profile.book_file_key == lectoran::BookFileKey::Number;
    const char* folder = profile.book_folder;
    std::string single_name = lectoran::single_source_name(edition);

    imp::GbfFile single;
    if (single_file) {
        if (!single.open(single_name, why)) {
            report_error("writing %s: %s", single_name.c_str(), why.c_str());
            imp::close_module(module);
            return 1;
        }
    } else if (!make_folder(folder)) {
        imp::close_module(module);
        return 1;
    }

    bool progress = isatty(STDERR_FILENO) != 0;
    imp::BookText book;
    imp::Totals totals;
    std::vector<const char*> missing;
    bool failed = false;
    for (int position = 1; position <= count && !failed; ++position) {
        const char* name = profile.books.names[position];
        show_progress(progress, name, position, count);
        const imp::BookSource& source = sources[position];
        bool present = imp::read_book(*module, source, book) && book.has_text &&
                       (!source.needs_variants || book.has_variants);
        if (!present) missing.push_back(name);
        if (single_file) {
            // A missing book keeps its place in the numbering with a title line.
            if (!present) {
                book.chapters.clear();
                book.title = name;
            }
            if (!imp::write_book(single, position, book, present ? &totals : nullptr, why)) {
                report_error("writing %s: %s", single_name.c_str(), why.c_str());
                failed = true;
            }
        } else if (present) {
            std::string path = lectoran::relative_book_path(edition, position);
            imp::GbfFile file;
            if (!file.open(path, why) || !imp::write_book(file, position, book, &totals, why) ||
                !file.close(why)) {
                report_error("writing %s: %s", path.c_str(), why.c_str());
                failed = true;
            }
        }
    }
    if (single_file && !failed && !single.close(why)) {
        report_error("writing %s: %s", single_name.c_str(), why.c_str());
        failed = true;
    }
    end_progress(progress);
    imp::close_module(module);
    if (failed) return 1;

    if (!missing.empty()) {
        std::string names;
        for (const char* name : missing) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        report_error("module %s lacks %zu book%s of the %s list: %s", module_name, missing.size(),
                     missing.size() == 1 ? "" : "s", profile.command_word, names.c_str());
    }
    std::printf("%s: %d books, %d chapters, %d verses, %d notes written; %zu books missing\n",
                single_file ? single_name.c_str() : folder, totals.books, totals.chapters,
                totals.verses, totals.notes, missing.size());
    return lectoran::finish_stdout(0);
}
