// A file written through stdio whose writes never raise SIGPIPE or SIGXFSZ:
// when it is a pipe whose reader has gone, or grows past the file-size limit,
// a write fails with EPIPE or EFBIG like any other failed write, and standard
// output keeps the signals' usual effect. The errno of the first failed write
// is kept, since stdio forgets it.
#pragma once

#include <cstdio>

namespace lectoran {

// The stream's cookie is the WriteFile itself, so it is neither copied nor
// moved; one still open when it goes is closed then (a failure there can no
// longer be told: close_write_file first to hear of it).
struct WriteFile {
    FILE* stream = nullptr;  // null when not open
    int fd = -1;
    int first_error = 0;  // errno of the first failed write or close; 0 if none

    WriteFile() = default;
    WriteFile(const WriteFile&) = delete;
    WriteFile& operator=(const WriteFile&) = delete;
    ~WriteFile();
};

// Opens `name` as fopen(name, "w") would (created or truncated). Returns
// false with errno set when it cannot. `file` must stay where it is while
// open.
bool open_write_file(WriteFile& file, const char* name);

// True when a write to `file` has failed.
bool write_failed(const WriteFile& file);

// Flushes and closes `file`; false when any write or the close failed, with
// first_error saying why.
bool close_write_file(WriteFile& file);

}  // namespace lectoran
