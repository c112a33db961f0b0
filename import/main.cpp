// lectoran-import: builds the reader's book files of one edition from a SWORD
// Bible module, or lists the Bible modules of a SWORD library.
//
//   lectoran-import [--sword-path DIR] MODULE EDITION
//   lectoran-import [--sword-path DIR] --list
//
// EDITION web or kjv writes the single-file source WEB.GBF or KJV.GBF (every
// book of the list, in list order, for SPLIT); drv or lat writes
// drv.dir/NAME.gbf or vul.dir/NAME.gbf, one file per book the module has.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "front/diagnostics.h"
#include "front/program_name.h"
#include "import/book_sources.h"
#include "import/gbf_writer.h"
#include "import/run_limits.h"
#include "import/sword_books.h"
#include "import/sword_library.h"
#include "import/versification_map_writer.h"
#include "scripture/atomic_file.h"
#include "scripture/book_files.h"
#include "scripture/book_identity.h"
#include "scripture/standard_streams.h"
#include "scripture/translation.h"
#include "scripture/visible_controls.h"

using lectoran::report_error;
using lectoran::Translation;
namespace imp = lectoran::import;

namespace {

// The usage: on stdout when asked for, on stderr after a usage error.
void usage(FILE* out) {
    std::fputs(
        "usage: lectoran-import [--sword-path DIR] MODULE EDITION\n"
        "       lectoran-import [--sword-path DIR] --list\n"
        "       lectoran-import --version\n"
        "  EDITION: web or kjv (writes WEB.GBF or KJV.GBF for SPLIT),\n"
        "           drv or lat (writes drv.dir/*.gbf or vul.dir/*.gbf)\n"
        "  --list:  the Bible modules of the SWORD library read\n"
        "  The SWORD library read: DIR, else $SWORD_PATH, else libsword's own\n"
        "  (the system's library and ~/.sword).\n",
        out);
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

// What the command line asks for.
struct Arguments {
    const char* sword_path = nullptr;  // null: SWORD_PATH or libsword's own places
    bool list = false;                 // list the library's Bible modules
    const char* module_name = nullptr;
    Translation edition = Translation::Web;
};

// The edition's command words, "web, kjv, drv, lat".
std::string edition_words() {
    std::string words;
    for (Translation t : lectoran::all_editions) {
        if (!words.empty()) words += ", ";
        words += lectoran::profile_of(t).command_word;
    }
    return words;
}

// Reads the command line into `args`. Returns the exit status when the
// program ends here (help, or a usage error already reported), else none.
std::optional<int> read_arguments(int argc, char** argv, Arguments& args) {
    std::vector<const char*> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sword-path") == 0) {
            if (i + 1 >= argc) {
                report_error("option --sword-path: needs a folder");
                usage(stderr);
                return 2;
            }
            args.sword_path = argv[++i];
        } else if (std::strncmp(argv[i], "--sword-path=", 13) == 0) {
            args.sword_path = argv[i] + 13;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            args.list = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (Lectoran) %s.%s\n", lectoran::program_short_name(),
                        lectoran::version_major, lectoran::version_minor);
            return lectoran::finish_stdout(0);
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return lectoran::finish_stdout(0);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            report_error("option %s: unknown", argv[i]);
            usage(stderr);
            return 2;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.size() != (args.list ? 0U : 2U)) {
        usage(stderr);
        return 2;
    }
    if (args.list) return std::nullopt;
    args.module_name = words[0];
    if (!lectoran::translation_of_word(words[1], args.edition)) {
        report_error("edition %s: not one of %s", words[1], edition_words().c_str());
        return 2;
    }
    return std::nullopt;
}

// Where the books go: one single-file source (web, kjv) or a folder of book
// files (drv, lat).
struct OutputPlan {
    Translation edition = Translation::Web;
    bool single_file = false;
    std::string single_name;  // "WEB.GBF" or "KJV.GBF" for a single file
    const char* folder = nullptr;
    // The name the summary line starts with.
    const char* summary_name() const { return single_file ? single_name.c_str() : folder; }
};

