// Work spread over the cores the process may use. Each call starts its threads and joins them
// before it returns, so no thread of the program exists while it waits for input, and a machine
// of one or two cores runs the same work, only slower.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The cores this process may run on (its CPU affinity), at least 1. Read once.
int UsableCores();

// A part [first, last) of a range of items.
struct PartRange {
  int64_t first = 0;
  int64_t last = 0;
};

// [0, count) cut into at most maxParts parts of nearly equal size, each of at least minPart
// items (one part when the range is smaller); none when count is 0.
std::vector<PartRange> SplitRange(int64_t count, int64_t minPart, int maxParts);

// Runs task(0) to task(tasks - 1), each on a thread of its own but the last, which runs on the
// calling thread, and returns when all have ended. An exception thrown by a task is thrown again
// here once every task has ended (the first one, when several throw).
void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& task);

// Runs task(0) to task(tasks - 1) on up to UsableCores() threads (the calling thread one of
// them), each thread taking the next task not yet begun, so that a thread the system holds up
// takes fewer; returns when all have ended. Failures as RunTasks.
void ShareTasks(std::size_t tasks, const std::function<void(std::size_t)>& task);

// body(first, last) over [0, count) in parts of at least minPart items on up to UsableCores()
// threads; returns when all parts are done.
void ParallelFor(int64_t count, int64_t minPart,
                 const std::function<void(int64_t first, int64_t last)>& body);
