// The commands of the command line on the million-line tag file, each run as a fresh process of
// the built program (ravuzer beside this benchmark in the build tree, or RAVUZER_EXE), side by
// side with the standard tool that does the nearest job, in the same iterations and in
// alternating order, so that the ratio holds on a busy machine:
//   pick        beside wc -l                  (bar: within twice its time)
//   pick -m     beside grep -c -i             (bar: no slower)
//   dups        beside sort -f | uniq -di     (bar: faster)
//   import      beside strfile, on a fortune file of a million records (bar: faster)
// Each case reports the medians of both and their ratio (ravuzer / tool).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::string Ravuzer(const std::string& words) {
  return "LC_ALL=C " + Quoted(ProgramPath()) + " " + words;
}

// Where the commands' output goes: a file, for both sides, since GNU grep stops at the first match
// when its output is /dev/null.
std::string ToolOut() {
  return " >" + Quoted(BenchDataDir() + "/tool.out");
}
std::string OurOut() {
  return " >" + Quoted(BenchDataDir() + "/ravuzer.out");
}

void BM_Pick(benchmark::State& state) {
  const std::string file = Quoted(TagFilePath(kLines));
  Compare(state, "LC_ALL=C wc -l " + file + ToolOut(), Ravuzer("pick " + file + OurOut()));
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
           {"pick vs wc -l", BM_Pick},
           {"pick -m vs grep -c -i", BM_PickMatching},
           {"dups vs sort -f | uniq -di", BM_Dups},
           {"import vs strfile", BM_Import},
           {"import -o NEW.TAG (synced) vs strfile", BM_ImportIntoNewFile}})
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(11);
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
