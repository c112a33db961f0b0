/* The floor of every whole-process row of scripts/bench: copies each file
 * named (or, after -l, each file named one a line in a list) to stdout with
 * nothing but open, read and write, as no reader of those files can beat.
 * Plain C, linked static as the reader is, so that it starts as fast as a
 * program can. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char buffer[64 * 1024];

/* Copies one file to stdout; 0 when it cannot be read or written. */
static int copy(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t got;
    int ok = 1;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = write(1, buffer + done, (size_t)(got - done));
            if (wrote <= 0) {
                close(fd);
                return 0;
            }
            done += wrote;
        }
    }
    if (got < 0) ok = 0;
    close(fd);
    return ok;
}

/* Copies every file named in the list file, one path a line. */
static int copy_listed(const char* list) {
    FILE* names = fopen(list, "r");
    if (names == NULL) return 0;
    char line[4096];
    int ok = 1;
    while (fgets(line, sizeof line, names) != NULL) {
        line[strcspn(line, "\n")] = '\0';
        if (line[0] != '\0') ok = copy(line) && ok;
    }
    fclose(names);
    return ok;
}

int main(int argc, char** argv) {
    int ok = 1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
            ok = copy_listed(argv[++i]) && ok;
        } else {
            ok = copy(argv[i]) && ok;
        }
    }
    if (!ok) fputs("floor_copy: a file could not be copied\n", stderr);
    return ok ? 0 : 1;
}
