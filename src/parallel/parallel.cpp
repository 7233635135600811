#include "parallel/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>

int UsableCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
  }();
  return cores;
}

std::vector<PartRange> SplitRange(int64_t count, int64_t minPart, int maxParts) {
  std::vector<PartRange> parts;
  if (count <= 0) return parts;
  const int64_t byMinimum = minPart > 0 ? std::max<int64_t>(count / minPart, 1) : count;
  const int64_t n = std::clamp<int64_t>(byMinimum, 1, std::max(maxParts, 1));
  parts.reserve(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) parts.push_back({count * i / n, count * (i + 1) / n});
  return parts;
}

namespace {

// A task's thread stack. Small enough that the C library keeps the stacks of one call's threads
// for the next call instead of mapping them afresh (each mapping waits on the lock that every
// page fault of the process takes, and each unmapping stops every core that ran the process);
// the tasks keep their work on the heap, and this is ample for what they hold on the stack.
constexpr std::size_t kTaskStackBytes = std::size_t{2} << 20;

// A thread running task `index` of a call, joined by its owner; not running when none could be
// had.
struct TaskThread {
  pthread_t thread{};
  const std::function<void(std::size_t)>* run = nullptr;
  std::size_t index = 0;
  bool running = false;
};

void* RunTaskThread(void* data) {
  const auto& task = *static_cast<TaskThread*>(data);
  (*task.run)(task.index);
  return nullptr;
}

}  // namespace

void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  if (tasks == 0) return;
  std::exception_ptr failure;
  std::mutex failureLock;
  auto guarded = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  // The threads start their tasks together, once all of them are made: a thread's stack is
  // mapped under the lock that every page fault of the process takes, so one made while the
  // others fault in fresh memory waits behind them. All the call needs is allocated before the
  // first thread exists, so that nothing can fail while one waits.
  std::latch start(1);
  const std::function<void(std::size_t)> started = [&](std::size_t i) {
    start.wait();
    guarded(i);
  };
  std::vector<TaskThread> threads(tasks - 1);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kTaskStackBytes);
  for (std::size_t i = 0; i + 1 < tasks; ++i) {
    TaskThread& thread = threads[i];
    thread.run = &started;
    thread.index = i;
    thread.running = pthread_create(&thread.thread, &attributes, RunTaskThread, &thread) == 0;
  }
  pthread_attr_destroy(&attributes);
  start.count_down();
  // A task no thread could be had for runs here.
  for (std::size_t i = 0; i + 1 < tasks; ++i)
    if (!threads[i].running) guarded(i);
  guarded(tasks - 1);
  for (TaskThread& thread : threads)
    if (thread.running) pthread_join(thread.thread, nullptr);
  if (failure) std::rethrow_exception(failure);
}

void ShareTasks(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next = 0;
  const std::size_t threads = std::min(tasks, static_cast<std::size_t>(UsableCores()));
  RunTasks(threads, [&](std::size_t) {
    for (std::size_t i = next++; i < tasks; i = next++) task(i);
  });
}

void ParallelFor(int64_t count, int64_t minPart,
                 const std::function<void(int64_t first, int64_t last)>& body) {
  const std::vector<PartRange> parts = SplitRange(count, minPart, UsableCores());
  RunTasks(parts.size(), [&](std::size_t i) { body(parts[i].first, parts[i].last); });
}
