// The floor of every whole-process row of scripts/bench: copies each file
// named (or, after -l, each file named one a line in a list) to stdout with
// nothing but open, read and write, as no reader of those files can beat.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

char buffer[64 * 1024];

// Copies one file to stdout; false when it cannot be read or written.
bool copy(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got;
    bool ok = true;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = ::write(1, buffer + done, static_cast<size_t>(got - done));
            if (wrote <= 0) return ::close(fd), false;
            done += wrote;
        }
    }
    if (got < 0) ok = false;
    ::close(fd);
    return ok;
}

// Copies every file named in the list file, one path a line.
bool copy_listed(const char* list) {
    std::FILE* names = std::fopen(list, "r");
    if (names == nullptr) return false;
    char line[4096];
    bool ok = true;
    while (std::fgets(line, sizeof line, names) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        if (line[0] != '\0') ok = copy(line) && ok;
    }
    std::fclose(names);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
            ok = copy_listed(argv[++i]) && ok;
        } else {
            ok = copy(argv[i]) && ok;
        }
    }
    if (!ok) std::fputs("floor_copy: a file could not be copied\n", stderr);
    return ok ? 0 : 1;
}
