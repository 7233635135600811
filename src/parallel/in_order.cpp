/*
 * Runs makers and one taker over a ring of slots, with piece p always in slot p % window. The
 * counters, the slot table and the stop flag are shared under one lock, while make and take run
 * outside it so that pieces can be worked on at the same time.
 */
#include "parallel/in_order.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "parallel/parallel.h"

std::size_t InOrderSlots(std::size_t makers) {
  return 2 * (makers == 0 ? 1 : makers);
}

int MakeInOrder(std::size_t pieces, std::size_t makers,
                const std::function<void(std::size_t piece, std::size_t slot)>& make,
                const std::function<int(std::size_t slot)>& take) {
  if (pieces == 0) return 0;
  if (makers == 0) makers = 1;
  const std::size_t window = InOrderSlots(makers);
  constexpr std::size_t kEmpty = SIZE_MAX;
  std::vector<std::size_t> made(window, kEmpty);  // the piece each slot holds
  std::mutex lock;
  // The taker waits on `ready` and each maker on `room`, so that finishing a piece wakes only
  // the thread that needs it.
  std::condition_variable ready, room;
  std::size_t next = 0, taken = 0;
  bool stopped = false;
  int result = 0;
  auto stop = [&] {
    std::lock_guard guard(lock);
    stopped = true;
    ready.notify_all();
    room.notify_all();
  };
  auto makePieces = [&] {
    for (;;) {
      std::size_t p = 0;
      {
        std::unique_lock guard(lock);
        // Keeps a slot from being refilled before it is taken. With 2 makers the window is 4:
        // piece 4 shares slot 0 with piece 0 and waits until `taken` is 1.
        room.wait(guard, [&] { return stopped || next == pieces || next < taken + window; });
        if (stopped || next == pieces) return;
        p = next++;
      }
      make(p, p % window);
      std::lock_guard guard(lock);
      made[p % window] = p;
      ready.notify_one();
    }
  };
  auto takePieces = [&] {
    for (std::size_t p = 0; p < pieces; ++p) {
      const std::size_t slot = p % window;
      {
        std::unique_lock guard(lock);
        ready.wait(guard, [&] { return stopped || made[slot] == p; });
        if (stopped) return;
      }
      if (const int stopping = take(slot)) {
        result = stopping;
        stop();
        return;
      }
      // The slot is given up only after take has returned, as a maker may overwrite it from then
      // on.
      std::lock_guard guard(lock);
      made[slot] = kEmpty;
      taken = p + 1;
      room.notify_one();
    }
  };
  // The taker is the last task because RunTasks runs that one on the calling thread.
  RunTasks(makers + 1, [&](std::size_t task) {
    try {
      if (task < makers) {
        makePieces();
      } else {
        takePieces();
      }
    } catch (...) {
      // Wakes the waiting threads first; otherwise RunTasks would wait for them forever and never
      // rethrow.
      stop();
      throw;
    }
  });
  return result;
}
