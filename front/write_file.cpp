#include "front/write_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace lectoran {

namespace {

void keep_error(WriteFile& file, int error) {
    if (file.first_error == 0) file.first_error = error != 0 ? error : EIO;
}

bool is_pending(int signal) {
    sigset_t pending;
    return ::sigpending(&pending) == 0 && ::sigismember(&pending, signal) == 1;
}

// Takes back `signal` when the failed write raised it (it was not pending
// before), so that unblocking it has no effect.
void take_back(int signal, bool was_pending) {
    if (was_pending) return;
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    const timespec now = {0, 0};
    ::sigtimedwait(&only, nullptr, &now);
}

// Writes all of `data` with SIGPIPE and SIGXFSZ blocked: a pipe whose reader
// has gone fails with EPIPE, a file past the size limit with EFBIG, and the
// signal the write raised is taken back before the two are unblocked.
ssize_t write_all(void* cookie, const char* data, size_t size) {
    WriteFile& file = *static_cast<WriteFile*>(cookie);
    sigset_t signals, previous;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGPIPE);
    ::sigaddset(&signals, SIGXFSZ);
    ::sigprocmask(SIG_BLOCK, &signals, &previous);
    const bool pipe_was_pending = is_pending(SIGPIPE);
    const bool size_was_pending = is_pending(SIGXFSZ);
    size_t done = 0;
    int error = 0;
    while (done < size) {
        ssize_t n = ::write(file.fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : EIO;
            break;
        }
    }
    if (error == EPIPE) take_back(SIGPIPE, pipe_was_pending);
    if (error == EFBIG) take_back(SIGXFSZ, size_was_pending);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        keep_error(file, error);
        errno = error;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int close_fd(void* cookie) {
    WriteFile& file = *static_cast<WriteFile*>(cookie);
    int result = ::close(file.fd);
    if (result != 0) keep_error(file, errno);
    file.fd = -1;
    return result;
}

}  // namespace

bool open_write_file(WriteFile& file, const char* name) {
    // One still open is closed first: the stream's cookie is this file.
    close_write_file(file);
    file.first_error = 0;
    file.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file.fd < 0) return false;
    cookie_io_functions_t functions = {nullptr, write_all, nullptr, close_fd};
    file.stream = ::fopencookie(&file, "w", functions);
    if (file.stream == nullptr) {
        int error = errno;
        ::close(file.fd);
        file.fd = -1;
        errno = error;
        return false;
    }
    return true;
}

bool write_failed(const WriteFile& file) {
    return file.first_error != 0 || (file.stream != nullptr && std::ferror(file.stream));
}

WriteFile::~WriteFile() {
    close_write_file(*this);
}

bool close_write_file(WriteFile& file) {
    if (file.stream == nullptr) return file.first_error == 0;
    bool had_error = std::ferror(file.stream) != 0;
    errno = 0;
    if (std::fclose(file.stream) != 0 || had_error) keep_error(file, errno);
    file.stream = nullptr;
    return file.first_error == 0;
}

}  // namespace lectoran
