// Fuzzes the reading of a damaged search index: the input says how to
// damage a sound index of a small edition (bytes changed at places it names,
// the index cut short or made longer, and whether its length and checksums
// are then set to agree, so that the checks past them are reached), or is
// taken as the whole index. Nothing may crash or read out of bounds, and an
// index that is refused must leave the search printing what a scan prints,
// and the last request of a process (which reads only its chapter where the
// index tells where that lies) what a full reading prints. The summary of
// the edition's map that the index holds is read too: the sound index's
// lists the chapters the map's lines name.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "scripture/book_files.h"
#include "scripture/index_file.h"
#include "scripture/indexed_chapter.h"
#include "scripture/passage_printer.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/search.h"
#include "scripture/search_index.h"
#include "scripture/translation.h"
#include "scripture/versification_map.h"

using namespace lectoran;
using lectoran::fuzzing::check_equal;
using lectoran::fuzzing::fail;

namespace {

// The map in the edition's folder.
const std::string& map_text() {
    static const std::string text =
        "versification NRSVA\n> Gen 1:1 Gen 1:1\n> Gen 2:1-3 Gen 2:1\n< Ps 10:1 Ps 9:22\n"
        "> Ps 3:2-4 Ps 3:1\n";
    return text;
}

// Whether two chapters' runs are the same.
bool same_runs(const std::vector<MapRun>& a, const std::vector<MapRun>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].from == b[i].from) || a[i].last != b[i].last || !(a[i].to == b[i].to) ||
            a[i].to_last != b[i].to_last || a[i].nothing != b[i].nothing)
            return false;
    }
    return true;
}

// A small World English edition: a few books with words, notes and lines
// longer than a piece, the rest only their book-start tag; and its index.
const std::string& sound_index() {
    static const std::string bytes = [] {
        const std::string folder = lectoran::fuzzing::temp_folder() + "/texts";
        lectoran::fuzzing::make_folders(folder + "/web.dir");
        setenv("LECTORAN_TEXTS", folder.c_str(), 1);
        lectoran::fuzzing::discard_error_messages();
        const std::string long_line(2500, 'o');
        for (int book = 1; book <= 66; ++book) {
            std::string text = "<SB>\n";
            if (book % 9 == 1) {
                text += "<SC>\n<SV>God so loved the world<RF>Cæsar’s<Rf>\n<SV>love " + long_line +
                        " love\n<SC>\n<SV>Noë and the son\n";
            }
            lectoran::fuzzing::write_whole_file(
                book_path(Translation::Web, book, texts_folder(Translation::Web)), text);
        }
        lectoran::fuzzing::write_whole_file(folder + "/web.dir/" + versification_map_file,
                                            map_text());
        std::string made, why;
        if (!make_search_index(Translation::Web, made, why)) fail("the sound index cannot be made");
        return made;
    }();
    return bytes;
}

// The search's output and count, with or without the index.
std::string search(const SearchPattern& pattern, bool use_index) {
    ReadingState state;
    FILE* out = std::tmpfile();
    if (out == nullptr) fail("no temporary file");
    const SearchResult result =
        search_books(state, pattern, 1, 66, {out, false, nullptr}, use_index);
    std::fflush(out);
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    if (!text.empty() && std::fread(text.data(), 1, text.size(), out) != text.size())
        fail("short read");
    std::fclose(out);
    return text + "\t" + std::to_string(result.found) + " " + std::to_string(state.cursor.chapter) +
           ":" + std::to_string(state.cursor.verse) + " " +
           std::to_string(state.cursor.book_starts);
}

