// Wildcard search and index sort over a million generated tag lines, beside grep and sort doing
// the same on the same text in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/sorting.h"
#include "services/strings.h"
#include "taggen.h"

namespace {

constexpr int64_t kLines = 1000000;

// The generated text, its lines without CR LF, the upper-cased lines as sort keys, and the text
// as a file for the command-line tools. Built once, outside every timed loop.
struct Data {
  std::string text;
  std::vector<std::string_view> lines;
  std::string upperText;
  std::vector<std::string_view> upperLines;
  std::vector<std::string> upperKeys;
  std::string path;

  Data() {
    text = GenerateTagText(kLines);
    upperText = text;
    UpperCaseInPlace(upperText);
    lines = Split(text);
    upperLines = Split(upperText);
    upperKeys.assign(upperLines.begin(), upperLines.end());
    char name[] = "/tmp/ravuzer-bench-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
      path = name;
      FILE* file = fdopen(fd, "wb");
      bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
      if (file) std::fclose(file);
      if (!written) path.clear();
    }
  }
  ~Data() {
    if (!path.empty()) std::remove(path.c_str());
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

// Runs `before` FILE through the shell per iteration and returns what it printed; a failing
// command stops the benchmark with an error. The output goes to a pipe, not /dev/null, because
// grep stops at the first match when it sees its output discarded.
std::string RunTool(benchmark::State& state, const std::string& before) {
  const Data& data = TheData();
  if (data.path.empty()) {
    state.SkipWithError("could not write the data file");
    return {};
  }
  std::string command = before + " '" + data.path + "'";
  std::string output;
  for (auto _ : state) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    std::size_t got;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      output.append(buffer, got);
    if (!pipe || pclose(pipe) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  return output;
}

void BM_GrepCount(benchmark::State& state) {
  std::string output = RunTool(state, "grep -c -i 'sm.th'");
  state.counters["matches"] = std::atof(output.c_str());
}
BENCHMARK(BM_GrepCount)
    ->Name("tool_grep_-c_-i_sm.th")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SortFold(benchmark::State& state) {
  RunTool(state, "LC_ALL=C sort -f --parallel=1 -o /dev/null");
}
BENCHMARK(BM_SortFold)->Name("tool_sort_-f_one_core")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
