// Times two commands against each other, run by turns (A B, then B A, ...)
// so that the machine's changing load falls on both alike: the target rows
// of scripts/bench are judged by it. Prints the median wall time of each in
// milliseconds, the median of the ratios A/B of the pairs, and the bounds
// within which that median lies at 95% confidence (the order statistics of
// the ratios that bracket it, which assume nothing of their distribution).
//
// Usage: pair_time RUNS A-ARGV... --vs B-ARGV...
// Each command runs without a shell, its stdout into a pipe that pair_time
// drains (as a user's pipe or terminal takes it: some programs, GNU grep
// among them, do less when stdout is /dev/null), its stderr on /dev/null; a
// run lasts until the command has ended and its output is drained. Three
// pairs are run first and not counted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the command to its end, draining its stdout, and returns its wall
// time; exits the program when it cannot start or does not succeed, as a
// failed row means nothing.
double run_once(const std::vector<char*>& argv) {
    static char drain[64 * 1024];
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pair_time: pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = now_ms();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "pair_time: cannot start %s: %s\n", argv[0], std::strerror(errno));
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    for (;;) {
        const ssize_t got = ::read(out[0], drain, sizeof drain);
        if (got > 0) continue;
        if (got == 0) break;
        if (errno != EINTR) {
            std::perror("pair_time: read");
            std::exit(2);
        }
    }
    ::close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("pair_time: waitpid");
            std::exit(2);
        }
    }
    const double took = now_ms() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pair_time: %s failed (status %d)\n", argv[0], status);
        std::exit(2);
    }
    return took;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The 95% confidence bounds of the median of `values`: the k-th smallest
// and the k-th largest, k = (n - 1.96 sqrt(n)) / 2 (the normal
// approximation of the binomial count below the median), at least the
// first and the last.
std::pair<double, double> median_bounds(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    const double k = std::floor((n - 1.96 * std::sqrt(n)) / 2);
    const size_t low = k < 1 ? 0 : static_cast<size_t>(k) - 1;
    return {values[low], values[values.size() - 1 - low]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: pair_time RUNS A-ARGV... --vs B-ARGV...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<char*> a, b;
    std::vector<char*>* into = &a;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vs") == 0 && into == &a) {
            into = &b;
        } else {
            into->push_back(argv[i]);
        }
    }
    if (runs < 1 || a.empty() || b.empty()) {
        std::fprintf(stderr, "pair_time: need RUNS >= 1 and two commands\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);

    std::vector<double> times_a, times_b, ratios;
    for (int i = -3; i < runs; ++i) {
        double ta, tb;
        if (i % 2 == 0) {
            ta = run_once(a);
            tb = run_once(b);
        } else {
            tb = run_once(b);
            ta = run_once(a);
        }
        if (i < 0) continue;
        times_a.push_back(ta);
        times_b.push_back(tb);
        ratios.push_back(ta / tb);
    }
    const auto [low, high] = median_bounds(ratios);
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", median(times_a), median(times_b), median(ratios), low,
                high);
    return 0;
}