// What a request prints, as the last of a process or read in full.
std::string passage(const PassageRequest& request, bool last) {
    ReadingState state;
    state.books.remember = false;
    FILE* out = std::tmpfile();
    if (out == nullptr) fail("no temporary file");
    (last ? print_last_passage : print_passage)(state, out, request, nullptr);
    std::fflush(out);
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    if (!text.empty() && std::fread(text.data(), 1, text.size(), out) != text.size())
        fail("short read");
    std::fclose(out);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& sound = sound_index();
    if (size == 0) return 0;
    std::string bytes;
    const uint8_t mode = data[0];
    if (mode % 8 == 0) {
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);  // the whole index
    } else {
        bytes = sound;
        // Then pairs: a place (two bytes, scaled over the index) and what
        // is put there (a byte xored in).
        for (size_t i = 1; i + 2 < size; i += 3) {
            const size_t place =
                (static_cast<size_t>(data[i]) << 8 | data[i + 1]) * bytes.size() / 65536;
            if (place < bytes.size()) bytes[place] = static_cast<char>(bytes[place] ^ data[i + 2]);
        }
        if (mode & 8) bytes.resize(bytes.size() * (mode >> 4) / 16);  // cut short
        if (mode & 16 && !(mode & 8)) bytes.append(data[1 % size], 'x');
    }
    if (mode & 1) seal_search_index(bytes);
    lectoran::fuzzing::write_whole_file(search_index_path(Translation::Web), bytes);

    SearchPattern pattern;
    std::string error;
    const char* patterns[] = {"love", "the son", "o+", "caesar"};
    if (!compile_search_pattern(pattern, patterns[data[size - 1] % 4], error))
        fail("a pattern does not compile");
    SearchIndex index;
    std::string why;
    std::vector<uint8_t> candidates;
    const bool refused = open_search_index(Translation::Web, index, why) != IndexState::ready ||
                         !mark_candidates(index, pattern.required, candidates);
    const std::string with_index = search(pattern, true);
    // A refused index, or the sound one, prints what the scan prints; an
    // index that passed every check but holds other counters than the books'
    // may print them, but must not crash.
    if (refused || bytes == sound)
        check_equal(with_index, search(pattern, false), "index against scan");

    // The map's summary: read from any index without harm, and from the
    // sound one as the chapters the map's lines name.
    {
        IndexFile file;
        IndexedMap summary;
        PackedMapRuns packed;
        const bool summed = open_index_file(search_index_path(Translation::Web), file) &&
                            read_map_summary(file, Translation::Web, summary, packed) &&
                            (packed.size == 0 || read_map_runs(file, packed));
        // Runs that passed the checks are looked up, chapter by chapter.
        VersificationMap from_index;
        from_index.runs_packed = summed && !packed.bytes.empty();
        from_index.packed = packed;
        if (from_index.runs_packed) {
            for (const uint16_t c : packed.chapters)
                find_book_runs(from_index, identity_of_number(c >> 8), c & 255);
        }
        if (bytes == sound) {
            VersificationMap map;
            std::string why;
            std::vector<uint16_t> listed;
            if (!summed || !from_index.runs_packed ||
                !index_versification_map(map_text(), map, why) ||
                !chapters_with_lines(map, max_summarised_chapter, listed) ||
                listed != packed.chapters ||
                std::string(summary.versification, summary.versification_size) != "NRSVA")
                fail("the sound index's summary of its map is not the map's");
            for (const uint16_t c : listed) {
                const BookIdentity* book = identity_of_number(c >> 8);
                const BookRuns* read = find_book_runs(map, book, c & 255);
                const BookRuns* kept = find_book_runs(from_index, book, c & 255);
                if (!same_runs(read->to_kjv, kept->to_kjv) ||
                    !same_runs(read->from_kjv, kept->from_kjv))
                    fail("the sound index's runs of a chapter are not the map's");
            }
        }
    }

    // A chapter the index cannot vouch for is read in full.
    for (const int book : {1, 10}) {
        PieceReader reader;
        const std::string path = book_path(Translation::Web, book, texts_folder(Translation::Web));
        if (!open_pieces(reader, path.c_str())) fail("a book cannot be opened");
        for (int chapter = 1; chapter <= 3; ++chapter) {
            BookIndex outline;
            const bool vouched =
                chapter_from_index(Translation::Web, book, reader.stamp, {}, chapter, outline);
            const PassageRequest request{book, chapter, data[size - 1] % 3, 0};
            const std::string last = passage(request, true);
            if (!vouched || bytes == sound)
                check_equal(last, passage(request, false),
                            "indexed chapter against a full reading");
        }
    }
    return 0;
}
