// Loading and saving tag files of 10,000 to 1,000,000 lines, side by side with `wc -l` and
// `cp` + `sync` on the same files, and the memory a loaded file takes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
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

std::string CopyPath(int64_t lines) { return TagFilePath(lines) + ".copy"; }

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

// The peak memory a load adds, measured in a child process so that nothing else the benchmark
// holds counts: the peak is reset to the current size, the file loaded, the new peak read.
void BM_LoadMemory(benchmark::State& state) {
  const std::string path = TagFilePath(state.range(0));
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  double peakBytes = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKb("VmRSS:");
      TagList list;
      Load(path, list);
      long after = StatusKb("VmHWM:");
      if (after < before) after = StatusKb("VmRSS:");  // the peak could not be reset
      const long delta = after - before;
      if (write(fds[1], &delta, sizeof delta) != sizeof delta) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    long deltaKb = 0;
    if (read(fds[0], &deltaKb, sizeof deltaKb) != sizeof deltaKb) state.SkipWithError("no figure");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    peakBytes = static_cast<double>(deltaKb) * 1024;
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

BENCHMARK_MAIN();
