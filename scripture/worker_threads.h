// Work cut into numbered tasks, done by a few threads at once.
#pragma once

#include <cstddef>

namespace lectoran {

// The threads the machine lets this process run at once (1 when it cannot
// tell).
unsigned usable_cpus();

// Calls task(context, i) once for every i below `tasks`, on up to `threads`
// threads, this one among them (fewer when no more can be started), and
// returns when every call has returned. Tasks are taken in order of number;
// each must touch only what is its own or is read-only while they run.
void for_each_task(size_t tasks, unsigned threads, void (*task)(void* context, size_t i),
                   void* context);

}  // namespace lectoran
