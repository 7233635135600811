// Sorting and array services. Every sort uses one quicksort whose order for equal keys callers
// rely on (it is not stable): the middle element is the pivot and follows its exchanges, and the
// right-hand part of every partition waits on a stack of pending ranges. An order arranged against
// that pivot is caught by a budget of comparisons and sorted another way in n log n; the budget
// is generous enough that no ordinary list of any size reaches it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// Byte-wise comparison of two keys: the first difference decides by unsigned byte value, a key
// that is the beginning of the other comes first. <0, 0 or >0.
int CompareKeys(std::string_view a, std::string_view b);
// As CompareKeys with a-z compared as A-Z.
int CompareKeysNoCase(std::string_view a, std::string_view b);

// The comparisons the quicksort may make on count items before it gives up on its own order:
// the larger of n (2 ceil(log2 n) + 16) and kQuickSortFloor. Ordinary inputs take 1 to 1.7
// n log2 n, and orders that are merely unlucky for the middle pivot (a list that rises and
// then falls, a sorted list followed by its copy in capitals) stay far below the floor at the
// sizes where they are slow; only an order arranged against the pivot at large sizes passes it.
int64_t QuickSortBudget(int64_t count);
// The smallest budget: a fifth of a second or so of comparisons, whatever the count.
inline constexpr int64_t kQuickSortFloor = 200'000'000;

// One partition of the quicksort over positions lo to hi (lo < hi): the middle item is the
// pivot and follows its exchanges. Returns {i, j}: lo to j and i to hi are left to sort.
// before(a, b) tells whether the item at position a sorts before the item at position b;
// swap(a, b) exchanges the items at two positions.
template <class Before, class Swap>
std::pair<int64_t, int64_t> QuickSortPartition(int64_t lo, int64_t hi, Before& before, Swap& swap) {
  int64_t mid = (lo + hi) / 2, i = lo, j = hi;
  do {
    while (before(i, mid)) ++i;
    while (before(mid, j)) --j;
    if (i < j) {
      swap(i, j);
      if (mid == i) {
        mid = j;
      } else if (mid == j) {
        mid = i;
      }
    }
    if (i <= j) {
      ++i;
      --j;
    }
  } while (i <= j);
  return {i, j};
}

// A heap sort of positions 0 to count - 1: n log n comparisons whatever the order.
template <class Before, class Swap>
void HeapSortPositions(int64_t count, Before& before, Swap& swap) {
  auto siftDown = [&](int64_t root, int64_t end) {
    for (int64_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && before(child, child + 1)) ++child;
      if (!before(root, child)) return;
      swap(root, child);
    }
  };
  for (int64_t start = count / 2; start-- > 0;) siftDown(start, count);
  for (int64_t end = count - 1; end > 0; --end) {
    swap(0, end);
    siftDown(0, end);
  }
}

// The quicksort over positions 0 to count - 1 (before and swap as for QuickSortPartition). The
// right-hand part of every partition waits on a stack. When the comparisons pass
// QuickSortBudget(count), an order built against the pivot, the items are heap sorted instead:
// a quadratic run cannot happen, and every other input keeps the quicksort's own order.
template <class Before, class Swap>
void QuickSortPositions(int64_t count, Before before, Swap swap) {
  if (count < 1) return;
  const int64_t budget = QuickSortBudget(count);
  int64_t comparisons = 0;
  auto counted = [&](int64_t a, int64_t b) {
    ++comparisons;
    return before(a, b);
  };
  std::vector<std::pair<int64_t, int64_t>> pending;
  int64_t lo = 0, hi = count - 1;
  while (lo < hi || !pending.empty()) {
    if (lo >= hi) {
      std::tie(lo, hi) = pending.back();
      pending.pop_back();
    }
    const auto [i, j] = QuickSortPartition(lo, hi, counted, swap);
    if (comparisons > budget) {
      HeapSortPositions(count, before, swap);
      return;
    }
    if (i < hi) pending.emplace_back(i, hi);
    hi = j;
  }
}

// What a sort of ranked items did: its comparisons, and whether the quicksort passed its budget
// so that the items were put in order of rank and entry instead.
struct QuickSortRun {
  int64_t comparisons = 0;
  bool overBudget = false;
};

// An item to sort by rank that remembers where it came from.
struct RankedItem {
  int32_t rank = 0;
  int32_t entry = 0;
};

// QuickSortPositions over the items by rank, on up to `threads` threads: the parts of the range
// are sorted side by side once a partition has split them, and the result is the same on any
// number of threads. When the quicksort passes its budget the items are ordered by rank and then
// by entry instead (a deterministic n log n sort), so equal ranks keep the order of their entries.
QuickSortRun SortRanked(std::span<RankedItem> items, int threads);

// Sorts the first count strings in place, ascending (descending when non-zero), without regard
// to the case of a-z. Nothing happens for count < 1; a count past the end stops at the end.
void SortStrings(std::vector<std::string>& strings, int64_t count, int descending);

// The n elements after `at` each move one place towards it, overwriting the one at `at`; the last
// of those places keeps its old value. Nothing for n < 1.
template <class T>
void RemoveElements(std::span<T> array, std::size_t at, int64_t n) {
  if (n < 1) return;
  auto begin = array.begin() + static_cast<std::ptrdiff_t>(at);
  std::copy(begin + 1, begin + static_cast<std::ptrdiff_t>(n) + 1, begin);
}