OutputPlan plan_output(Translation edition) {
    const lectoran::TranslationProfile& profile = lectoran::profile_of(edition);
    OutputPlan plan;
    plan.edition = edition;
    plan.single_file = profile.book_file_key == lectoran::BookFileKey::Number;
    plan.single_name = lectoran::single_source_name(edition);
    plan.folder = profile.book_folder;
    return plan;
}

// Opens the single file under its temporary name (the folder is made with
// the first book written into it); false when that fails (reported).
bool prepare_output(const OutputPlan& plan, imp::GbfFile& single) {
    if (!plan.single_file) return true;
    std::string why;
    if (single.open(plan.single_name, why)) return true;
    report_error("writing %s: %s", plan.single_name.c_str(), why.c_str());
    return false;
}

// What the import did.
struct ImportResult {
    imp::Totals totals;
    std::vector<const char*> missing;              // names of the books the module lacks
    std::vector<imp::VersificationBook> unplaced;  // the module's books the list has no place for
    std::vector<const imp::ChapterSpan*> spans;    // element p: the span book p was read from
    int unreadable = 0;                            // books whose entries are not text (reported)
    bool failed = false;                           // a file could not be written (reported)
};

// Writes book `position` into the single file (a missing book as its title
// line alone, to keep its place in the numbering) or into its own book file
// (a missing book gets none). False when the writing failed (reported).
bool write_one_book(const OutputPlan& plan, imp::GbfFile& single, int position, bool present,
                    imp::BookText& book, imp::Totals& totals) {
    std::string why;
    if (plan.single_file) {
        if (!present) {
            book.chapters.clear();
            book.title = lectoran::profile_of(plan.edition).books.names[position];
        }
        if (imp::write_book(single, position, book, present ? &totals : nullptr, why)) return true;
        report_error("writing %s: %s", plan.single_name.c_str(), why.c_str());
        return false;
    }
    if (!present) return true;
    if (totals.books == 0 && !make_folder(plan.folder)) return false;
    std::string path = lectoran::relative_book_path(plan.edition, position);
    imp::GbfFile file;
    if (file.open(path, why) && imp::write_book(file, position, book, &totals, why) &&
        file.close(why))
        return true;
    report_error("writing %s: %s", path.c_str(), why.c_str());
    return false;
}

// Reads every book of the edition's list from the module, then, when every
// one could be read, writes them out, stopping at the first write failure. A
// book whose entries are not text, or cannot be read, is reported, and then
// nothing is written: a damaged module replaces no book. The single file is
// left open.
ImportResult import_books(imp::SwordModule& module, const char* module_name, const OutputPlan& plan,
                          imp::GbfFile& single) {
    const lectoran::BookList& books = lectoran::profile_of(plan.edition).books;
    int count = 0;
    const imp::BookSource* sources = imp::book_sources(plan.edition, count);
    bool progress = isatty(STDERR_FILENO) != 0;
    std::vector<imp::BookText> read(static_cast<size_t>(count) + 1);
    std::vector<bool> present(static_cast<size_t>(count) + 1, false);
    ImportResult result;
    result.spans.resize(static_cast<size_t>(count) + 1);
    for (int position = 1; position <= count; ++position) {
        const char* name = books.names[position];
        show_progress(progress, name, position, count);
        const imp::BookSource& source = sources[position];
        imp::BookText& book = read[static_cast<size_t>(position)];
        bool here = imp::read_book(module, source, book) && book.has_text &&
                    (!source.needs_variants || book.has_variants);
        if (!book.fault.empty()) {
            // Not text: the book is not written, and the import fails.
            report_error("reading %s from module %s: %s", name, module_name, book.fault.c_str());
            ++result.unreadable;
            continue;
        }
        present[static_cast<size_t>(position)] = here;
        if (!here) result.missing.push_back(name);
        result.spans[static_cast<size_t>(position)] = here ? book.span : nullptr;
    }
    end_progress(progress);
    if (result.unreadable > 0) return result;
    for (int position = 1; position <= count && !result.failed; ++position) {
        if (!write_one_book(plan, single, position, present[static_cast<size_t>(position)],
                            read[static_cast<size_t>(position)], result.totals))
            result.failed = true;
        read[static_cast<size_t>(position)] = imp::BookText{};
    }
    return result;
}

