// The services under the editor's F and S, alone: wildcard search, the search pattern in both
// encodings, the ranking of sort keys and the quicksort over the ranks on one core and on all,
// and index sort, over a million generated tag lines held in memory. (The editor's commands,
// beside grep and sort on the same files, are in editor_bench.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/index_sort.h"
#include "parallel/parallel.h"
#include "sorting/sort_keys.h"
#include "sorting/sorting.h"
#include "taggen.h"
#include "text/cp437.h"
#include "text/search.h"
#include "text/strings.h"

namespace {

constexpr int64_t kLines = 1000000;

// The generated text, its lines without CR LF and the upper-cased lines as sort keys. Built once,
// outside every timed loop.
struct Data {
  std::string text;
  std::vector<std::string_view> lines;
  std::string upperText;
  std::vector<std::string_view> upperLines;
  std::vector<std::string> upperKeys;
  // The same lines in UTF-8, their CP437 characters as themselves.
  std::string utf8Text;
  std::vector<std::string_view> utf8Lines;

  Data() {
    text = GenerateTagText(kLines);
    for (char c : text) {
      if (static_cast<uint8_t>(c) < 0x80) {
        utf8Text += c;
      } else {
        AppendUtf8(utf8Text, Cp437ToUnicode(static_cast<uint8_t>(c)));
      }
    }
    utf8Lines = Split(utf8Text);
    upperText = text;
    UpperCaseInPlace(upperText);
    lines = Split(text);
    upperLines = Split(upperText);
    upperKeys.assign(upperLines.begin(), upperLines.end());
  }

  static std::vector<std::string_view> Split(std::string_view all) {
    std::vector<std::string_view> out;
    out.reserve(static_cast<std::size_t>(kLines));
    std::size_t from = 0;
    while (from < all.size()) {
      std::size_t end = all.find("\r\n", from);
      if (end == std::string_view::npos) end = all.size();
      out.push_back(all.substr(from, end - from));
      from = end + 2;
    }
    return out;
  }
};

Data& TheData() {
  static Data data;
  return data;
}

template <int (*Find)(int, std::string_view, std::string_view)>
void BM_Search(benchmark::State& state) {
  const Data& data = TheData();
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::string_view line : data.lines) found += Find(1, line, "sm?th") != 0;
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.text.size()));
}
BENCHMARK(BM_Search<FindWildNoCase>)->Name("FindWildNoCase_sm?th")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search<FindWild>)->Name("FindWild_sm?th")->Unit(benchmark::kMillisecond);

// One pass of the search pattern over every line, as F makes it on one core.
void BM_FindPattern(benchmark::State& state, Encoding encoding) {
  const Data& data = TheData();
  const SearchPattern pattern = MakeSearchPattern("sm?th", encoding, true);
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::string_view line : encoding == Encoding::kUtf8 ? data.utf8Lines : data.lines)
      found += ContainsPattern(pattern, line);
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.text.size()));
}
BENCHMARK_CAPTURE(BM_FindPattern, cp437, Encoding::kCp437)
    ->Name("FindPattern_sm?th_cp437")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindPattern, utf8, Encoding::kUtf8)
    ->Name("FindPattern_sm?th_utf8")
    ->Unit(benchmark::kMillisecond);

KeySource Lines(Encoding encoding) {
  const Data& data = TheData();
  const std::vector<std::string_view>& lines =
      encoding == Encoding::kUtf8 ? data.utf8Lines : data.lines;
  return {.count = static_cast<int64_t>(lines.size()),
          .entry = [&lines](int64_t k) { return lines[static_cast<std::size_t>(k - 1)]; },
          .encoding = encoding};
}

// The sort keys of S ranked, on `threads` threads (0: every usable core).
void BM_KeyRanks(benchmark::State& state, Encoding encoding) {
  const int threads = state.range(0) == 0 ? UsableCores() : static_cast<int>(state.range(0));
  const KeySource source = Lines(encoding);
  std::vector<RankedItem> items(static_cast<std::size_t>(source.count));
  for (auto _ : state) {
    KeyRanks(source, threads, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["threads"] = threads;
}
BENCHMARK_CAPTURE(BM_KeyRanks, cp437, Encoding::kCp437)
    ->Name("KeyRanks_cp437")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_KeyRanks, utf8, Encoding::kUtf8)
    ->Name("KeyRanks_utf8")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The quicksort of S over the ranks of the lines' keys, on `threads` threads (0: every core).
void BM_SortRanked(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? UsableCores() : static_cast<int>(state.range(0));
  const KeySource source = Lines(Encoding::kCp437);
  std::vector<RankedItem> ranked(static_cast<std::size_t>(source.count));
  KeyRanks(source, UsableCores(), ranked);
  std::vector<RankedItem> items;
  QuickSortRun run;
  for (auto _ : state) {
    state.PauseTiming();
    items = ranked;
    state.ResumeTiming();
    run = SortRanked(items, threads);
  }
  state.counters["threads"] = threads;
  state.counters["comparisons"] = static_cast<double>(run.comparisons);
}
BENCHMARK(BM_SortRanked)
    ->Name("SortRanked")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IndexSort(benchmark::State& state) {
  const Data& data = TheData();
  std::vector<int32_t> index(data.upperKeys.size());
  for (auto _ : state) {
    FillSequence(index, 0, static_cast<int64_t>(index.size()));
    IndexSort(data.upperKeys, index, static_cast<int64_t>(index.size()), 0);
    benchmark::DoNotOptimize(index.data());
  }
}
BENCHMARK(BM_IndexSort)->Name("IndexSort_upper_strings")->Unit(benchmark::kMillisecond);

void BM_IndexSortBy(benchmark::State& state) {
  const Data& data = TheData();
  const std::vector<std::string_view>& keys = data.upperLines;
  std::vector<int32_t> index(keys.size());
  for (auto _ : state) {
    FillSequence(index, 0, static_cast<int64_t>(index.size()));
    IndexSortBy(index, static_cast<int64_t>(index.size()), 0, [&](int32_t a, int32_t b) {
      return CompareKeys(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    });
    benchmark::DoNotOptimize(index.data());
  }
}
BENCHMARK(BM_IndexSortBy)->Name("IndexSortBy_upper_views")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
