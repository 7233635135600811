/*
 * Checks how work is cut into ranges and spread over threads: every task or index must be handled
 * exactly once, and the call must return only when all of it is done. Tasks count their runs in
 * atomics, which are read right after the call, so a call that returned early would show up as a
 * missing run. The case without threads runs in a child process, because it changes limits that
 * hold for a whole process.
 */
#include "parallel/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/file_faults.h"

namespace {

TEST(Parallel, SplitRangeCutsIntoNearlyEqualParts) {
  struct Case {
    int64_t count, minPart;
    int maxParts;
    // Half-open ranges, each starting where the one before ends. For 10 in 4 parts the cuts are
    // the multiples of 10/4 rounded down: 2, 5 and 7.
    std::vector<PartRange> parts;
  };
  const Case cases[] = {
      {0, 1, 4, {}},
      {5, 10, 4, {{0, 5}}},                   // smaller than one part: one part
      {10, 3, 8, {{0, 3}, {3, 6}, {6, 10}}},  // no part below the least size
      {10, 1, 4, {{0, 2}, {2, 5}, {5, 7}, {7, 10}}},
      {3, 1, 8, {{0, 1}, {1, 2}, {2, 3}}},
      {7, 0, 1, {{0, 7}}},
      {7, 1, 0, {{0, 7}}},  // at least one part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " " << c.minPart << " " << c.maxParts);
    const std::vector<PartRange> parts = SplitRange(c.count, c.minPart, c.maxParts);
    // Must stop here on a mismatch, since the loop below indexes c.parts by the size of the other
    // vector.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].first, c.parts[i].first) << i;
      EXPECT_EQ(parts[i].last, c.parts[i].last) << i;
    }
  }
}

TEST(Parallel, RunTasksRunsEachOnceAndWaitsForAll) {
  for (std::size_t tasks : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{17}}) {
    std::vector<std::atomic<int>> runs(tasks);
    std::atomic<int> onCaller = 0;
    const std::thread::id caller = std::this_thread::get_id();
    RunTasks(tasks, [&](std::size_t i) {
      ++runs[i];
      if (std::this_thread::get_id() == caller) ++onCaller;
    });
    for (std::size_t i = 0; i < tasks; ++i) EXPECT_EQ(runs[i], 1) << i;
    // The calling thread takes exactly one task itself, so 17 tasks leave 16 to other threads and
    // a single task needs none.
    EXPECT_EQ(onCaller, tasks == 0 ? 0 : 1);
  }
}

// Where no thread can be made (the user may run no more processes), every task still runs once,
// on the calling thread.
TEST(Parallel, RunTasksWithoutThreadsRunsEveryTaskHere) {
  constexpr int kSkipped = 2;
  const int code = RunInChild([] {
    // Linux does not hold root to RLIMIT_NPROC, so the limit would have no effect without giving
    // up root first.
    if (geteuid() == 0 && !DropToNobody()) return kSkipped;
    const rlimit none{1, 1};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return kSkipped;
    std::vector<int> runs(6);
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    RunTasks(runs.size(), [&](std::size_t i) {
      ++runs[i];
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    // The outcome travels as the child's result: 0 for success, 1 for failure, kSkipped when the
    // limit could not be set.
    return !elsewhere && std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; }) ? 0
                                                                                             : 1;
  });
  if (code == kSkipped) GTEST_SKIP() << "cannot limit this user's processes here";
  EXPECT_EQ(code, 0);
}

TEST(Parallel, AFailedTaskIsReportedOnceAllHaveEnded) {
  std::atomic<int> ended = 0;
  // Task 0 throws at once while the other seven still sleep. Rethrowing before they finish would
  // leave the count below 7, with tasks still using a local variable of this test.
  EXPECT_THROW(RunTasks(8,
                        [&](std::size_t i) {
                          if (i == 0) throw std::runtime_error("part 0");
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          ++ended;
                        }),
               std::runtime_error);
  EXPECT_EQ(ended, 7);
}

TEST(Parallel, ShareTasksRunsEachOnceOnTheUsableCores) {
  for (std::size_t tasks : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
    std::vector<std::atomic<int>> runs(tasks);
    std::mutex lock;
    std::set<std::thread::id> threads;
    ShareTasks(tasks, [&](std::size_t i) {
      ++runs[i];
      // The set needs the lock because tasks insert from several threads; the atomic counters do
      // not.
      std::lock_guard hold(lock);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < tasks; ++i) EXPECT_EQ(runs[i], 1) << i;
    // An upper bound only, as one thread may take many tasks before another gets going.
    EXPECT_LE(threads.size(), static_cast<std::size_t>(UsableCores()));
  }
}

TEST(Parallel, ParallelForCoversTheRangeOnce) {
  // 10007 is prime, so the range cannot be cut into equal parts longer than one, and a lost
  // remainder would show.
  std::vector<std::atomic<int>> seen(10007);
  ParallelFor(static_cast<int64_t>(seen.size()), 100, [&](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) ++seen[static_cast<std::size_t>(i)];
  });
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i;
}

TEST(Parallel, UsableCoresAreThoseTheProcessMayUse) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  // The affinity mask may hold fewer cores than the machine has: a process pinned to two cores
  // must get 2.
  EXPECT_EQ(UsableCores(), CPU_COUNT(&set));
}

}  // namespace
