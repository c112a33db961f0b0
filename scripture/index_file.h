// An edition's search index open for lookups that read a few hundred bytes
// of it with pread and map no page: where a chapter of a book lies, and
// what the index knows of the edition's versification map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scripture/search_index_format.h"
#include "scripture/translation.h"

namespace lectoran {

struct IndexFile {
    int fd = -1;
    long long size = 0;
    long long modified_ns = 0;

    IndexFile() = default;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();
};

// Opens the search index at `path`, its descriptor closed with `index`;
// false when there is none or it is no regular file.
bool open_index_file(const std::string& path, IndexFile& index);

// Closes the index open as `index`, if it is.
void close_index_file(IndexFile& index);

// Reads `n` bytes at `at` whole; false on an error or a short file.
bool read_index_at(const IndexFile& index, void* to, size_t n, uint64_t at);

// True when `header`, read from `index`, is that of an index of this
// version for `t`, laid out to the size of its file.
bool header_fits(const IndexHeader& header, Translation t, const IndexFile& index);

// True when `index` was written after a file whose status last changed at
// `changed_ns` by at least one step of the file system's clock, so that any
// later change of the file shows in what it records.
bool written_after(const IndexFile& index, long long changed_ns);

// Reads from `index` of `t` its summary of the edition's map, the chapters
// the map's lines name and, when it holds those chapters' runs, where they
// lie (`packed.size` 0 when it does not; the runs are left unread); false
// when it holds none that is sound: its header does not fit, the summary
// disagrees with its checksum, was written with another catalogue of books
// or names its chapters out of order, or its versification is no name.
bool read_map_summary(const IndexFile& index, Translation t, IndexedMap& map,
                      PackedMapRuns& packed);

// Reads the runs `packed` says lie in `index` into `packed.bytes`; false,
// with none, when they cannot be read, disagree with their checksum or
// their entries are not what pack_map_runs writes.
bool read_map_runs(const IndexFile& index, PackedMapRuns& packed);

}  // namespace lectoran
