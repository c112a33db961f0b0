// What went wrong with a file, as the code that read it returns it: the
// operation that failed, the path and errno. scripture/ returns it and prints
// nothing; front/ and the importer report it, once.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

namespace lectoran {

struct FileStatus {
    const char* failed = nullptr;  // "open" or "read"; null when all went well
    std::string path;
    int error = 0;  // errno of the failure

    bool ok() const { return failed == nullptr; }
};

// A status that says `operation` failed on `path` with `error`.
inline FileStatus file_failure(const char* operation, std::string path, int error) {
    return FileStatus{operation, std::move(path), error};
}

// `error`, or EIO when it is 0 (a stream failed without saying why).
inline int error_or_eio(int error) {
    return error != 0 ? error : EIO;
}

}  // namespace lectoran
