// The tag editor's commands on tag files of 10,000 to 1,000,000 lines, side by side with the
// standard tools doing the same to the same files in the same run: F against grep -c (with -i
// unless the search asks for case), R against sed, S against LC_ALL=C sort -f on one core, the
// synced save with its backup against cp + sync, and keys in the signature list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "services/console.h"
#include "services/memory_device.h"
#include "shell/editor_commands.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "taglist/picklist.h"
#include "taglist/tagfile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The device the list draws on, for the whole run.
MemoryDevice& Device() {
  static MemoryDevice device;
  static ConsoleScope scope{device};
  device.RecordFrames(false);
  return device;
}

// Loads the tag file of a size as the main menu opens it: its lines, the spare placeholders
// behind them; returns the number of lines.
int64_t LoadInto(TagList& list, int64_t size) {
  const int64_t lines = ReadTagFile(TagFilePath(size));
  list.Create(static_cast<std::size_t>(lines + kSpareSlots));
  FillTagList(list);
  for (auto i = static_cast<std::size_t>(lines) + 1; i <= list.Capacity(); ++i)
    list.Set(i, kPlaceholder);
  return lines;
}

// A tag file loaded twice: the list the cases work on, and one as loaded to compare it with.
struct Loaded {
  TagList list;
  TagList original;
  int64_t size = 0;
  int64_t lines = 0;

  explicit Loaded(int64_t lineCount) : size(lineCount) {
    lines = LoadInto(list, size);
    LoadInto(original, size);
  }
  // Back to the entries as loaded, untagged.
  void Reset() { LoadInto(list, size); }
};

