// The commands of the command line on the million-line tag file, each run as a fresh process of
// the built program (ravuzer beside this benchmark in the build tree, or RAVUZER_EXE), side by
// side with the standard tool that does the nearest job, in the same iterations and in
// alternating order, so that the ratio holds on a busy machine:
//   pick        beside wc -l                  (bar: within twice its time)
//   pick -m     beside grep -c -i             (bar: no slower)
//   dups        beside sort -f | uniq -di     (bar: faster)
//   import      beside strfile, on a fortune file of a million records (bar: faster)
//   pick        beside fortune with its strfile index, on the same million sayings: wall time,
//               CPU time and memory (bars: no slower, within 3x its CPU and memory)
//   pick, stats at ten million lines beside wc -l
// Each case reports the medians of both and their ratio (ravuzer / tool). The commands' memory on
// short lines and on the million lines is the peak of each command run by itself against the
// file's size. pick keeps its line indexes in the data directory's cache, made before the timing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "text/cp437.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLines = 1'000'000;

// The program: RAVUZER_EXE, else ravuzer in the build tree above this benchmark.
std::string ProgramPath() {
  if (const char* chosen = std::getenv("RAVUZER_EXE"); chosen && *chosen) return chosen;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ravuzer").string();
}

// A fortune file of the sayings of the million-line file: each record the saying in UTF-8, cut
// in two lines at a blank near its middle, then a line holding "%". Made once, kept in the data
// directory.
std::string FortuneFilePath() {
  const std::string path = BenchDataDir() + "/fortunes" + std::to_string(kLines);
  if (fs::exists(path) && fs::exists(path + ".dat")) return path;
  std::ifstream in(TagFilePath(kLines), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  out.reserve(text.size() * 5 / 4);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string saying;
    for (std::size_t i = start; i < end; ++i)
      AppendUtf8(saying, Cp437ToUnicode(static_cast<uint8_t>(text[i])));
    const std::size_t cut = saying.find(' ', saying.size() / 2);
    if (cut != std::string::npos) saying[cut] = '\n';
    out += saying + "\n%\n";
    start = end + 2;
  }
  std::ofstream(path, std::ios::binary) << out;
  // strfile's index beside it, so that the first timed run finds the same state as the others.
  if (ShellSeconds("strfile -s " + Quoted(path) + " >/dev/null") < 0) std::abort();
  return path;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// One case: the tool's command and the program's, each timed as a whole shell command, `before`
// (untimed) ahead of the program's; both in every iteration, the first of them taking turns.
void Compare(benchmark::State& state, const std::string& tool, const std::string& ours,
             const std::string& before = "") {
  if (access(ProgramPath().c_str(), X_OK) != 0) {
    state.SkipWithError(("no program at " + ProgramPath()).c_str());
    return;
  }
  std::vector<double> toolSeconds, ourSeconds;
  bool toolFirst = true;
  for (auto _ : state) {
    double toolTime = 0, ourTime = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == toolFirst) {
        toolTime = ShellSeconds(tool);
      } else {
        if (!before.empty()) ShellSeconds(before);
        ourTime = ShellSeconds(ours);
      }
    }
    toolFirst = !toolFirst;
    if (toolTime < 0 || ourTime < 0) {
      state.SkipWithError((toolTime < 0 ? "failed: " + tool : "failed: " + ours).c_str());
      return;
    }
    toolSeconds.push_back(toolTime);
    ourSeconds.push_back(ourTime);
    state.SetIterationTime(ourTime);
  }
  state.counters["tool_ms"] = Median(toolSeconds) * 1e3;
  state.counters["ravuzer_ms"] = Median(ourSeconds) * 1e3;
  state.counters["ratio"] = Median(ourSeconds) / Median(toolSeconds);
}

// Where the program's cache is in every run: its line indexes, made by the first pick of a file.
std::string CacheHome() {
  return BenchDataDir() + "/cache";
}

std::string Ravuzer(const std::string& words) {
  return "LC_ALL=C XDG_CACHE_HOME=" + Quoted(CacheHome()) + " " + Quoted(ProgramPath()) + " " +
         words;
}

// Where the commands' output goes: a file, for both sides, since GNU grep stops at the first match
// when its output is /dev/null.
std::string ToolOut() {
  return " >" + Quoted(BenchDataDir() + "/tool.out");
}
std::string OurOut() {
  return " >" + Quoted(BenchDataDir() + "/ravuzer.out");
}

void BM_Pick(benchmark::State& state, int64_t lines) {
  const std::string file = Quoted(TagFilePath(lines));
  ShellSeconds(Ravuzer("pick " + file + OurOut()));  // the index, made once
  Compare(state, "LC_ALL=C wc -l " + file + ToolOut(), Ravuzer("pick " + file + OurOut()));
}

