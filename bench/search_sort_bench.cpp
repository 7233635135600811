// The string services under the editor's F and S, alone: wildcard search and index sort over a
// million generated tag lines held in memory. (The editor's commands, beside grep and sort on the
// same files, are in editor_bench.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/sorting.h"
#include "services/strings.h"
#include "taggen.h"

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

  Data() {
    text = GenerateTagText(kLines);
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
