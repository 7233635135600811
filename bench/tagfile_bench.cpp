// Loading tag files of 10,000 to 1,000,000 lines, side by side with `wc -l` on the same files,
// and the memory a process that loads one takes at its peak.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "taglist/tagfile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Loads the file as the main menu does: its lines and 20 spare entries.
bool Load(const std::string& path, TagList& list) {
  const int64_t lines = ReadTagFile(path);
  list.Create(static_cast<std::size_t>(lines) + 20);
  FillTagList(list);
  return lines > 0;
}

void BM_WcLines(benchmark::State& state) {
  TimeShell(state, "wc -l " + Quoted(TagFilePath(state.range(0))) + " > /dev/null");
}

void BM_Load(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  for (auto _ : state) {
    TagList list;
    const auto start = Clock::now();
    Load(path, list);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (list.Capacity() != static_cast<std::size_t>(state.range(0)) + 20)
      state.SkipWithError("wrong line count");
  }
}

constexpr const char* kLoadFlag = "--load";

// The peak memory of a fresh process that loads the file, beside the same process loading an
// empty file (what the program and its libraries take by themselves), against the file's size.
void BM_LoadMemory(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  const std::string empty = BenchDataDir() + "/empty.TAG";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  ChildRun loaded, bare;
  for (auto _ : state) {
    loaded = RunSelf({kLoadFlag, path});
    bare = RunSelf({kLoadFlag, empty});
    if (!loaded.ok || !bare.ok) state.SkipWithError("the loading process failed");
    state.SetIterationTime(loaded.seconds);
  }
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["peak_MB"] = loaded.peakBytes / 1e6;
  state.counters["bare_MB"] = bare.peakBytes / 1e6;
  state.counters["x_file"] = loaded.peakBytes / fileBytes;
  state.counters["x_file_above_bare"] = (loaded.peakBytes - bare.peakBytes) / fileBytes;
}

BENCHMARK(BM_WcLines)->Name("tool: wc -l")->Apply(BenchSizes)->UseManualTime();
BENCHMARK(BM_Load)->Name("load")->Apply(BenchSizes)->UseManualTime();
BENCHMARK(BM_LoadMemory)->Name("memory: load")->Apply(BenchSizes)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Run as `tagfile_bench --load FILE`: loads the file in this fresh process and exits.
  if (argc == 3 && std::string(argv[1]) == kLoadFlag) {
    TagList list;
    return ReportPeakMemory(Load(argv[2], list) || std::filesystem::file_size(argv[2]) == 0 ? 0
                                                                                            : 1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
