/*
 * Orders byte strings with or without ASCII case, sorts the front of a string vector in place
 * through callbacks on positions, and fills or shifts integer runs, each count capped at the
 * container's size.
 */
#include "services/sorting.h"

#include <cstring>

namespace {

// Only a-z change, so 'a' (97) becomes 65 and sorts before '_' (95); unsigned bytes keep codes
// from 128 up after ASCII.
uint8_t FoldUpper(char ch) {
  auto b = static_cast<uint8_t>(ch);
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

int CompareLengths(std::size_t a, std::size_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int CompareKeys(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  // An empty view may hold a null pointer, which memcmp must not be given.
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
        // Strings differing only in case give 0, so neither goes before the other in either
        // direction.
        int c = CompareKeysNoCase(at(a), at(b));
        return descending ? c > 0 : c < 0;
      },
      [&](int64_t a, int64_t b) { at(a).swap(at(b)); });
}

void FillSequence(std::span<int32_t> ints, int32_t start, int64_t count) {
  count = std::min(count, static_cast<int64_t>(ints.size()));
  for (int64_t i = 0; i < count; ++i)
    ints[static_cast<std::size_t>(i)] = start + static_cast<int32_t>(i);
}

void AddToAll(std::span<int32_t> ints, int32_t delta, int64_t count) {
  // A negative count stays negative here, and the loop then changes nothing.
  count = std::min(count, static_cast<int64_t>(ints.size()));
  for (int64_t i = 0; i < count; ++i) ints[static_cast<std::size_t>(i)] += delta;
}
