#include "sorting/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "parallel/parallel.h"
#include "support/index_sort.h"

namespace {

using Strings = std::vector<std::string>;

// The quicksort of the keyboard and string services, written out step by step without the
// program's code: the reference whose order the bounded and parallel sorts must keep. Returns
// its comparisons.
template <class T, class Less>
int64_t PlainQuickSort(std::vector<T>& items, Less less) {
  int64_t comparisons = 0;
  if (items.empty()) return 0;
  auto before = [&](int64_t a, int64_t b) {
    ++comparisons;
    return less(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
  };
  std::vector<std::pair<int64_t, int64_t>> pending;
  int64_t lo = 0, hi = static_cast<int64_t>(items.size()) - 1;
  for (;;) {
    int64_t mid = (lo + hi) / 2, i = lo, j = hi;
    do {
      while (before(i, mid)) ++i;
      while (before(mid, j)) --j;
      if (i < j) {
        std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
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
    if (i < hi) pending.emplace_back(i, hi);
    if (lo < j) {
      hi = j;
      continue;
    }
    if (pending.empty()) return comparisons;
    std::tie(lo, hi) = pending.back();
    pending.pop_back();
  }
}

// Keys against the middle pivot: every partition finds the largest key of its range in the
// middle, so that each one only moves that key to the end.
std::vector<int32_t> MiddlePivotKiller(int32_t count) {
  std::vector<int32_t> key(static_cast<std::size_t>(count));
  std::vector<int32_t> at(static_cast<std::size_t>(count));  // which item stands at a place
  for (int32_t p = 0; p < count; ++p) at[static_cast<std::size_t>(p)] = p;
  for (int32_t hi = count - 1; hi > 0; --hi) {
    const auto mid = static_cast<std::size_t>(hi / 2);
    key[static_cast<std::size_t>(at[mid])] = hi;
    std::swap(at[mid], at[static_cast<std::size_t>(hi)]);
  }
  return key;
}

// Keys with `distinct` values, in a random order, or ascending or descending.
std::vector<int32_t> SomeKeys(std::mt19937& rng, int32_t count, int32_t distinct, int shape) {
  std::vector<int32_t> keys(static_cast<std::size_t>(count));
  for (int32_t& k : keys) k = std::uniform_int_distribution<int32_t>(0, distinct - 1)(rng);
  if (shape == 1) std::sort(keys.begin(), keys.end());
  if (shape == 2) std::sort(keys.rbegin(), keys.rend());
  return keys;
}

std::vector<RankedItem> Ranked(const std::vector<int32_t>& keys) {
  std::vector<RankedItem> items(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) items[i] = {keys[i], static_cast<int32_t>(i)};
  return items;
}

bool RankLess(const RankedItem& a, const RankedItem& b) {
  return a.rank < b.rank;
}

std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<RankedItem>& items) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const RankedItem& item : items) pairs.emplace_back(item.rank, item.entry);
  return pairs;
}

// The sorts of the program keep the plain quicksort's order exactly, equal keys included, on
// inputs of every shape an ordinary list has: random, with many or few equal keys, sorted,
// reversed, all alike. The parallel sort does so on any number of threads.
TEST(QuickSort, KeepsThePlainOrderOfEqualKeys) {
  std::mt19937 rng(11);
  const int32_t sizes[] = {1, 2, 3, 5, 17, 100, 1000, 40000, 200000};
  for (int32_t n : sizes) {
    for (int32_t distinct : {1, 2, 10, std::max(n / 10, 1), n}) {
      for (int shape : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message()
                     << n << " keys, " << distinct << " values, shape " << shape);
        const std::vector<int32_t> keys = SomeKeys(rng, n, distinct, shape);
        std::vector<RankedItem> expected = Ranked(keys);
        const int64_t plainComparisons = PlainQuickSort(expected, RankLess);

        std::vector<int32_t> index(keys.size());
        FillSequence(index, 0, n);
        IndexSortBy(index, n, 0, [&](int32_t a, int32_t b) {
          return (keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)]) -
                 (keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)]);
        });
        std::vector<int32_t> expectedIndex;
        for (const RankedItem& item : expected) expectedIndex.push_back(item.entry);
        ASSERT_EQ(index, expectedIndex);

        for (int threads : {1, 3, UsableCores()}) {
          std::vector<RankedItem> items = Ranked(keys);
          const QuickSortRun run = SortRanked(items, threads);
          ASSERT_FALSE(run.overBudget) << threads << " threads";
          ASSERT_EQ(Pairs(items), Pairs(expected)) << threads << " threads";
          // The same comparisons, however they were made: the budget is spent as the plain
          // quicksort would spend it (which partitions even a single item).
          if (n > 1) {
            ASSERT_EQ(run.comparisons, plainComparisons) << threads << " threads";
          }
        }
      }
    }
  }
}

