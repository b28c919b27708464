#pragma once

// Independent items of work, each done whole by one thread: the states of a
// study, the files of an output folder. What an item computes depends on the
// item alone, never on how many threads there were or which one took it.

#include <cstdint>
#include <functional>

namespace threads {

// Runs item(k) once for every k in 0..count - 1 on up to `threads` threads, the
// calling thread among them (fewer when the system gives fewer). The first
// exception from an item passes on once every thread has left the work; items
// not started by then are not started.
void ForEachItem(std::int32_t count, int threads, const std::function<void(std::int32_t)>& item);

}  // namespace threads
