/*
 * Checks key comparison, the two sorts built around it, and the helpers that fill, shift and close
 * up arrays. SortStrings reorders the strings themselves and ignores case, while IndexSort
 * reorders a list of positions, respects case and leaves the keys alone. An index must hold the
 * positions 0 to n - 1 before IndexSort runs, which is what FillSequence provides. Fixed tables
 * pin down the order of equal keys and the odd counts, and a random test checks order and
 * completeness on larger inputs.
 */
#include "services/sorting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(CompareKeys, Table) {
  struct Case {
    std::string a, b;
    // Bytes compare unsigned. '[' (5Bh) lies below 'a' (61h), but folding turns 'a' into 'A'
    // (41h), which puts '[' above it and flips the sign.
    int withCase, noCase;  // the sign of each result
  };
  const Case cases[] = {
      {"a", "b", -1, -1},    {"ab", "a", 1, 1},      {"", "", 0, 0},
      {"", "a", -1, -1},     {"abc", "ABC", 1, 0},   {"a", "B", 1, -1},
      {"[", "a", -1, 1},     {"\x80", "a", 1, 1},    {"\xE1", "\xC1", 1, 1},  // only a to z fold
      {"AB", "ABC", -1, -1}, {"same", "same", 0, 0},
  };
  // Just the sign of a comparison is checked, so the functions may return any positive or negative
  // number.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(CompareKeys(c.a, c.b)), c.withCase) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareKeysNoCase(c.a, c.b)), c.noCase) << c.a << " " << c.b;
  }
}

// The count limits the sort to the first elements: with 2, "d", "c", "b", "a" becomes "c", "d",
// "b", "a". A count of 0 or below changes nothing.
TEST(SortStrings, Table) {
  struct Case {
    Strings in;
    int64_t count;
    int descending;
    Strings out;
  };
  const Case cases[] = {
      {{"b", "A", "a"}, 3, 0, {"a", "A", "b"}},  // equal keys in the quicksort's order
      {{"ABC", "AB"}, 2, 0, {"AB", "ABC"}},
      {{"a", "c", "B"}, 3, -1, {"c", "B", "a"}},
      {{"z", "\x80", "["}, 3, 0, {"z", "[", "\x80"}},
      {{"d", "c", "b", "a"}, 2, 0, {"c", "d", "b", "a"}},
      {{"x"}, 0, 0, {"x"}},
      {{"b", "a"}, -1, 0, {"b", "a"}},
      {{"b", "a"}, 5, 0, {"a", "b"}},  // a count past the end stops at the end
      {{}, 1, 0, {}},
  };
  for (const Case& c : cases) {
    Strings s = c.in;
    SortStrings(s, c.count, c.descending);
    EXPECT_EQ(s, c.out);
  }
}

TEST(IndexSort, OrdersTheIndexAndLeavesTheKeys) {
  struct Case {
    Strings keys;
    int descending;
    // Entry i is the position of the key that comes i-th: for "AB", "ABC", "A" ascending it is 2,
    // 0, 1.
    std::vector<int32_t> index;
  };
  const Case cases[] = {
      {{"B", "A", "A"}, 0, {2, 1, 0}},  // not stable: the first pass swaps the ends
      {{"b", "A", "a"}, 0, {1, 2, 0}},  // with case: A < a < b
      {{"AB", "ABC", "A"}, 0, {2, 0, 1}}, {{"AB", "ABC", "A"}, -1, {1, 0, 2}}, {{"x"}, 0, {0}},
  };
  for (const Case& c : cases) {
    Strings keys = c.keys;
    std::vector<int32_t> index(keys.size());
    FillSequence(index, 0, static_cast<int64_t>(index.size()));
    IndexSort(keys, index, static_cast<int64_t>(index.size()), c.descending);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(keys, c.keys);
  }
}

