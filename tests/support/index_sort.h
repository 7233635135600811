// Array services the tests and benchmarks build their expected orders with, on the program's
// quicksort (sorting/sorting.h): an index sort of keys that stay in place, the sequences it starts
// from, and moves of array entries by exchanges.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "sorting/sorting.h"

// Orders the first count entries of index (0-based key numbers) so that the keys they name are
// ascending (descending when non-zero), comparing key numbers with compare(a, b) -> <0, 0, >0.
// The keys are not moved; a count past the end of index stops at its end.
template <class Compare>
void IndexSortBy(std::span<int32_t> index, int64_t count, int descending, Compare compare) {
  count = std::min(count, static_cast<int64_t>(index.size()));
  auto before = [&](int64_t a, int64_t b) {
    int c = compare(index[static_cast<std::size_t>(a)], index[static_cast<std::size_t>(b)]);
    return descending ? c > 0 : c < 0;
  };
  auto swap = [&](int64_t a, int64_t b) {
    std::swap(index[static_cast<std::size_t>(a)], index[static_cast<std::size_t>(b)]);
  };
  QuickSortPositions(count, before, swap);
}

// IndexSortBy over a key array, comparing bytes with case (CompareKeys).
template <class Keys>
void IndexSort(const Keys& keys, std::span<int32_t> index, int64_t count, int descending) {
  IndexSortBy(index, count, descending, [&](int32_t a, int32_t b) {
    return CompareKeys(std::string_view(keys[static_cast<std::size_t>(a)]),
                       std::string_view(keys[static_cast<std::size_t>(b)]));
  });
}

// start, start + 1, ... into the first count entries.
inline void FillSequence(std::span<int32_t> ints, int32_t start, int64_t count) {
  count = std::min(count, static_cast<int64_t>(ints.size()));
  for (int64_t i = 0; i < count; ++i)
    ints[static_cast<std::size_t>(i)] = start + static_cast<int32_t>(i);
}
// Adds delta to each of the first count entries.
inline void AddToAll(std::span<int32_t> ints, int32_t delta, int64_t count) {
  count = std::min(count, static_cast<int64_t>(ints.size()));
  for (int64_t i = 0; i < count; ++i) ints[static_cast<std::size_t>(i)] += delta;
}

// The count entries from `first` each move one place on, value becomes the entry at first, and
// value receives the spare entry behind the last moved one (which must exist). Exchanges only.
template <class T>
void InsertFront(std::vector<T>& array, std::size_t first, T& value, std::size_t count) {
  using std::swap;
  swap(value, array[first + count]);
  std::rotate(array.begin() + static_cast<std::ptrdiff_t>(first),
              array.begin() + static_cast<std::ptrdiff_t>(first + count),
              array.begin() + static_cast<std::ptrdiff_t>(first + count + 1));
}

// The n entries after `at` each move one place towards it and the entry at `at` goes to the
// last of those places. Nothing for n < 1. Exchanges only.
template <class T>
void RemoveString(std::vector<T>& array, std::size_t at, int64_t n) {
  if (n < 1) return;
  auto begin = array.begin() + static_cast<std::ptrdiff_t>(at);
  std::rotate(begin, begin + 1, begin + static_cast<std::ptrdiff_t>(n) + 1);
}
