// Loading and saving tag files, side by side with `wc -l` and `cp` + `sync` on the same files:
// CP437 files of 10,000 to 1,000,000 lines, a UTF-8 file with LF line ends of 1,000,000 lines,
// and 100 MB of one-byte sayings; in this process and in fresh ones, with the memory a fresh
// process that loads a file takes at its peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "files/files.h"
#include "taglist/tagfile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kMillion = 1'000'000;

// Loads the file as the main menu does: its lines and 20 spare entries.
bool Load(const std::string& path, TagList& list) {
  const TagFileRead tagRead = ReadTagFile(path);
  const int64_t lines = tagRead.lines;
  list.Create(static_cast<std::size_t>(lines) + 20);
  FillTagList(list, tagRead);
  return lines > 0;
}

// The generated file of the case's lines, of the kind.
std::string PathOf(const benchmark::State& state, TagKind kind) {
  return TagFilePath(state.range(0), kind);
}

void Lines(benchmark::internal::Benchmark* b, int64_t lines) {
  b->Arg(lines)->Unit(benchmark::kMillisecond);
}
void MillionLines(benchmark::internal::Benchmark* b) {
  Lines(b, kMillion);
}
void TinyLines(benchmark::internal::Benchmark* b) {
  Lines(b, kTinyLines);
}

void BM_WcLines(benchmark::State& state, TagKind kind) {
  const std::string path = PathOf(state, kind);
  for (auto _ : state) {
    const double seconds = SpawnSeconds({"wc", "-l", path});
    if (seconds < 0) state.SkipWithError("wc failed");
    state.SetIterationTime(seconds);
  }
}

void BM_Load(benchmark::State& state, TagKind kind) {
  const std::string path = PathOf(state, kind);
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A fresh process that starts, loads the file and exits, each time beside `wc -l` on the same
// file: the ratio of the two (the median of the runs), how far the slowest run is from the
// fastest, and the peak memory against the file's size, above that of the same process
// loading an empty file (what the program and its libraries take by themselves).
void BM_LoadFresh(benchmark::State& state, TagKind kind) {
  const std::string path = PathOf(state, kind);
  const std::string empty = BenchDataDir() + "/empty.TAG";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  ChildRun loaded, bare;
  std::vector<double> ratios, times;
  for (auto _ : state) {
    const double wc = SpawnSeconds({"wc", "-l", path});
    loaded = RunSelf({kLoadFlag, path});
    bare = RunSelf({kLoadFlag, empty});
    if (!loaded.ok || !bare.ok || wc < 0) state.SkipWithError("a process failed");
    state.SetIterationTime(loaded.seconds);
    ratios.push_back(loaded.seconds / wc);
    times.push_back(loaded.seconds);
  }
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  const auto lines = static_cast<double>(state.range(0));
  state.counters["x_wc"] = Median(ratios);
  state.counters["slowest_x_fastest"] =
      *std::max_element(times.begin(), times.end()) / *std::min_element(times.begin(), times.end());
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["peak_MB"] = loaded.peakBytes / 1e6;
  state.counters["bare_MB"] = bare.peakBytes / 1e6;
  state.counters["x_file"] = loaded.peakBytes / fileBytes;
  state.counters["x_file_above_bare"] = (loaded.peakBytes - bare.peakBytes) / fileBytes;
  state.counters["B_per_line_above_file"] = (loaded.peakBytes - bare.peakBytes - fileBytes) / lines;
}

void Fsync(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Writes the loaded list back to a new file and syncs it, as a save does its new file.
void BM_Save(benchmark::State& state, TagKind kind) {
  TagList list;
  Load(PathOf(state, kind), list);
  const std::string target = BenchDataDir() + "/saved.TAG";
  for (auto _ : state) {
    const auto start = Clock::now();
    WriteTagFile(target, list);
    Fsync(target);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (DosErrorFlag()) state.SkipWithError("the write failed");
  }
  std::filesystem::remove(target);
}

void BM_CopySync(benchmark::State& state, TagKind kind) {
  const std::string target = BenchDataDir() + "/copied.TAG";
  TimeShell(state, "cp " + Quoted(PathOf(state, kind)) + " " + Quoted(target) + " && sync " +
                       Quoted(target));
  std::filesystem::remove(target);
}

constexpr TagKind kCp437 = TagKind::kCp437;
constexpr TagKind kUtf8 = TagKind::kUtf8;
constexpr TagKind kTiny = TagKind::kTiny;

// CP437 with CR LF at every size.
BENCHMARK_CAPTURE(BM_WcLines, cp437, kCp437)
    ->Name("tool: wc -l")
    ->Apply(BenchSizesToTenMillion)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, cp437, kCp437)
    ->Name("load")
    ->Apply(BenchSizesToTenMillion)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_LoadFresh, cp437, kCp437)
    ->Name("memory: load")
    ->Apply(BenchSizesToTenMillion)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_Save, cp437, kCp437)
    ->Name("write, synced")
    ->Apply(MillionLines)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_CopySync, cp437, kCp437)
    ->Name("tool: cp + sync of the file")
    ->Apply(MillionLines)
    ->UseManualTime();
// UTF-8 with LF.
BENCHMARK_CAPTURE(BM_WcLines, utf8, kUtf8)
    ->Name("tool: wc -l (UTF-8 LF)")
    ->Apply(MillionLines)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, utf8, kUtf8)
    ->Name("load (UTF-8 LF)")
    ->Apply(MillionLines)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_LoadFresh, utf8, kUtf8)
    ->Name("memory: load (UTF-8 LF)")
    ->Apply(MillionLines)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_Save, utf8, kUtf8)
    ->Name("write, synced (UTF-8 LF)")
    ->Apply(MillionLines)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_CopySync, utf8, kUtf8)
    ->Name("tool: cp + sync of the file (UTF-8 LF)")
    ->Apply(MillionLines)
    ->UseManualTime();
// 100 MB of one-byte sayings.
BENCHMARK_CAPTURE(BM_WcLines, tiny, kTiny)
    ->Name("tool: wc -l (1-byte sayings)")
    ->Apply(TinyLines)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Load, tiny, kTiny)
    ->Name("load (1-byte sayings)")
    ->Apply(TinyLines)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadFresh, tiny, kTiny)
    ->Name("memory: load (1-byte sayings)")
    ->Apply(TinyLines)
    ->UseManualTime()
    ->Iterations(3);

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