// Says that no verse of text could be read from the module, and where from.
void report_no_text(const imp::SwordModule& module, const char* module_name) {
    std::string folder = imp::data_folder(module);
    struct stat st;
    if (!folder.empty() && stat(folder.c_str(), &st) != 0) {
        report_error("reading module %s: no verse of text could be read: data folder %s: %s",
                     module_name, folder.c_str(), std::strerror(lectoran::error_or_eio(errno)));
    } else {
        report_error("reading module %s: no verse of text could be read from data folder %s",
                     module_name, folder.c_str());
    }
}

// False, with the reason reported, when books could not be read: the
// module is damaged or misread, and nothing of it is written.
bool all_books_read(const OutputPlan& plan, const ImportResult& result) {
    if (result.unreadable == 0) return true;
    report_error("writing %s: not written, since %d book%s could not be read", plan.summary_name(),
                 result.unreadable, result.unreadable == 1 ? "" : "s");
    return false;
}

// Puts the single file in place; false when that fails (reported).
bool finish_output(const OutputPlan& plan, imp::GbfFile& single) {
    if (!plan.single_file) return true;
    std::string why;
    if (single.close(why)) return true;
    report_error("writing %s: %s", plan.single_name.c_str(), why.c_str());
    return false;
}

// The module's books with text that no book of the edition's list is read
// from (the Apocrypha of a module imported as the World English Bible).
std::vector<imp::VersificationBook> books_not_in_list(imp::SwordModule& module,
                                                      Translation edition) {
    int count = 0;
    const imp::BookSource* sources = imp::book_sources(edition, count);
    std::vector<std::string> placed;
    for (int position = 1; position <= count; ++position) {
        for (const imp::ChapterSpan* span :
             {&sources[position].primary, &sources[position].fallback})
            if (span->osis != nullptr) placed.push_back(span->osis);
    }
    return imp::books_with_text_besides(module, placed);
}

// Names the books the module lacks on stderr, and those it has that the list
// has no place for (no failure: the list is the edition's), and prints the
// summary line.
void print_summary(const char* module_name, const OutputPlan& plan, const ImportResult& result) {
    if (!result.unplaced.empty()) {
        std::string names;
        for (const imp::VersificationBook& book : result.unplaced) {
            if (!names.empty()) names += ", ";
            // The usual English name, else the versification's own.
            const lectoran::BookIdentity* id = lectoran::identity_of_osis(book.osis.c_str());
            names += id != nullptr ? id->names[0] : book.name.c_str();
        }
        const size_t n = result.unplaced.size();
        lectoran::report_error("%zu book%s of the module %s not in the %s list: %s", n,
                               n == 1 ? "" : "s", n == 1 ? "is" : "are",
                               lectoran::edition_adjective(plan.edition), names.c_str());
    }
    const std::vector<const char*>& missing = result.missing;
    if (!missing.empty()) {
        std::string names;
        for (const char* name : missing) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        report_error("module %s lacks %zu book%s of the %s list: %s", module_name, missing.size(),
                     missing.size() == 1 ? "" : "s",
                     lectoran::profile_of(plan.edition).command_word, names.c_str());
    }
    const imp::Totals& t = result.totals;
    std::printf("%s: %d books, %d chapters, %d verses, %d notes written; %zu books missing\n",
                plan.summary_name(), t.books, t.chapters, t.verses, t.notes, missing.size());
}

