// Loading and saving tag files of 10,000 to 1,000,000 lines, side by side with `wc -l` and
// `cp` + `sync` on the same files, and the memory a loaded file takes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "services/files.h"
#include "taggen.h"
#include "taglist/tagfile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generated once into bench/data (kept between runs, ignored by git).
std::string TagFilePath(int64_t lines) {
  static std::map<int64_t, std::string> made;
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "data";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / ("bench" + std::to_string(lines) + ".TAG")).string();
  if (!EnsureTagFile(path, lines)) std::abort();
  return made[lines] = path;
}

std::string CopyPath(int64_t lines) {
  return TagFilePath(lines) + ".copy";
}

// Average seconds of the standard tool's runs, by line count, for the ratios.
std::map<int64_t, double> wcSeconds, cpSyncSeconds;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a shell command per iteration; returns its average seconds.
double RunCommand(benchmark::State& state, const std::string& command) {
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void SetRatio(benchmark::State& state, double total, const std::map<int64_t, double>& tool,
              const char* name) {
  auto it = tool.find(state.range(0));
  if (it != tool.end() && state.iterations() && it->second > 0)
    state.counters[name] = total / static_cast<double>(state.iterations()) / it->second;
}

void BM_WcLines(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  wcSeconds[state.range(0)] = RunCommand(state, "wc -l '" + path + "' > /dev/null");
}

void Load(const std::string& path, TagList& list) {
  const int64_t lines = ReadTagFile(path);
  list.Create(static_cast<std::size_t>(lines) + 20);
  FillTagList(list);
}

void BM_Load(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  double total = 0;
  for (auto _ : state) {
    TagList list;
    const auto start = Clock::now();
    Load(path, list);
    const double seconds = Seconds(start);
    if (list.Capacity() != static_cast<std::size_t>(state.range(0)) + 20)
      state.SkipWithError("wrong line count");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  SetRatio(state, total, wcSeconds, "x_wc");
}

void BM_CpSync(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  const std::string copy = CopyPath(state.range(0));
  cpSyncSeconds[state.range(0)] =
      RunCommand(state, "cp '" + path + "' '" + copy + "' && sync '" + copy + "'");
}

void BM_SaveSynced(benchmark::State& state) {
  const std::string copy = CopyPath(state.range(0));
  TagList list;
  Load(TagFilePath(state.range(0)), list);
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    WriteTagFile(copy, list);
    const int fd = open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (DosErrorFlag() || fd < 0 || fsync(fd) != 0) state.SkipWithError("save failed");
    if (fd >= 0) close(fd);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  SetRatio(state, total, cpSyncSeconds, "x_cp_sync");
}

// A value in kB from /proc/self/status, e.g. "VmHWM:".
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word)
    if (word == key) {
      long kb = 0;
      in >> kb;
      return kb;
    }
  return -1;
}

constexpr const char* kMeasureFlag = "--load-memory";

// Run as `tagfile_bench --load-memory FILE`: loads the file in this fresh process and prints the
// bytes its peak memory grew by.
int MeasureLoad(const char* path) {
  const long before = StatusKb("VmRSS:");
  TagList list;
  Load(path, list);
  std::printf("%ld\n", (StatusKb("VmHWM:") - before) * 1024);
  return list.Capacity() > 20 ? 0 : 1;
}

// The peak memory of a load against the file's size, measured in a process of its own, so
// that nothing else this one holds or has freed counts.
void BM_LoadMemory(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  double peakBytes = 0;
  for (auto _ : state) {
    std::FILE* child = popen(("'" + self + "' " + kMeasureFlag + " '" + path + "'").c_str(), "r");
    long bytes = -1;
    if (!child || std::fscanf(child, "%ld", &bytes) != 1) state.SkipWithError("no figure");
    if (child && pclose(child) != 0) state.SkipWithError("load failed");
    peakBytes = static_cast<double>(bytes);
  }
  state.counters["peak_MB"] = peakBytes / 1e6;
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["x_file"] = peakBytes / fileBytes;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t lines : {10000, 100000, 1000000}) b->Arg(lines);
  b->Unit(benchmark::kMillisecond);
}

// The tools run first, so that each of our figures can be set against the tool's.
BENCHMARK(BM_WcLines)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_Load)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_CpSync)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_SaveSynced)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_LoadMemory)->Apply(Sizes)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kMeasureFlag) return MeasureLoad(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
