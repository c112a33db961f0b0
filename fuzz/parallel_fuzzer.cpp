// Fuzz target: a passage of the Psalms with two parallel editions, each
// read from arbitrary book files and arbitrary maps: the King James with
// the Douay-Rheims and the World English (the World English book is the
// King James one, paired verse for verse), or the Douay-Rheims with the
// King James and the Vulgate (both maps read, the way to the Vulgate going
// through the King James verse unless the two maps name one versification).
//
// Input: a byte of settings (wrap column, whether search indexes are made,
// which of the two), the chapter, verse and end verse as signed bytes, then
// the files, parted by lines of "%%" (missing ones are empty): the King
// James book, the Douay-Rheims book and its map; or the Douay-Rheims book,
// its map, the Vulgate book, its map and the King James book. The passage
// must print the same through the session's reading (print_passage), the
// last request's reading on (print_last_passage) and, with the indexes, the
// reading of the chapters they tell; and the passage printed without
// parallels must stand in it, its bytes in their order (the parallel lines
// only added between them).
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "scripture/book_files.h"
#include "scripture/parallel_editions.h"
#include "scripture/passage_printer.h"
#include "scripture/reading_state.h"
#include "scripture/search_index.h"
#include "scripture/translation.h"

using namespace lectoran;
using namespace lectoran::fuzzing;

namespace {

constexpr int psalms = 19;  // in the King James and World English lists

// The first `count` of the input's parts after the request, parted by lines
// of "%%"; the last takes the rest.
std::vector<std::string_view> parts_of(std::string_view rest, size_t count) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const size_t at = rest.find("%%\n");
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 3);
    }
    parts.push_back(rest);
    while (parts.size() < count)
        parts.push_back({});
    return parts;
}

// Writes book `book` of edition `t` (0: none) with `text`.
void write_book(Translation t, int book, std::string_view text) {
    if (book == 0) fail("no psalms in an edition");
    write_whole_file(book_path(t, book, texts_folder(t)), text);
}

// What printing `r` in a fresh reading state of edition `shown` gives, with
// the parallels named and the wrap column given; `last` prints it as the
// process's last request.
std::string printed(Translation shown, const PassageRequest& r,
                    const std::vector<Translation>& parallels, int column, bool last) {
    auto state = std::make_unique<ReadingState>();
    state->edition = shown;
    state->wrap_column = column;
    set_parallel_editions(*state, parallels);
    begin_parallel_request(*state);
    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) fail("open_memstream");
    if (last) {
        print_last_passage(*state, out, r);
    } else {
        print_passage(*state, out, r);
    }
    std::fclose(out);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

// Whether the bytes of `part` stand in `whole` in their order.
bool is_subsequence(std::string_view part, std::string_view whole) {
    size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
}

// Makes the search index of `t` and dates it an hour ahead, so that it
// vouches for the book files just written (their last change lies more than
// a step of the clock before it).
void make_index(Translation t) {
    std::string bytes, why;
    const std::string path = search_index_path(t);
    if (!make_search_index(t, bytes, why, 1)) {
        std::remove(path.c_str());
        return;
    }
    write_whole_file(path, bytes);
    struct timespec later[2];
    ::clock_gettime(CLOCK_REALTIME, &later[0]);
    later[0].tv_sec += 3600;
    later[1] = later[0];
    if (::utimensat(AT_FDCWD, path.c_str(), later, 0) != 0) fail("utimensat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = edition_texts();
    if (size < 4 || size > 16384) return 0;
    const uint8_t settings = data[0];
    const int columns[] = {9999, 0, 1, 20};
    const int column = columns[settings & 3];
    const bool indexed = settings & 4;
    const bool from_drv = settings & 8;
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);

    for (Translation t : {Translation::Kjv, Translation::Drv, Translation::Web, Translation::Lat})
        std::remove(search_index_path(t).c_str());
    const int drv_psalms = book_in_edition(Translation::Kjv, psalms, Translation::Drv);
    const int lat_psalms = book_in_edition(Translation::Kjv, psalms, Translation::Lat);
    Translation shown = Translation::Kjv;
    std::vector<Translation> parallels;
    PassageRequest r;
    if (!from_drv) {
        const std::vector<std::string_view> parts = parts_of(rest, 3);
        write_book(Translation::Kjv, psalms, parts[0]);
        write_book(Translation::Web, psalms, parts[0]);
        write_book(Translation::Drv, drv_psalms, parts[1]);
        write_whole_file(folder + "/drv.dir/versification.map", parts[2]);
        parallels = {Translation::Drv, Translation::Web};
        r.book = psalms;
    } else {
        const std::vector<std::string_view> parts = parts_of(rest, 5);
        write_book(Translation::Drv, drv_psalms, parts[0]);
        write_whole_file(folder + "/drv.dir/versification.map", parts[1]);
        write_book(Translation::Lat, lat_psalms, parts[2]);
        write_whole_file(folder + "/vul.dir/versification.map", parts[3]);
        write_book(Translation::Kjv, psalms, parts[4]);
        shown = Translation::Drv;
        parallels = {Translation::Kjv, Translation::Lat};
        r.book = drv_psalms;
    }
    r.chapter = static_cast<int8_t>(data[1]);
    r.verse = static_cast<int8_t>(data[2]);
    r.end_verse = static_cast<int8_t>(data[3]);

    const std::string alone = printed(shown, r, {}, column, false);
    const std::string session = printed(shown, r, parallels, column, false);
    if (!is_subsequence(alone, session))
        check_equal(session, alone, "the passage without its parallel lines");
    check_equal(printed(shown, r, parallels, column, true), session, "the last request's passage");
    if (indexed) {
        make_index(shown);
        for (Translation t : parallels)
            make_index(t);
        check_equal(printed(shown, r, parallels, column, true), session,
                    "the last request's passage, read where the indexes tell");
    }
    return 0;
}
