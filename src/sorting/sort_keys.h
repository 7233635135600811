// The keys the tag editor's Sort orders sayings by, and their ranks: one integer per saying that
// compares as its key does, so that the quicksort compares integers instead of texts and keeps
// the order of equal keys that it gives on the keys themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sorting/sorting.h"
#include "text/text.h"

// The sort key of a saying: without its trailing blanks and NULs, from its first letter (CP437:
// A-Z or a-z; UTF-8: a letter of any script), with its case folded (CP437: a-z as A-Z, byte for
// byte; UTF-8: each character FoldCase'd, a byte that is no character kept as it is). Keys are
// compared byte by byte (CompareKeys). A saying without a letter has the key "\xFF", which sorts
// behind every key that starts with a letter.
std::string SortKey(std::string_view entry, Encoding encoding);

// The sayings to rank: entry(k) is saying k, from 1 to count. entry is called from several
// threads at once, and the texts it gives must stay as they are until KeyRanks returns.
struct KeySource {
  int64_t count = 0;
  std::function<std::string_view(int64_t)> entry;
  Encoding encoding = Encoding::kCp437;
};

// Puts at ranked[k - 1], for each saying k, its rank (the number of sayings whose keys sort
// before its own: equal keys get equal ranks, and two ranks compare as their keys do) and k - 1,
// as SortRanked takes them. ranked holds source.count items, which may be memory never written:
// each is written once, by the thread that ranks it, so no thread has to clear them first.
// Works on up to `threads` threads, with the same result on any number. count must be below
// 2^31. Besides ranked it holds 9 bytes a saying at most while it runs.
void KeyRanks(const KeySource& source, int threads, std::span<RankedItem> ranked);