// Many equal keys and runs exercise every branch of the partition; the result must be an
// ordered permutation however the equal keys fall.
TEST(Sorting, RandomInputsComeOutOrdered) {
  const Strings pool{"b", "B", "a", "ab", "AB", "Ab", "", "abc", "\x80", "z", "[", "A"};
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    int n = std::uniform_int_distribution<int>(0, 400)(rng);
    // Keys come from the first spread + 1 entries of the pool. A spread of 0 makes them all "b",
    // the extreme case of equal keys.
    std::size_t spread = std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng);
    Strings keys(static_cast<std::size_t>(n));
    for (std::string& k : keys)
      k = pool[std::uniform_int_distribution<std::size_t>(0, spread)(rng)];
    for (int descending : {0, -1}) {
      std::vector<int32_t> index(keys.size());
      FillSequence(index, 0, n);
      IndexSort(keys, index, n, descending);
      // Sorted, the index must again be 0 to n - 1, which shows that no position was lost or
      // doubled.
      std::vector<int32_t> seen = index;
      std::sort(seen.begin(), seen.end());
      std::vector<int32_t> all(keys.size());
      FillSequence(all, 0, n);
      ASSERT_EQ(seen, all);
      for (int i = 1; i < n; ++i) {
        int c = CompareKeys(keys[index[i - 1]], keys[index[i]]);
        ASSERT_TRUE(descending ? c >= 0 : c <= 0) << round << " at " << i;
      }

      Strings sorted = keys;
      SortStrings(sorted, n, descending);
      // Sorting both copies the same way compares their contents regardless of order, so a lost or
      // repeated string is found.
      Strings a = sorted, b = keys;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b);
      for (int i = 1; i < n; ++i) {
        // Has to be the comparison without case: SortStrings puts "a" before "B", which
        // CompareKeys would call out of order.
        int c = CompareKeysNoCase(sorted[i - 1], sorted[i]);
        ASSERT_TRUE(descending ? c >= 0 : c <= 0) << round << " at " << i;
      }
    }
  }
}

TEST(ArrayServices, FillAndAdd) {
  std::vector<int32_t> ints{9, 9, 9, 9, 9};
  // Start value, then count: 5, 6, 7 go into the first three elements. AddToAll likewise takes the
  // amount before the count, and a count of 0 changes nothing in either.
  FillSequence(ints, 5, 3);
  EXPECT_EQ(ints, (std::vector<int32_t>{5, 6, 7, 9, 9}));
  AddToAll(ints, 1, 4);
  EXPECT_EQ(ints, (std::vector<int32_t>{6, 7, 8, 10, 9}));
  AddToAll(ints, 100, 0);
  FillSequence(ints, 0, 0);
  EXPECT_EQ(ints, (std::vector<int32_t>{6, 7, 8, 10, 9}));
}

// The count elements from first on move up by one, and the value takes the free place. The string
// that stood at first + count is overwritten and handed back in value, as "spare" is, so that slot
// must exist within the vector.
TEST(ArrayServices, InsertFront) {
  struct Case {
    Strings in;
    std::size_t first, count;
    Strings out;
    std::string valueAfter;
  };
  const Case cases[] = {
      {{"x", "y", ""}, 0, 2, {"new", "x", "y"}, ""},
      {{"a", "x", "y", "", "z"}, 1, 2, {"a", "new", "x", "y", "z"}, ""},
      {{"x", "spare"}, 0, 1, {"new", "x"}, "spare"},
      {{"x", "y"}, 1, 0, {"x", "new"}, "y"},
  };
  for (const Case& c : cases) {
    Strings s = c.in;
    std::string value = "new";
    InsertFront(s, c.first, value, c.count);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(value, c.valueAfter);
  }
}

// Here n is how many elements behind at move down, not how many are removed. RemoveString puts the
// removed string into the gap: at 1 with n = 2, "b" ends up at index 3. RemoveElements leaves the
// last moved value standing twice, giving 1, 3, 4, 4, 5. With n of 0 or below nothing moves.
TEST(ArrayServices, RemoveStringAndRemoveElements) {
  struct Case {
    std::size_t at;
    int64_t n;
    Strings strings;
    std::vector<int> ints;
  };
  const Case cases[] = {
      {1, 2, {"a", "c", "d", "b", "e"}, {1, 3, 4, 4, 5}},
      {0, 4, {"b", "c", "d", "e", "a"}, {2, 3, 4, 5, 5}},
      {3, 1, {"a", "b", "c", "e", "d"}, {1, 2, 3, 5, 5}},
      {1, 0, {"a", "b", "c", "d", "e"}, {1, 2, 3, 4, 5}},
      {1, -2, {"a", "b", "c", "d", "e"}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Strings s{"a", "b", "c", "d", "e"};
    RemoveString(s, c.at, c.n);
    EXPECT_EQ(s, c.strings) << c.at << " " << c.n;
    std::vector<int> ints{1, 2, 3, 4, 5};
    RemoveElements(ints, c.at, c.n);
    EXPECT_EQ(ints, c.ints) << c.at << " " << c.n;
  }
}

}  // namespace