// fortune: on PATH, or where Debian puts it.
std::string FortunePath() {
  if (OnPath("fortune")) return "fortune";
  return access("/usr/games/fortune", X_OK) == 0 ? "/usr/games/fortune" : "";
}

// pick on the million-line file, its index in the cache, beside fortune on the same sayings with
// strfile's index: each a process of its own, in alternating turns, and the medians of their wall
// times, CPU times and peak memory.
void BM_PickBesideFortune(benchmark::State& state) {
  const std::string fortune = FortunePath();
  if (fortune.empty()) {
    state.SkipWithError("fortune is not installed (Debian package fortune-mod)");
    return;
  }
  const std::string file = TagFilePath(kLines);
  const std::string fortunes = FortuneFilePath();
  const std::vector<std::string> env = {"LC_ALL=C", "XDG_CACHE_HOME=" + CacheHome()};
  const std::vector<std::string> ours = {ProgramPath(), "pick", file};
  const std::vector<std::string> theirs = {fortune, fortunes};
  const std::string out = BenchDataDir() + "/ravuzer.out";
  SpawnMeasured(ours, out, env);  // the index, made once
  std::vector<double> wall[2], cpu[2], memory[2];
  bool toolFirst = true;
  for (auto _ : state) {
    ProcessUsage usage[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn == 0) == toolFirst ? 1 : 0;  // 0: ravuzer, 1: fortune
      usage[side] = SpawnMeasured(side == 0 ? ours : theirs, out, env);
    }
    toolFirst = !toolFirst;
    if (!usage[0].ok || !usage[1].ok) {
      state.SkipWithError(usage[0].ok ? "fortune failed" : "ravuzer pick failed");
      return;
    }
    for (int side = 0; side < 2; ++side) {
      wall[side].push_back(usage[side].seconds);
      cpu[side].push_back(usage[side].cpuSeconds);
      memory[side].push_back(usage[side].peakBytes);
    }
    state.SetIterationTime(usage[0].seconds);
  }
  state.counters["ravuzer_ms"] = Median(wall[0]) * 1e3;
  state.counters["tool_ms"] = Median(wall[1]) * 1e3;
  state.counters["ratio"] = Median(wall[0]) / Median(wall[1]);
  state.counters["ravuzer_cpu_ms"] = Median(cpu[0]) * 1e3;
  state.counters["tool_cpu_ms"] = Median(cpu[1]) * 1e3;
  state.counters["ravuzer_MB"] = Median(memory[0]) / 1e6;
  state.counters["tool_MB"] = Median(memory[1]) / 1e6;
}

// The peaks of a command run by itself once an iteration (`before` readies each run), each
// run's wall time the iteration's; empty, the benchmark skipped, when a run failed.
std::vector<double> PeaksOf(benchmark::State& state, const std::vector<std::string>& args,
                            const std::string& words, const std::function<void()>& before) {
  const std::vector<std::string> env = {"LC_ALL=C", "XDG_CACHE_HOME=" + CacheHome()};
  std::vector<double> peaks;
  for (auto _ : state) {
    before();
    const auto start = std::chrono::steady_clock::now();
    const double peak = PeakMemoryOf(args, "/dev/null", env);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (peak == 0) {
      state.SkipWithError(("failed: " + words).c_str());
      return {};
    }
    peaks.push_back(peak);
  }
  return peaks;
}

// The peak memory of a command on a file, run by itself three times (the median kept): what it
// holds beyond the file's size, per line. A command that changes a file works on a copy; one
// that makes a file makes it anew each time.
void BM_CommandMemory(benchmark::State& state, std::string words, TagKind kind, int64_t lines) {
  const std::string file = TagFilePath(lines, kind);
  const std::string copy = BenchDataDir() + "/COMMAND.TAG";
  const std::string made = BenchDataDir() + "/MADE.TAG";
  std::vector<std::string> args = {ProgramPath()};
  for (std::size_t start = 0; start < words.size();) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    args.push_back(word == "FILE" ? file : word == "COPY" ? copy : word == "MADE" ? made : word);
    start = end + 1;
  }
  const std::vector<double> peaks = PeaksOf(state, args, words, [&] {
    std::error_code ignored;
    fs::remove(made, ignored);
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  });
  if (peaks.empty()) return;
  std::error_code ignored;
  fs::remove(copy, ignored);
  fs::remove(copy.substr(0, copy.size() - 3) + "BAK", ignored);
  fs::remove(made, ignored);
  const double size = static_cast<double>(fs::file_size(file));
  state.counters["peak_MB"] = Median(peaks) / 1e6;
  state.counters["file_MB"] = size / 1e6;
  state.counters["B_per_line_above_file"] = (Median(peaks) - size) / static_cast<double>(lines);
}

