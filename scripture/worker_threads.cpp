#include "scripture/worker_threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <vector>

namespace lectoran {

namespace {

constexpr size_t worker_stack_bytes = 1u << 20;

// What the threads share: the tasks and the number of the next one, and
// the processors the process may run on.
struct TaskQueue {
    size_t tasks;
    void (*task)(void*, size_t);
    void* context;
    std::atomic<size_t> next{0};
    cpu_set_t allowed;
    bool placed = false;  // each thread started on a processor of its own
};

// Does tasks from `queue_arg` until none is left.
void* do_tasks(void* queue_arg) {
    TaskQueue& queue = *static_cast<TaskQueue*>(queue_arg);
    // Started where it was placed, the thread may then go where the
    // scheduler sends it.
    if (queue.placed) ::sched_setaffinity(0, sizeof queue.allowed, &queue.allowed);
    for (;;) {
        const size_t i = queue.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= queue.tasks) return nullptr;
        queue.task(queue.context, i);
    }
}

}  // namespace

unsigned usable_cpus() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

// The next processor of `allowed` after `cpu` (round to the first), or -1
// when it allows none.
int next_cpu(const cpu_set_t& allowed, int cpu) {
    for (int step = 1; step <= CPU_SETSIZE; ++step) {
        const int candidate = (cpu + step) % CPU_SETSIZE;
        if (CPU_ISSET(candidate, &allowed)) return candidate;
    }
    return -1;
}

void for_each_task(size_t tasks, unsigned threads, void (*task)(void*, size_t), void* context) {
    TaskQueue queue{tasks, task, context, {}, {}, false};
    queue.placed = ::sched_getaffinity(0, sizeof queue.allowed, &queue.allowed) == 0;
    int cpu = queue.placed ? ::sched_getcpu() : -1;
    queue.placed = queue.placed && cpu >= 0;
    // Stacks of their own far smaller than the default 8 MiB, which under
    // a limit of the address space leave room for the tasks' memory.
    pthread_attr_t attributes;
    const bool own_stacks = ::pthread_attr_init(&attributes) == 0;
    if (own_stacks) ::pthread_attr_setstacksize(&attributes, worker_stack_bytes);
    std::vector<pthread_t> started;
    for (unsigned i = 1; i < threads && i < tasks; ++i) {
        // Each starts on the next processor after the last one's: a new
        // thread left where its parent runs can wait there for some
        // milliseconds before the scheduler moves it.
        if (own_stacks && queue.placed && (cpu = next_cpu(queue.allowed, cpu)) >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
        }
        pthread_t thread;
        if (::pthread_create(&thread, own_stacks ? &attributes : nullptr, do_tasks, &queue) != 0)
            break;
        started.push_back(thread);
    }
    if (own_stacks) ::pthread_attr_destroy(&attributes);
    do_tasks(&queue);
    for (pthread_t thread : started)
        ::pthread_join(thread, nullptr);
}

}  // namespace lectoran
