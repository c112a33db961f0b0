#include "scripture/parallel_editions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "scripture/ascii.h"
#include "scripture/book_files.h"
#include "scripture/book_identity.h"
#include "scripture/diagnostics.h"
#include "scripture/line_formatter.h"
#include "scripture/piece_reader.h"
#include "scripture/reading_state.h"
#include "scripture/scan_int.h"
#include "scripture/verse_prefix.h"
#include "scripture/versification_map.h"

namespace lectoran {
namespace {

// The name of an edition's text in messages: "no Douay-Rheims text: ...".
const char* text_name(Translation t) {
    switch (t) {
        case Translation::Web:
            return "World English";
        case Translation::Kjv:
            return "King James";
        case Translation::Drv:
            return "Douay-Rheims";
        case Translation::Lat:
            break;
    }
    return "Latin Vulgate";
}

std::vector<Translation> editions;

// A file's bytes as read, in storage that is not filled beforehand.
struct FileText {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// One verse piece of a parallel book: where it lies in the book's text (as
// read, formatted only when printed) and the chapter and verse it counts as.
struct Piece {
    int chapter;
    int verse;
    size_t offset;
    size_t length;
};

// A book of a parallel edition, read and counted once per request.
struct ParallelBook {
    Translation edition;
    int book;
    std::string path;
    bool readable = false;
    std::string_view text;      // the book file, as read into `copy`
    std::vector<Piece> pieces;  // sorted by chapter and verse, file order within a verse
    FileText copy;
};

// Opens the regular file at `path`; -1 with errno set when it cannot be
// opened (EISDIR, ENODEV for what is not a regular file).
int open_regular(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Room for at least `need` bytes in `t`, keeping what it holds.
void reserve_text(FileText& t, size_t need) {
    if (need <= t.capacity) return;
    std::unique_ptr<char[]> grown(new char[need]);
    if (t.size > 0) std::memcpy(grown.get(), t.data.get(), t.size);
    t.data = std::move(grown);
    t.capacity = need;
}

// Reads the whole of the regular file at `path` into `text`; false with
// errno set when it cannot be opened or read.
bool read_whole_file(const std::string& path, FileText& text) {
    struct stat st;
    int fd = open_regular(path, st);
    if (fd < 0) return false;
    text.size = 0;
    // One byte past the size it had, to see the end (or that it grew).
    reserve_text(text, static_cast<size_t>(st.st_size) + 1);
    for (;;) {
        if (text.size == text.capacity) reserve_text(text, text.capacity * 2);
        ssize_t n = ::read(fd, text.data.get() + text.size, text.capacity - text.size);
        if (n > 0) {
            text.size += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Cuts the next piece off `rest` as the piece reader cuts a file: a line
// with its newline, or the first max_piece characters of a longer one.
bool next_piece_of(std::string_view& rest, std::string_view& piece) {
    if (rest.empty()) return false;
    size_t limit = rest.size() < max_piece ? rest.size() : max_piece;
    const void* newline = std::memchr(rest.data(), '\n', limit);
    size_t length =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - rest.data()) + 1 : limit;
    piece = rest.substr(0, length);
    rest.remove_prefix(length);
    return true;
}

std::vector<std::unique_ptr<ParallelBook>> books;
bool reported[4] = {};

// An edition's map, read once per session and texts folder; `present`
// false when there is none (verses then correspond by number).
struct LoadedMap {
    std::string folder;
    bool present = false;
    VersificationMap map;
};
LoadedMap maps[4];
bool maps_tried[4] = {};

// Reads the map file at `path` into `m`; false when there is no such file.
// A file that cannot be read or parsed is reported and counts as no map.
bool read_map(const std::string& path, LoadedMap& m) {
    static FileText text;  // its pages serve every map
    if (!read_whole_file(path, text)) {
        if (errno == ENOENT) return false;
        report_error("cannot read %s: %s", path.c_str(), std::strerror(errno));
        return true;
    }
    std::string why;
    if (!parse_versification_map(text.view(), m.map, why)) {
        report_error("cannot read %s: %s", path.c_str(), why.c_str());
    } else {
        m.present = true;
    }
    return true;
}

// The map in the edition's book folder, else where the importer wrote it
// (beside the single-file source of the King James and World English).
const VersificationMap* find_map(Translation t) {
    int i = static_cast<int>(t);
    LoadedMap& m = maps[i];
    std::string folder = texts_folder();
    if (!maps_tried[i] || m.folder != folder) {
        maps_tried[i] = true;
        m.folder = folder;
        m.present = false;
        std::string in_folder =
            folder + "/" + profile_of(t).book_folder + "/" + versification_map_file;
        std::string written = folder + "/" + relative_versification_map_path(t);
        if (!read_map(in_folder, m) && written != in_folder) read_map(written, m);
    }
    return m.present ? &m.map : nullptr;
}

// The maps as found for this request.
const VersificationMap* request_maps[4] = {};
bool request_maps_found[4] = {};

const VersificationMap* map_of(Translation t) {
    int i = static_cast<int>(t);
    if (!request_maps_found[i]) {
        request_maps[i] = find_map(t);
        request_maps_found[i] = true;
    }
    return request_maps[i];
}

bool piece_less(const Piece& a, const Piece& b) {
    return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
}

// Reads the book file whole. It is copied, not mapped: a mapped file that
// another program cuts short while it is read would end the reader with
// SIGBUS. False with errno set when it cannot be opened or read.
bool load_book_text(ParallelBook& b) {
    if (!read_whole_file(b.path, b.copy)) return false;
    b.text = b.copy.view();
    return true;
}

void read_book(ParallelBook& b) {
    if (!load_book_text(b)) {
        if (!reported[static_cast<int>(b.edition)])
            report_error("no %s text: cannot %s %s: %s", text_name(b.edition),
                         errno == EIO ? "read" : "open", b.path.c_str(), std::strerror(errno));
        reported[static_cast<int>(b.edition)] = true;
        return;
    }
    b.pieces.reserve(b.text.size() / 16);  // pages not written are never touched
    VerseCursor cursor;
    std::string_view rest = b.text;
    std::string_view piece;
    while (next_piece_of(rest, piece)) {
        count_line(piece, cursor);
        if (cursor.verse < 1) continue;
        b.pieces.push_back(Piece{cursor.chapter, cursor.verse,
                                 static_cast<size_t>(piece.data() - b.text.data()), piece.size()});
    }
    // The counters rise through a book file unless it starts a book again.
    if (!std::is_sorted(b.pieces.begin(), b.pieces.end(), piece_less))
        std::stable_sort(b.pieces.begin(), b.pieces.end(), piece_less);
    b.readable = true;
}

// Book `book` of edition `t`, read on first use in this request.
const ParallelBook& parallel_book(Translation t, int book) {
    for (const auto& b : books) {
        if (b->edition == t && b->book == book) return *b;
    }
    auto b = std::make_unique<ParallelBook>();
    b->edition = t;
    b->book = book;
    b->path = book_path(t, book, texts_folder());
    read_book(*b);
    books.push_back(std::move(b));
    return *books.back();
}

// The identity a verse is mapped by: the Hebrew psalter shares the
// versification of the psalms.
const BookIdentity* mapping_identity(const BookIdentity* id) {
    static const BookIdentity* hebrew = identity_named("PsHeb");
    static const BookIdentity* psalms = identity_named("Ps");
    return id == hebrew ? psalms : id;
}

// The verses of `to` that verse `v` of `from` corresponds to.
void corresponding_verses(Translation from, Translation to, const VerseRef& v,
                          std::vector<VerseRef>& out) {
    out.clear();
    const VersificationMap* from_map = map_of(from);
    const VersificationMap* to_map = map_of(to);
    if (from_map != nullptr && to_map != nullptr && !from_map->versification.empty() &&
        from_map->versification == to_map->versification) {
        out.push_back(v);
        return;
    }
    static std::vector<VerseRef> kjv;
    kjv.clear();
    if (from_map != nullptr) {
        map_to_kjv(*from_map, v, kjv);
    } else {
        kjv.push_back(v);
    }
    for (const VerseRef& k : kjv) {
        size_t before = out.size();
        if (to_map != nullptr) {
            map_from_kjv(*to_map, k, out);
        } else {
            out.push_back(k);
        }
        // Several King James verses may lead to the same verse: keep one.
        for (size_t i = before; i < out.size();) {
            if (std::find(out.begin(), out.begin() + static_cast<long>(before), out[i]) !=
                out.begin() + static_cast<long>(before)) {
                out.erase(out.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
}

}  // namespace

const std::vector<Translation>& parallel_editions() {
    return editions;
}

void set_parallel_editions(const std::vector<Translation>& list) {
    editions = list;
}

bool parallels_on() {
    return !editions.empty();
}

bool parse_edition_words(const char* text, std::vector<Translation>& out, std::string& why) {
    std::vector<Translation> found;
    const char* p = text;
    for (;;) {
        while (*p == ',' || is_scan_space(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != ',' && !is_scan_space(static_cast<unsigned char>(*p)))
            ++p;
        std::string word(start, static_cast<size_t>(p - start));
        std::string lower;
        for (char c : word) lower += static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
        Translation t;
        if (!translation_of_word(lower.c_str(), t)) {
            why = word + ": not an edition (web, kjv, drv, lat)";
            return false;
        }
        if (std::find(found.begin(), found.end(), t) != found.end()) {
            why = word + ": named twice";
            return false;
        }
        found.push_back(t);
    }
    out = found;
    return true;
}

std::string parallel_editions_answer() {
    std::string answer = "Parallel editions:";
    if (editions.empty()) answer += " none";
    for (Translation t : editions) {
        answer += ' ';
        answer += profile_of(t).short_name;
    }
    return answer;
}

void begin_parallel_request() {
    books.clear();
    for (bool& r : reported) r = false;
    for (bool& f : request_maps_found) f = false;
}

void print_parallels(ReadingState& state, OutputBlock& block, int book, int chapter, int verse) {
    Translation current = current_translation();
    const BookIdentity* id = book_identity(current, book);
    if (id == nullptr) return;
    VerseRef here{mapping_identity(id), chapter, verse};
    static std::vector<VerseRef> targets;
    const int column = settle_wrap_column(state);
    for (Translation t : editions) {
        if (t == current) continue;
        corresponding_verses(current, t, here, targets);
        const std::string_view short_name = profile_of(t).short_name;
        for (const VerseRef& target : targets) {
            if (target.verse < 1) continue;
            int position = book_with_identity(t, target.book);
            if (position == 0) continue;
            const ParallelBook& b = parallel_book(t, position);
            Piece key{target.chapter, target.verse, 0, 0};
            auto range = std::equal_range(b.pieces.begin(), b.pieces.end(), key, piece_less);
            const std::string_view name = profile_of(t).books.names[position];
            bool line_open = false;
            for (auto it = range.first; it != range.second; ++it) {
                // "%s %s %d:%-6d%s", built in place.
                const size_t need = short_name.size() + name.size() + 2 + max_verse_prefix +
                                    format_room(it->length);
                char* const start = block_room(block, need);
                char* p = start;
                std::memcpy(p, short_name.data(), short_name.size());
                p += short_name.size();
                *p++ = ' ';
                std::memcpy(p, name.data(), name.size());
                p += name.size();
                *p++ = ' ';
                p += format_verse_prefix(p, it->chapter, it->verse);
                VerseCursor scratch;
                const size_t length =
                    format_line_into(p, b.text.substr(it->offset, it->length), column, scratch);
                line_open = length == 0 || p[length - 1] != '\n';
                p += length;
                block.used += static_cast<size_t>(p - start);
            }
            if (line_open) {
                *block_room(block, 1) = '\n';
                block.used += 1;
            }
        }
    }
}

}  // namespace lectoran