// One loaded list per size, kept for the run so that no case pays for loading.
Loaded& TheList(int64_t size) {
  static std::map<int64_t, std::unique_ptr<Loaded>> lists;
  std::unique_ptr<Loaded>& loaded = lists[size];
  if (!loaded) loaded = std::make_unique<Loaded>(size);
  return *loaded;
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// F as the editor runs it after the prompt: a leading "^" asks for case to count.
void BM_Find(benchmark::State& st, std::string typed) {
  Loaded& loaded = TheList(st.range(0));
  loaded.Reset();
  const bool ignoreCase = typed[0] != '^';
  const std::string text = ignoreCase ? typed : typed.substr(1);
  int64_t found = 0;
  for (auto _ : st) found = TagMatches(loaded.list, text, ignoreCase);
  st.counters["tagged"] = static_cast<double>(found);
}

// R after F tagged the entries holding "smith".
void BM_Replace(benchmark::State& st) {
  Loaded& loaded = TheList(st.range(0));
  int64_t tagged = 0;
  for (auto _ : st) {
    loaded.Reset();
    tagged = TagMatches(loaded.list, "smith", true);
    const auto start = Clock::now();
    ReplaceInTagged(loaded.list, "smith", "jones", true);
    st.SetIterationTime(Since(start));
  }
  int64_t replaced = 0;
  for (std::size_t i = 1; i <= loaded.original.Capacity(); ++i)
    replaced += loaded.list.Get(i) != loaded.original.Get(i);
  st.counters["tagged"] = static_cast<double>(tagged);
  st.counters["replaced"] = static_cast<double>(replaced);
}

void BM_Sort(benchmark::State& st) {
  Loaded& loaded = TheList(st.range(0));
  for (auto _ : st) {
    loaded.Reset();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(SortTagList(loaded.list));
    st.SetIterationTime(Since(start));
  }
}

// The save as the editor makes it: a synced temporary file, the previous file kept as the
// backup, both renamed into place and the directory synced. The list is sorted first, as after
// the whole job, so that its lines are gathered from all over the file's bytes.
void BM_Save(benchmark::State& st) {
  Loaded& loaded = TheList(st.range(0));
  loaded.Reset();
  SortTagList(loaded.list);
  const std::string target = BenchDataDir() + "/saved" + std::to_string(st.range(0)) + ".TAG";
  std::filesystem::copy_file(TagFilePath(st.range(0)), target,
                             std::filesystem::copy_options::overwrite_existing);
  for (auto _ : st) {
    const auto start = Clock::now();
    if (ReplaceTagFile(target, loaded.list, kBanner) != 0) st.SkipWithError("save failed");
    st.SetIterationTime(Since(start));
  }
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  std::filesystem::remove(BackupName(target), ignored);
}

// One selection in the signature list as the editor shows it, the cursor bar in the middle of
// the list: `presses` of the key `scan`, then a hot key that closes it. The time is per key,
// the drawing of the opened list shared among them.
void BM_ListKeys(benchmark::State& st, uint8_t scan, int presses) {
  Loaded& loaded = TheList(st.range(0));
  loaded.Reset();
  MemoryDevice& device = Device();
  const std::string hotKeys =
                        "\x1B"
                        "EDSFRN",
                    mouseKeys = "\r\xFF\x1B\xFF";
  for (auto _ : st) {
    for (int i = 0; i < presses; ++i) device.Ext(scan);
    device.Key('N');
    ListPosition position{loaded.lines / 2, 9};
    int frameStyle = 1, explode = 0, shadow = -2;
    int64_t tagCount = 0;
    std::string title = "BENCH.TAG File Maintenance", resultKey;
    const auto start = Clock::now();
    const PickItems items{static_cast<int64_t>(loaded.list.Capacity()),
                          [&](int64_t k) { return loaded.list.Get(static_cast<std::size_t>(k)); }};
    RunPickList(0, items, loaded.list.tagged, 0, tagCount, 3, 16, 50, 18, frameStyle, 0x8F, 0x8B,
                0xB0, 0x4B, 0xE3, explode, shadow, 15, title, resultKey, hotKeys, mouseKeys,
                position, 0, 0, -1, -1);
    st.SetIterationTime(Since(start) / (presses + 1));
    if (resultKey != "N") st.SkipWithError("the list did not close on its hot key");
  }
}

// A standard tool on the tag file of the case's size: FILE stands for it, COPY for a file
// beside it that the tool may write.
void BM_Tool(benchmark::State& st, std::string command) {
  const std::string file = TagFilePath(st.range(0));
  const std::string copy = BenchDataDir() + "/copy" + std::to_string(st.range(0)) + ".TAG";
  auto put = [&](const std::string& token, const std::string& text) {
    for (std::size_t at; (at = command.find(token)) != std::string::npos;)
      command.replace(at, token.size(), Quoted(text));
  };
  put("FILE", file);
  put("COPY", copy);
  TimeShell(st, command);
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
}

void Register() {
  auto add = [](const char* name, auto&&... args) {
    return benchmark::RegisterBenchmark(name, args...)->Apply(BenchSizes)->UseManualTime();
  };
  auto addTimed = [](const char* name, auto&&... args) {
    benchmark::RegisterBenchmark(name, args...)->Apply(BenchSizes)->UseRealTime();
  };
  // GNU grep stops at the first match when its output is /dev/null, so it writes to a file.
  addTimed("F sm?th", BM_Find, "sm?th");
  add("tool: grep -c -i sm.th", BM_Tool, "grep -c -i 'sm.th' FILE > COPY");
  addTimed("F smith", BM_Find, "smith");
  add("tool: grep -c -i smith", BM_Tool, "grep -c -i smith FILE > COPY");
  addTimed("F ^sm?th", BM_Find, "^sm?th");
  add("tool: grep -c sm.th", BM_Tool, "grep -c 'sm.th' FILE > COPY");
  addTimed("F ^smith", BM_Find, "^smith");
  add("tool: grep -c smith", BM_Tool, "grep -c smith FILE > COPY");
  add("R smith->jones", BM_Replace);
  add("tool: sed s/smith/jones/gI", BM_Tool, "sed 's/smith/jones/gI' FILE > /dev/null");
  add("S", BM_Sort);
  add("tool: LC_ALL=C sort -f --parallel=1", BM_Tool,
      "LC_ALL=C sort -f --parallel=1 FILE > /dev/null");
  add("save (synced)", BM_Save);
  add("tool: cp + sync", BM_Tool, "cp FILE COPY && sync COPY");
  // A fixed count of selections: each takes 201 keys, so a minimum time would take minutes.
  add("key: Down", BM_ListKeys, uint8_t{kScanDown}, 200)->Iterations(50);
  add("key: PgDn", BM_ListKeys, uint8_t{kScanPgDn}, 200)->Iterations(50);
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