// Prints one line for every Bible module of the library: its name, its
// versification, how many books have text, and its description.
int print_module_list(imp::SwordLibrary& library) {
    std::vector<imp::ModuleSummary> modules = imp::list_bible_modules(library);
    if (modules.empty())
        report_error("the SWORD library %s has no Bible modules",
                     imp::library_places(library).c_str());
    if (lectoran::shows_controls(stdout)) {
        // The texts come from the modules' .conf files: on a terminal their
        // controls are shown, as the reader shows those of a book file.
        auto show = [](std::string& text) {
            std::string shown;
            lectoran::append_text(shown, text, true);
            text = std::move(shown);
        };
        for (imp::ModuleSummary& m : modules) {
            show(m.name);
            show(m.versification);
            show(m.description);
            show(m.unreadable);
        }
    }
    int name_width = 0;
    int versification_width = 0;
    for (const imp::ModuleSummary& m : modules) {
        name_width = std::max(name_width, static_cast<int>(m.name.size()));
        versification_width =
            std::max(versification_width, static_cast<int>(m.versification.size()));
    }
    for (const imp::ModuleSummary& m : modules) {
        if (m.unreadable.empty()) {
            std::printf("%-*s  %-*s  %3d books  %s\n", name_width, m.name.c_str(),
                        versification_width, m.versification.c_str(), m.books_with_text,
                        m.description.c_str());
        } else {
            std::printf("%-*s  %-*s    ? books  %s (cannot be read: %s)\n", name_width,
                        m.name.c_str(), versification_width, m.versification.c_str(),
                        m.description.c_str(), m.unreadable.c_str());
        }
    }
    return lectoran::finish_stdout(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Before libsword or the output opens a file: none may take the number of
    // a closed stderr and get libsword's messages inside the verses.
    if (!lectoran::open_closed_standard_streams()) return 1;
    // Stopped, the import leaves no temporary file; past the file size limit
    // it says "File too large" as it says a full disk.
    lectoran::remove_unfinished_on_signals();
    Arguments args;
    if (const std::optional<int> status = read_arguments(argc, argv, args)) return *status;

    std::string why;
    imp::LibraryHandle library = imp::open_library(imp::chosen_library(args.sword_path), why);
    if (library == nullptr) {
        report_error("opening the SWORD library: %s", why.c_str());
        return 1;
    }
    std::string reading = std::string("reading module ") + (args.list ? "" : args.module_name);
    imp::RunLimitsFor run =
        args.list ? imp::RunLimitsFor{"listing the Bible modules", "the listing", "a module"}
                  : imp::RunLimitsFor{reading.c_str(), "the import", "the module"};
    if (!imp::apply_run_limits(run)) return 2;
    if (args.list) return print_module_list(*library);

    imp::ModuleHandle module = imp::open_module(*library, args.module_name, why);
    if (module == nullptr) {
        report_error("opening module %s: %s", args.module_name, why.c_str());
        return 1;
    }
    // A module whose index is damaged would lose books without a word.
    std::string fault = imp::index_fault(*module);
    if (!fault.empty()) {
        report_error("reading module %s: %s", args.module_name, fault.c_str());
        return 1;
    }
    OutputPlan plan = plan_output(args.edition);
    imp::GbfFile single;
    if (!prepare_output(plan, single)) return 1;
    ImportResult result = import_books(*module, args.module_name, plan, single);
    // A module that gave no text replaces nothing: its data is missing or unreadable.
    if (!result.failed && result.totals.books == 0 && result.unreadable == 0) {
        report_no_text(*module, args.module_name);
        result.failed = true;
    }
    if (!result.failed && !all_books_read(plan, result)) result.failed = true;
    if (!result.failed) result.unplaced = books_not_in_list(*module, plan.edition);
    // The map goes with the books written, and there are none when all were unreadable.
    if (!result.failed && result.totals.books > 0 &&
        !imp::write_edition_map(*module, plan.edition, result.spans))
        result.failed = true;
    module.reset();
    if (result.failed || !finish_output(plan, single)) return 1;
    print_summary(args.module_name, plan, result);
    return lectoran::finish_stdout(result.unreadable > 0 ? 1 : 0);
}