// The peak memory of a command that reads "-" given 200 MB of one line over and over on standard
// input: it keeps one saying (and, where it must know each line's place, four bytes a line), so
// it should hold a few of its windows, not the input.
void BM_RepeatedInputMemory(benchmark::State& state, std::string words) {
  const std::string file = BenchDataDir() + "/repeated-line-200MB";
  const std::string line = "The same saying, over and over again.\n";
  const std::size_t lines = (std::size_t{200} << 20) / line.size();
  if (!fs::exists(file) || fs::file_size(file) != lines * line.size()) {
    std::ofstream out(file, std::ios::binary);
    std::string block;
    for (std::size_t k = 0; k < 1000; ++k) block += line;
    for (std::size_t k = 0; k < lines / 1000; ++k) out << block;
    for (std::size_t k = 0; k < lines % 1000; ++k) out << line;
  }
  const std::vector<std::string> args = {
      "sh", "-c", "exec " + Quoted(ProgramPath()) + " " + words + " < " + Quoted(file)};
  const std::vector<double> peaks = PeaksOf(state, args, words, [] {});
  if (peaks.empty()) return;
  state.counters["peak_MB"] = Median(peaks) / 1e6;
  state.counters["input_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_Stats(benchmark::State& state, int64_t lines) {
  const std::string file = Quoted(TagFilePath(lines));
  Compare(state, "LC_ALL=C wc -l " + file + ToolOut(), Ravuzer("stats " + file + OurOut()));
}

void BM_PickMatching(benchmark::State& state) {
  const std::string file = Quoted(TagFilePath(kLines));
  Compare(state, "LC_ALL=C grep -c -i 'sm.th' " + file + ToolOut(),
          Ravuzer("pick -m 'sm?th' " + file + OurOut()));
}

void BM_Dups(benchmark::State& state) {
  const std::string file = Quoted(TagFilePath(kLines));
  // dups ends with 1 when there is none; either way it did its job.
  Compare(state, "LC_ALL=C sort -f " + file + " | LC_ALL=C uniq -di" + ToolOut(),
          Ravuzer("dups " + file + OurOut() + "; test $? -le 1"));
}

void BM_Import(benchmark::State& state) {
  const std::string fortunes = Quoted(FortuneFilePath());
  Compare(state, "strfile -s " + fortunes + ToolOut(), Ravuzer("import " + fortunes + OurOut()));
}

void BM_ImportIntoNewFile(benchmark::State& state) {
  const std::string fortunes = Quoted(FortuneFilePath());
  const std::string target = Quoted(BenchDataDir() + "/IMPORTED.TAG");
  Compare(state, "strfile -s " + fortunes + ToolOut(),
          Ravuzer("import -o " + target + " " + fortunes), "rm -f " + target);
}

void Register() {
  for (const auto& [name, function] :
       std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"pick -m vs grep -c -i", BM_PickMatching},
           {"dups vs sort -f | uniq -di", BM_Dups},
           {"import vs strfile", BM_Import},
           {"import -o NEW.TAG (synced) vs strfile", BM_ImportIntoNewFile}})
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(11);
  for (const int64_t lines : {kLines, kTenMillion})
    benchmark::RegisterBenchmark(lines == kLines ? "pick vs wc -l" : "pick vs wc -l (10,000,000)",
                                 BM_Pick, lines)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(11);
  benchmark::RegisterBenchmark("pick vs fortune", BM_PickBesideFortune)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(11);
  benchmark::RegisterBenchmark("stats vs wc -l (10,000,000)", BM_Stats, kTenMillion)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  auto addMemory = [](const char* words, TagKind kind, int64_t lines, const char* label) {
    benchmark::RegisterBenchmark((std::string("memory: ") + words + " (" + label + ")").c_str(),
                                 BM_CommandMemory, std::string(words), kind, lines)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  };
  for (const char* words : {"stats FILE", "dups FILE", "export FILE", "import FILE",
                            "import -o MADE FILE", "add COPY a-saying-never-seen-before"}) {
    addMemory(words, TagKind::kTiny, kTinyLines, "1-byte sayings");
    addMemory(words, TagKind::kCp437, kLines, "1,000,000 lines");
  }
  addMemory("stats FILE", TagKind::kCp437, kTenMillion, "10,000,000 lines");
  for (const char* words : {"import -", "stats -", "dups -", "export -", "find same -", "pick -"})
    benchmark::RegisterBenchmark(
        (std::string("memory: ") + words + " (200 MB of one line on standard input)").c_str(),
        BM_RepeatedInputMemory, std::string(words))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
