#include "scripture/worker_threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <vector>

namespace lectoran {

namespace {

constexpr size_t worker_stack_bytes = 1u << 20;

// What the threads share: the tasks and the number of the next one.
struct TaskQueue {
    size_t tasks;
    void (*task)(void*, size_t);
    void* context;
    std::atomic<size_t> next{0};
};

// Does tasks from `queue_arg` until none is left.
void* do_tasks(void* queue_arg) {
    TaskQueue& queue = *static_cast<TaskQueue*>(queue_arg);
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

void for_each_task(size_t tasks, unsigned threads, void (*task)(void*, size_t), void* context) {
    TaskQueue queue{tasks, task, context};
    // Stacks of their own far smaller than the default 8 MiB, which under
    // a limit of the address space leave room for the tasks' memory.
    pthread_attr_t attributes;
    const bool own_stacks = ::pthread_attr_init(&attributes) == 0;
    if (own_stacks) ::pthread_attr_setstacksize(&attributes, worker_stack_bytes);
    std::vector<pthread_t> started;
    for (unsigned i = 1; i < threads && i < tasks; ++i) {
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
