#include "import/run_limits.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "front/diagnostics.h"
#include "front/program_name.h"
#include "scripture/atomic_file.h"

namespace lectoran::import {

namespace {

constexpr long default_seconds = 60;
constexpr long default_megabytes = 1024;

// The messages, made before any limit can strike: the handlers may not format.
char time_message[512];
char memory_message[512];
char segv_message[512];
char bus_message[512];
// The stack the crash handler runs on, so that it runs after a stack overflow too.
char crash_stack[1 << 16];

// Says `message`, removes the unfinished files and ends; safe in a signal handler.
[[noreturn]] void give_up(const char* message) {
    atomic_remove_unfinished();
    ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
    (void)ignored;
    _exit(1);
}

void on_time_limit(int) {
    give_up(time_message);
}

void on_memory_limit() {
    give_up(memory_message);
}

void on_crash(int signal) {
    give_up(signal == SIGBUS ? bus_message : segv_message);
}

// Where an allocation fails inside libsword, which then writes through the
// null pointer it got, a crash is how the memory limit shows: it is said in
// one line, like the other limits.
void catch_crashes(const char* me, const RunLimitsFor& run, rlim_t megabytes) {
    char* messages[] = {segv_message, bus_message};
    int signals[] = {SIGSEGV, SIGBUS};
    for (int i = 0; i < 2; ++i) {
        int n = std::snprintf(messages[i], sizeof segv_message, "%s: %s: %s crashed (%s)", me,
                              run.doing, run.crashed, strsignal(signals[i]));
        if (megabytes > 0 && n > 0 && static_cast<size_t>(n) < sizeof segv_message)
            n += std::snprintf(messages[i] + n, sizeof segv_message - static_cast<size_t>(n),
                               " under the memory limit of %llu MB (LECTORAN_IMPORT_MEGABYTES)",
                               static_cast<unsigned long long>(megabytes));
        if (n > 0 && static_cast<size_t>(n) < sizeof segv_message)
            std::snprintf(messages[i] + n, sizeof segv_message - static_cast<size_t>(n),
                          "; %s may be damaged\n", run.suspect);
    }
    stack_t stack = {};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = on_crash;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

// The value of the environment variable `name`: `fallback` when it is unset
// or empty, -1 when it is not a whole number of 0 or more.
long setting(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0) return -1;
    return value;
}

// Lowers the soft limit `resource` to `value` unless it is lower already;
// returns the limit in force.
rlim_t lower_limit(int resource, rlim_t value) {
    rlimit limit;
    if (getrlimit(resource, &limit) != 0) return value;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= value) return limit.rlim_cur;
    limit.rlim_cur =
        limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value ? limit.rlim_max : value;
    if (setrlimit(resource, &limit) != 0) return value;
    return limit.rlim_cur;
}

bool has_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace

bool apply_run_limits(const RunLimitsFor& run) {
    long seconds = setting("LECTORAN_IMPORT_SECONDS", default_seconds);
    long megabytes = setting("LECTORAN_IMPORT_MEGABYTES", default_megabytes);
    if (seconds < 0 || megabytes < 0) {
        const char* name = seconds < 0 ? "LECTORAN_IMPORT_SECONDS" : "LECTORAN_IMPORT_MEGABYTES";
        report_error("%s=%s: not a whole number (0 for no limit)", name, std::getenv(name));
        return false;
    }
    const char* me = program_short_name();
    if (seconds > 0) {
        rlim_t limit = lower_limit(RLIMIT_CPU, static_cast<rlim_t>(seconds));
        std::snprintf(time_message, sizeof time_message,
                      "%s: %s: stopped after %llu second%s of processor time "
                      "(LECTORAN_IMPORT_SECONDS); %s may be damaged\n",
                      me, run.doing, static_cast<unsigned long long>(limit), limit == 1 ? "" : "s",
                      run.suspect);
        struct sigaction action = {};
        action.sa_handler = on_time_limit;
        sigaction(SIGXCPU, &action, nullptr);
    }
    // AddressSanitizer needs a huge address space and catches crashes itself.
    if (has_address_sanitizer()) return true;
    rlim_t limit = 0;
    if (megabytes > 0) {
        limit = lower_limit(RLIMIT_AS, static_cast<rlim_t>(megabytes) << 20) >> 20;
        std::snprintf(memory_message, sizeof memory_message,
                      "%s: %s: stopped at the memory limit of %llu MB "
                      "(LECTORAN_IMPORT_MEGABYTES); %s may be damaged\n",
                      me, run.doing, static_cast<unsigned long long>(limit), run.suspect);
        std::set_new_handler(on_memory_limit);
    }
    catch_crashes(me, run, limit);
    return true;
}

}  // namespace lectoran::import
