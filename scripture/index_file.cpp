/*
 * Opens an index file and reads its map, accepting data once sizes, header and checksums agree.
 * After open_index_file, read_map_summary fills the map and its chapters and notes where the
 * packed runs lie; read_map_runs loads those runs separately, from the place and checksum noted.
 * Reads name their own position, so they do not depend on a shared file offset.
 */
#include "scripture/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "scripture/book_identity.h"
#include "scripture/search_index.h"

namespace lectoran {

IndexFile::~IndexFile() {
    if (fd >= 0) ::close(fd);
}

bool open_index_file(const std::string& path, IndexFile& index) {
    // O_NONBLOCK: a FIFO in the index's place must not hang the request.
    index.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (index.fd < 0) return false;
    struct stat st;
    // On this failure the descriptor stays in index.fd, for close_index_file or the destructor to
    // close.
    if (::fstat(index.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    index.size = static_cast<long long>(st.st_size);
    index.modified_ns =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

void close_index_file(IndexFile& index) {
    if (index.fd >= 0) ::close(index.fd);
    index.fd = -1;
    index.size = 0;
    index.modified_ns = 0;
}

bool read_index_at(const IndexFile& index, void* to, size_t n, uint64_t at) {
    char* out = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = ::pread(index.fd, out, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        // End of file counts as failure too, so true means that all `n` bytes arrived; after a
        // false, `to` may be partly filled.
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

bool header_fits(const IndexHeader& header, Translation t, const IndexFile& index) {
    // The limits on chapters and runs are tested before layout_of computes with them. The size in
    // the header, the size of the file and the size the layout gives must all be equal.
    return std::memcmp(header.magic, index_magic, sizeof index_magic) == 0 &&
           header.version == index_version && header.translation == static_cast<uint32_t>(t) &&
           header.book_count == static_cast<uint32_t>(profile_of(t).books.count) &&
           header.map_chapters <= max_map_chapters && header.map_runs <= max_map_runs &&
           header.file_size == static_cast<uint64_t>(index.size) &&
           layout_of(header).size == static_cast<uint64_t>(index.size);
}

bool written_after(const IndexFile& index, long long changed_ns) {
    // Where the times have no fractions of a second, their step is 2 s.
    constexpr long long second_ns = 1000000000LL;
    // A change on a whole second needs an index at least 2 s newer; one with a fraction needs 20
    // ms.
    const long long step = changed_ns % second_ns == 0 ? 2 * second_ns : second_ns / 50;
    return changed_ns + step <= index.modified_ns;
}

bool read_map_summary(const IndexFile& index, Translation t, IndexedMap& map,
                      PackedMapRuns& packed) {
    packed = PackedMapRuns{};
    std::vector<uint16_t>& chapters = packed.chapters;
    // The header, the summary and, mostly, its chapters in one read.
    alignas(8) unsigned char head[1024];
    const size_t first = index.size < static_cast<long long>(sizeof head)
                             ? static_cast<size_t>(index.size)
                             : sizeof head;
    IndexHeader header;
    if (index.fd < 0 || first < sizeof header || !read_index_at(index, head, first, 0))
        return false;
    std::memcpy(&header, head, sizeof header);
    if (!header_fits(header, t, index)) return false;
    // The summary and its chapters: one run of bytes, summed as such.
    const IndexLayout l = layout_of(header);
    const size_t count = header.map_chapters;
    const size_t run_size = sizeof map + count * 2;
    const unsigned char* run = head + l.map;
    std::vector<unsigned char> longer;
    // When the summary runs past the first read it is fetched again whole, since the checksum
    // needs it in one block.
    if (l.map + run_size > first) {
        longer.resize(run_size);
        if (!read_index_at(index, longer.data(), run_size, l.map)) return false;
        run = longer.data();
    }
    // `map` is filled before it is checked, so its contents count only when this returns true.
    std::memcpy(&map, run, sizeof map);
    // The first 8 bytes stay out of the sum. The state must be 2 with runs and 1 without, and the
    // catalogue must be the present one, or book numbers in the file would mean other books. The
    // versification text must leave room in its array for a final null and hold none itself.
    if (checksum_of(run + 8, run_size - 8) != map.checksum ||
        map.state != (header.map_runs > 0 ? 2u : 1u) || map.catalogue != identity_catalogue() ||
        map.versification_size >= sizeof map.versification ||
        std::memchr(map.versification, '\0', map.versification_size) != nullptr)
        return false;
    chapters.resize(count);
    if (count > 0) std::memcpy(chapters.data(), run + sizeof map, count * 2);
    // Chapters must rise strictly: 3, 5, 5 is refused.
    for (size_t i = 1; i < count; ++i) {
        if (chapters[i - 1] >= chapters[i]) return false;
    }
    // Only the place, size and checksum of the runs are noted here; `packed.bytes` stays empty
    // until read_map_runs.
    if (header.map_runs > 0) {
        packed.at = l.map_runs;
        packed.size = l.map_end - l.map_runs;
        packed.checksum = map.runs_checksum;
    }
    return true;
}

// Needs `packed` as read_map_summary left it; a map without runs has size 0 and gives false.
bool read_map_runs(const IndexFile& index, PackedMapRuns& packed) {
    packed.bytes.resize(static_cast<size_t>(packed.size));
    if (packed.size == 0 ||
        !read_index_at(index, packed.bytes.data(), packed.bytes.size(), packed.at) ||
        checksum_of(reinterpret_cast<const unsigned char*>(packed.bytes.data()),
                    packed.bytes.size()) != packed.checksum ||
        !packed_entries_sound(packed)) {
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(packed.bytes);
        return false;
    }
    return true;
}

}  // namespace lectoran
