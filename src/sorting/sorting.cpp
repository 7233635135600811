#include "sorting/sorting.h"

#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "parallel/parallel.h"

namespace {

uint8_t FoldUpper(char ch) {
  auto b = static_cast<uint8_t>(ch);
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

int CompareLengths(std::size_t a, std::size_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// A thread adds its comparisons to the shared count after this many, so that the count costs
// next to nothing and still stops a run soon after it passes the budget.
constexpr int64_t kChargeEvery = int64_t{1} << 16;

// Below this many items a range is sorted by the thread that split it off; above, it is offered
// to every thread.
constexpr int64_t kSmallestShared = 4096;

// Fewer items than this are sorted on one thread.
constexpr int64_t kSmallestParallel = int64_t{1} << 15;

using Range = std::pair<int64_t, int64_t>;

// The state the threads of one SortRanked share.
struct SharedSort {
  std::span<RankedItem> items;
  int64_t budget = 0;
  int64_t shareAbove = 0;  // ranges longer than this go to `offered`
  std::atomic<int64_t> comparisons{0};
  std::atomic<bool> overBudget{false};
  std::mutex lock;
  std::condition_variable changed;  // a range offered, the last range done, or over budget
  std::vector<Range> offered;
  int working = 0;  // threads sorting a range they took from `offered`
};

// Adds a thread's comparisons to the shared count; false once the count has passed the budget.
bool Charge(SharedSort& sort, int64_t& comparisons) {
  const int64_t total = sort.comparisons.fetch_add(comparisons) + comparisons;
  comparisons = 0;
  if (total > sort.budget && !sort.overBudget.load()) {
    {
      std::lock_guard guard(sort.lock);
      sort.overBudget.store(true);
    }
    sort.changed.notify_all();
  }
  return !sort.overBudget.load();
}

// The first position from i on, at most hi, whose rank is not below the pivot's; one must be
// there. Four ranks are compared at a time where four are left: that branch goes one way
// nearly always, where the plain scan's exit is a guess at every item.
int64_t ScanUp(const RankedItem* items, int64_t i, int64_t hi, int32_t pivot) {
  for (; i + 3 <= hi; i += 4) {
    const unsigned stops = static_cast<unsigned>(items[i].rank >= pivot) |
                           static_cast<unsigned>(items[i + 1].rank >= pivot) << 1 |
                           static_cast<unsigned>(items[i + 2].rank >= pivot) << 2 |
                           static_cast<unsigned>(items[i + 3].rank >= pivot) << 3;
    if (stops != 0) return i + std::countr_zero(stops);
  }
  while (items[i].rank < pivot) ++i;
  return i;
}

// The last position from j down, at least lo, whose rank is not above the pivot's.
int64_t ScanDown(const RankedItem* items, int64_t j, int64_t lo, int32_t pivot) {
  for (; j - 3 >= lo; j -= 4) {
    const unsigned stops = static_cast<unsigned>(items[j].rank <= pivot) |
                           static_cast<unsigned>(items[j - 1].rank <= pivot) << 1 |
                           static_cast<unsigned>(items[j - 2].rank <= pivot) << 2 |
                           static_cast<unsigned>(items[j - 3].rank <= pivot) << 3;
    if (stops != 0) return j - std::countr_zero(stops);
  }
  while (pivot < items[j].rank) --j;
  return j;
}

// QuickSortPartition over ranked items, with the same exchanges, result and count of
// comparisons (each scan compares every item it passes and the one it stops at). The item the
// pivot follows always holds the pivot's rank, so the rank is compared as a value.
std::pair<int64_t, int64_t> PartitionRanked(RankedItem* items, int64_t lo, int64_t hi,
                                            int64_t& comparisons) {
  const int32_t pivot = items[(lo + hi) / 2].rank;
  int64_t i = lo, j = hi;
  do {
    const int64_t up = ScanUp(items, i, hi, pivot);
    const int64_t down = ScanDown(items, j, lo, pivot);
    comparisons += up - i + 1 + j - down + 1;
    i = up;
    j = down;
    if (i < j) std::swap(items[i], items[j]);
    if (i <= j) {
      ++i;
      --j;
    }
  } while (i <= j);
  return {i, j};
}

// One thread's part of a SortRanked: takes offered ranges and sorts them, offering the long
// right-hand parts of its partitions to the other threads, until every range is sorted or the
// budget is spent.
void SortOfferedRanges(SharedSort& sort) {
  RankedItem* items = sort.items.data();
  int64_t comparisons = 0;
  std::vector<Range> own;
  for (;;) {
    {
      std::unique_lock guard(sort.lock);
      sort.changed.wait(guard, [&] {
        return !sort.offered.empty() || sort.working == 0 || sort.overBudget.load();
      });
      if (sort.offered.empty() || sort.overBudget.load()) return;
      own.push_back(sort.offered.back());
      sort.offered.pop_back();
      ++sort.working;
    }
    while (!own.empty() && !sort.overBudget.load()) {
      auto [lo, hi] = own.back();
      own.pop_back();
      while (lo < hi) {
        const auto [i, j] = PartitionRanked(items, lo, hi, comparisons);
        if (comparisons >= kChargeEvery && !Charge(sort, comparisons)) break;
        if (i < hi && hi - i + 1 > sort.shareAbove) {
          {
            std::lock_guard guard(sort.lock);
            sort.offered.emplace_back(i, hi);
          }
          sort.changed.notify_one();
        } else if (i < hi) {
          own.emplace_back(i, hi);
        }
        hi = j;
      }
    }
    own.clear();
    Charge(sort, comparisons);
    bool last = false;
    {
      std::lock_guard guard(sort.lock);
      last = --sort.working == 0 && sort.offered.empty();
    }
    if (last) sort.changed.notify_all();
  }
}

}  // namespace

int64_t QuickSortBudget(int64_t count) {
  if (count < 2) return 0;
  const auto log2 = static_cast<int64_t>(std::bit_width(static_cast<uint64_t>(count - 1)));
  return std::max(count * (2 * log2 + 16), kQuickSortFloor);
}

QuickSortRun SortRanked(std::span<RankedItem> items, int threads) {
  const auto count = static_cast<int64_t>(items.size());
  QuickSortRun run;
  if (count < 2) return run;
  SharedSort sort;
  sort.items = items;
  sort.budget = QuickSortBudget(count);
  if (count < kSmallestParallel) threads = 1;
  threads = std::max(threads, 1);
  sort.shareAbove = threads == 1 ? count : std::max(kSmallestShared, count / (8 * threads));
  sort.offered.emplace_back(0, count - 1);
  RunTasks(static_cast<std::size_t>(threads), [&](std::size_t) { SortOfferedRanges(sort); });
  run.comparisons = sort.comparisons.load();
  // The count is complete once every thread has ended, so the choice does not depend on how
  // the threads ran: the quicksort's order when it stayed within budget, else rank and entry.
  run.overBudget = sort.overBudget.load() || run.comparisons > sort.budget;
  if (run.overBudget) {
    int64_t fallback = 0;
    std::sort(items.begin(), items.end(), [&](const RankedItem& a, const RankedItem& b) {
      ++fallback;
      return a.rank != b.rank ? a.rank < b.rank : a.entry < b.entry;
    });
    run.comparisons += fallback;
  }
  return run;
}

int CompareKeys(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    int c = std::memcmp(a.data(), b.data(), common);  // memcmp compares unsigned bytes
    if (c != 0) return c;
  }
  return CompareLengths(a.size(), b.size());
}

int CompareKeysNoCase(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    int c = FoldUpper(a[i]) - FoldUpper(b[i]);
    if (c != 0) return c;
  }
  return CompareLengths(a.size(), b.size());
}

void SortStrings(std::vector<std::string>& strings, int64_t count, int descending) {
  count = std::min(count, static_cast<int64_t>(strings.size()));
  auto at = [&](int64_t i) -> std::string& { return strings[static_cast<std::size_t>(i)]; };
  QuickSortPositions(
      count,
      [&](int64_t a, int64_t b) {
        int c = CompareKeysNoCase(at(a), at(b));
        return descending ? c > 0 : c < 0;
      },
      [&](int64_t a, int64_t b) { at(a).swap(at(b)); });
}