// An order arranged against the middle pivot makes the plain quicksort quadratic. At a size where
// it passes the budget, the parallel sort stops within a small multiple of a random order's
// comparisons and puts equal ranks in the order of their entries.
TEST(QuickSort, AnOrderAgainstThePivotCannotStallTheRankedSort) {
  {
    // The arrangement does defeat the plain quicksort: about n * n / 2 comparisons.
    std::vector<RankedItem> small = Ranked(MiddlePivotKiller(2000));
    EXPECT_GT(PlainQuickSort(small, RankLess), int64_t{2000} * 2000 / 4);
  }
  constexpr int32_t kCount = int32_t{1} << 22;  // where n (2 log2 n + 16) passes the floor
  ASSERT_GT(QuickSortBudget(kCount), kQuickSortFloor);
  std::mt19937 rng(5);
  std::vector<RankedItem> random = Ranked(SomeKeys(rng, kCount, kCount, 0));
  const QuickSortRun ordinary = SortRanked(random, UsableCores());
  ASSERT_FALSE(ordinary.overBudget);
  for (int threads : {1, UsableCores()}) {
    std::vector<RankedItem> items = Ranked(MiddlePivotKiller(kCount));
    const QuickSortRun run = SortRanked(items, threads);
    EXPECT_TRUE(run.overBudget);
    EXPECT_LT(run.comparisons, 6 * ordinary.comparisons) << threads << " threads";
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.entry < b.entry;
    }));
  }
}

// McIlroy's adversary makes up the keys while the sort runs, always so that the pivot is the
// worst choice; the position sort under SortStrings and IndexSort stops it at the budget (the
// floor, at this size) plus one partition, and its result is still in order.
TEST(QuickSort, McIlroysAdversaryCannotStallThePositionSort) {
  constexpr int64_t kCount = 40000;  // quadratic, it would take 800 million comparisons
  struct Adversary {
    std::vector<int64_t> value;  // of each item; `gas` while not yet decided
    int64_t gas = kCount, solid = 0, candidate = 0;
    int64_t comparisons = 0;
    bool Less(int64_t x, int64_t y) {
      ++comparisons;
      auto& vx = value[static_cast<std::size_t>(x)];
      auto& vy = value[static_cast<std::size_t>(y)];
      if (vx == gas && vy == gas) (x == candidate ? vx : vy) = solid++;
      if (vx == gas) {
        candidate = x;
      } else if (vy == gas) {
        candidate = y;
      }
      return vx < vy;
    }
  };
  std::vector<int64_t> items(kCount);
  for (int64_t i = 0; i < kCount; ++i) items[static_cast<std::size_t>(i)] = i;
  Adversary adversary;
  adversary.value.assign(kCount, adversary.gas);
  QuickSortPositions(
      kCount,
      [&](int64_t a, int64_t b) {
        return adversary.Less(items[static_cast<std::size_t>(a)],
                              items[static_cast<std::size_t>(b)]);
      },
      [&](int64_t a, int64_t b) {
        std::swap(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
      });
  for (std::size_t i = 1; i < items.size(); ++i)
    ASSERT_LE(adversary.value[static_cast<std::size_t>(items[i - 1])],
              adversary.value[static_cast<std::size_t>(items[i])]);
  const int64_t heapSort = 2 * kCount * 17;  // 2 n log2 n and then some
  EXPECT_GT(adversary.comparisons, QuickSortBudget(kCount));
  EXPECT_LT(adversary.comparisons, QuickSortBudget(kCount) + 2 * kCount + heapSort);
}

// Orders that are only unlucky for the middle pivot stay exact: a sorted list followed by the
// same words in capitals (past n (2 log2 n + 16) comparisons at 102 lines) and a list that rises
// and then falls, sorted by S's ranks, by IndexSort and by SortStrings, each against the plain
// quicksort.
TEST(QuickSort, UnluckyOrdersKeepThePlainOrder) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::vector<Strings> inputs;
  Strings recased;
  for (int w = 0; w < 51; ++w)
    recased.push_back(std::string(1, static_cast<char>('a' + w / 26)) +
                      static_cast<char>('a' + w % 26) + "aa");
  for (int w = 0; w < 51; ++w) recased.push_back(upper(recased[static_cast<std::size_t>(w)]));
  inputs.push_back(recased);
  for (int n = 105; n <= 1499; n += n < 200 ? 1 : 97) {
    Strings riseFall;
    for (int k = 0; k < n; ++k) {
      const int height = k < n / 2 ? k : n - k;
      riseFall.push_back((k % 3 == 0 ? "N" : "n") + std::to_string(10000 + height) + ".tag");
    }
    inputs.push_back(riseFall);
  }
  for (const Strings& words : inputs) {
    SCOPED_TRACE(testing::Message() << words.size() << " words from " << words.front());
    const auto n = static_cast<int64_t>(words.size());
    // By case-folded keys, the ranks S sorts.
    Strings keys;
    for (const std::string& w : words) keys.push_back(upper(w));
    std::vector<int32_t> expected(words.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int32_t>(i);
    const int64_t comparisons = PlainQuickSort(expected, [&](int32_t a, int32_t b) {
      return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    if (n == 102) {
      ASSERT_GT(comparisons, n * (2 * 7 + 16));  // past the old budget
    }
    Strings sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<RankedItem> items(words.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto rank = std::lower_bound(sorted.begin(), sorted.end(), keys[i]) - sorted.begin();
      items[i] = {static_cast<int32_t>(rank), static_cast<int32_t>(i)};
    }
    EXPECT_FALSE(SortRanked(items, 1).overBudget);
    std::vector<int32_t> ranked;
    for (const RankedItem& item : items) ranked.push_back(item.entry);
    EXPECT_EQ(ranked, expected);

    std::vector<int32_t> index(words.size());
    FillSequence(index, 0, n);
    IndexSort(keys, index, n, 0);
    EXPECT_EQ(index, expected);

    Strings names = words;
    SortStrings(names, n, 0);
    Strings expectedNames;
    for (int32_t k : expected) expectedNames.push_back(words[static_cast<std::size_t>(k)]);
    EXPECT_EQ(names, expectedNames);
  }
}

TEST(CompareKeys, Table) {
  struct Case {
    std::string a, b;
    int withCase, noCase;  // the sign of each result
  };
  const Case cases[] = {
      {"a", "b", -1, -1},    {"ab", "a", 1, 1},      {"", "", 0, 0},
      {"", "a", -1, -1},     {"abc", "ABC", 1, 0},   {"a", "B", 1, -1},
      {"[", "a", -1, 1},     {"\x80", "a", 1, 1},    {"\xE1", "\xC1", 1, 1},  // only a to z fold
      {"AB", "ABC", -1, -1}, {"same", "same", 0, 0},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(CompareKeys(c.a, c.b)), c.withCase) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareKeysNoCase(c.a, c.b)), c.noCase) << c.a << " " << c.b;
  }
}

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
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    int n = std::uniform_int_distribution<int>(0, 400)(rng);
    std::size_t spread = std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng);
    Strings keys(static_cast<std::size_t>(n));
    for (std::string& k : keys)
      k = pool[std::uniform_int_distribution<std::size_t>(0, spread)(rng)];
    for (int descending : {0, -1}) {
      std::vector<int32_t> index(keys.size());
      FillSequence(index, 0, n);
      IndexSort(keys, index, n, descending);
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
      Strings a = sorted, b = keys;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b);
      for (int i = 1; i < n; ++i) {
        int c = CompareKeysNoCase(sorted[i - 1], sorted[i]);
        ASSERT_TRUE(descending ? c >= 0 : c <= 0) << round << " at " << i;
      }
    }
  }
}

TEST(ArrayServices, FillAndAdd) {
  std::vector<int32_t> ints{9, 9, 9, 9, 9};
  FillSequence(ints, 5, 3);
  EXPECT_EQ(ints, (std::vector<int32_t>{5, 6, 7, 9, 9}));
  AddToAll(ints, 1, 4);
  EXPECT_EQ(ints, (std::vector<int32_t>{6, 7, 8, 10, 9}));
  AddToAll(ints, 100, 0);
  FillSequence(ints, 0, 0);
  EXPECT_EQ(ints, (std::vector<int32_t>{6, 7, 8, 10, 9}));
}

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
    RemoveElements(std::span(ints), c.at, c.n);
    EXPECT_EQ(ints, c.ints) << c.at << " " << c.n;
  }
}

}  // namespace
