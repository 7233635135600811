// The tag editor's commands on tag files of 10,000 to 1,000,000 lines, side by side with the
// standard tools doing the same to the same files in the same run: F against grep -c and rg -c
// (with -i unless the search asks for case), R against sed, S against LC_ALL=C sort -f on one
// core and on all, the synced save with its backup against cp + sync, and keys in the signature
// list. F, S and the save also on the million lines of the generated UTF-8 file with LF line
// ends, and the memory S takes on 100 MB of one-byte sayings (the files tagfile_bench loads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../tests/support/replace_tag_file.h"
#include "bench_support.h"
#include "console/console.h"
#include "console/memory_device.h"
#include "parallel/parallel.h"
#include "shell/editor_commands.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "taglist/tagfile.h"
#include "ui/picklist.h"

namespace {

using Clock = std::chrono::steady_clock;

// The device the list draws on, for the whole run.
MemoryDevice& Device() {
  static MemoryDevice device;
  static ConsoleScope scope{device};
  device.RecordFrames(false);
  return device;
}

// Loads the generated tag file of a size and kind as the main menu opens it: its lines, the
// spare placeholders behind them; returns the number of lines.
int64_t LoadInto(TagList& list, int64_t size, TagKind kind) {
  const TagFileRead tagRead = ReadTagFile(TagFilePath(size, kind));
  const int64_t lines = tagRead.lines;
  list.Create(static_cast<std::size_t>(lines + kSpareSlots));
  FillTagList(list, tagRead);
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
  bool utf8 = false;

  Loaded(int64_t lineCount, bool asUtf8) : size(lineCount), utf8(asUtf8) {
    lines = Load(list);
    Load(original);
  }
  int64_t Load(TagList& into) const {
    return LoadInto(into, size, utf8 ? TagKind::kUtf8 : TagKind::kCp437);
  }
  // Back to the entries as loaded, untagged.
  void Reset() { Load(list); }
};

// One loaded list per size and encoding, kept for the run so that no case pays for loading.
Loaded& TheList(int64_t size, bool utf8 = false) {
  static std::map<std::pair<int64_t, bool>, std::unique_ptr<Loaded>> lists;
  std::unique_ptr<Loaded>& loaded = lists[{size, utf8}];
  if (!loaded) loaded = std::make_unique<Loaded>(size, utf8);
  return *loaded;
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// F as the editor runs it after the prompt: a leading "^" asks for case to count.
void BM_Find(benchmark::State& st, std::string typed, bool utf8) {
  Loaded& loaded = TheList(st.range(0), utf8);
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

void BM_Sort(benchmark::State& st, bool utf8) {
  Loaded& loaded = TheList(st.range(0), utf8);
  for (auto _ : st) {
    loaded.Reset();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(SortTagListWithOrder(loaded.list).count);
    st.SetIterationTime(Since(start));
  }
  st.counters["cores"] = UsableCores();
}

// An undo and a redo of a change the editor keeps for undo, on the list as loaded: R after F
// tagged "smith", or S. Counters: what the history holds a line, and for R the bytes a line of
// the new texts, which the list holds whatever the history keeps.
void BM_UndoRedo(benchmark::State& st, bool sort) {
  Loaded& loaded = TheList(st.range(0));
  loaded.Reset();
  ListHistory history;
  double newTexts = 0;
  if (sort) {
    SortResult sorted = SortTagListWithOrder(loaded.list);
    const auto count = static_cast<std::size_t>(sorted.count);
    RecordChange(history, {.kind = ListChange::Kind::kOrder,
                           .order = std::move(sorted.order),
                           .at = sorted.fileOrder ? count : 0});
  } else {
    TagMatches(loaded.list, "smith", true);
    Replacement done = ReplaceInTagged(loaded.list, "smith", "jones", true);
    for (const EntryText& old : done.before)
      newTexts += static_cast<double>(loaded.list.Get(old.entry).size());
    RecordChange(history, {.kind = ListChange::Kind::kTexts, .texts = std::move(done.before)});
  }
  const auto held = static_cast<double>(history.bytes);
  for (auto _ : st) {
    const auto start = Clock::now();
    const bool both = UndoChange(history, loaded.list) && RedoChange(history, loaded.list);
    st.SetIterationTime(Since(start));
    if (!both) st.SkipWithError("nothing to undo or redo");
  }
  // Undone once more, the list is as loaded again.
  UndoChange(history, loaded.list);
  for (std::size_t i = 1; i <= loaded.original.Capacity(); ++i) {
    if (loaded.list.Get(i) != loaded.original.Get(i)) {
      st.SkipWithError("the undo did not give the list as loaded");
      break;
    }
  }
  const auto lines = static_cast<double>(loaded.lines);
  st.counters["history_B_per_line"] = held / lines;
  if (!sort) st.counters["new_texts_B_per_line"] = newTexts / lines;
}

constexpr const char* kSortMemoryFlag = "--sort-memory";

// The resident and the peak resident bytes of this process.
void ResidentBytes(double& now, double& peak) {
  std::ifstream in("/proc/self/status");
  std::string word;
  double kb = 0;
  while (in >> word) {
    if (word == "VmRSS:" && in >> kb) now = kb * 1024;
    if (word == "VmHWM:" && in >> kb) peak = kb * 1024;
  }
}

// Run as `editor_bench --sort-memory FILE`: loads the tag file, sorts it and prints the
// resident bytes before loading, before sorting and at the peak of the sort.
int SortMemory(const std::string& file) {
  double start = 0, loaded = 0, peak = 0, unused = 0;
  ResidentBytes(start, unused);
  TagList list;
  const TagFileRead tagRead = ReadTagFile(file);
  const int64_t lines = tagRead.lines;
  list.Create(static_cast<std::size_t>(lines));
  FillTagList(list, tagRead);
  ResidentBytes(loaded, unused);
  // The peak counts from here: writing 5 to clear_refs resets it.
  std::ofstream("/proc/self/clear_refs") << "5";
  SortTagListWithOrder(list);
  ResidentBytes(unused, peak);
  std::printf("lines %lld start %.0f loaded %.0f peak %.0f\n", static_cast<long long>(lines), start,
              loaded, peak);
  return lines > 0 ? 0 : 1;
}

// S on 100 MB of one-byte sayings in a fresh process: what the sort adds to the loaded list,
// and the whole peak beside the file, a line at a time.
void BM_SortMemory(benchmark::State& st) {
  const std::string file = TagFilePath(kTinyLines, TagKind::kTiny);
  const auto fileBytes = static_cast<double>(std::filesystem::file_size(file));
  long long lines = 0;
  double start = 0, loaded = 0, peak = 0;
  for (auto _ : st) {
    const auto begin = Clock::now();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    FILE* child = popen((Quoted(self) + " " + kSortMemoryFlag + " " + Quoted(file)).c_str(), "r");
    if (child == nullptr ||
        std::fscanf(child, "lines %lld start %lf loaded %lf peak %lf", &lines, &start, &loaded,
                    &peak) != 4 ||
        pclose(child) != 0) {
      st.SkipWithError("the sort in a fresh process failed");
      break;
    }
    st.SetIterationTime(Since(begin));
  }
  const auto perLine = static_cast<double>(std::max(lines, 1LL));
  st.counters["lines"] = static_cast<double>(lines);
  st.counters["list_B_per_line"] = (loaded - start - fileBytes) / perLine;
  st.counters["sort_adds_B_per_line"] = (peak - loaded) / perLine;
  st.counters["peak_B_per_line_over_file"] = (peak - start - fileBytes) / perLine;
}

// The save as the editor makes it: a synced temporary file, the previous file kept as the
// backup, both renamed into place and the directory synced. The list is sorted first, as after
// the whole job, so that its lines are gathered from all over the file's bytes.
void BM_Save(benchmark::State& st, bool utf8) {
  Loaded& loaded = TheList(st.range(0), utf8);
  loaded.Reset();
  SortTagListWithOrder(loaded.list);
  const std::string target = BenchDataDir() + "/saved" + std::to_string(st.range(0)) + ".TAG";
  std::filesystem::copy_file(TagFilePath(st.range(0), utf8 ? TagKind::kUtf8 : TagKind::kCp437),
                             target, std::filesystem::copy_options::overwrite_existing);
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
    PickList list{.topRow = 3,
                  .leftCol = 16,
                  .width = 50,
                  .maxRows = 18,
                  .frameStyle = 1,
                  .windowAttr = 0x8F,
                  .textAttr = 0x8B,
                  .cursorAttr = 0xB0,
                  .taggedAttr = 0x4B,
                  .taggedCursorAttr = 0xE3,
                  .shadow = -2,
                  .titleColor = 15,
                  .title = "BENCH.TAG File Maintenance",
                  .hotKeys = hotKeys,
                  .mouseKeys = mouseKeys,
                  .position = {loaded.lines / 2, 9},
                  .numbering = true,
                  .gauge = true,
                  .markRight = true};
    const auto start = Clock::now();
    const PickItems items{static_cast<int64_t>(loaded.list.Capacity()),
                          [&](int64_t k) { return loaded.list.Get(static_cast<std::size_t>(k)); }};
    RunPickList(list, items, loaded.list.tagged);
    st.SetIterationTime(Since(start) / (presses + 1));
    if (list.resultKey != "N") st.SkipWithError("the list did not close on its hot key");
  }
}

// A standard tool on the tag file of the case's size (the UTF-8 LF one when asked): FILE stands
// for it, COPY for a file beside it that the tool may write.
void BM_ToolOn(benchmark::State& st, std::string command, bool utf8) {
  const std::string file = TagFilePath(st.range(0), utf8 ? TagKind::kUtf8 : TagKind::kCp437);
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

void BM_Tool(benchmark::State& st, std::string command) {
  BM_ToolOn(st, std::move(command), false);
}

void Register() {
  auto add = [](const char* name, auto&&... args) {
    return benchmark::RegisterBenchmark(name, args...)->Apply(BenchSizes)->UseManualTime();
  };
  auto addTimed = [](const char* name, auto&&... args) {
    benchmark::RegisterBenchmark(name, args...)->Apply(BenchSizes)->UseRealTime();
  };
  // The cases the bars are also measured at ten million lines.
  auto addToTen = [](const char* name, auto&&... args) {
    return benchmark::RegisterBenchmark(name, args...)
        ->Apply(BenchSizesToTenMillion)
        ->UseManualTime();
  };
  const std::string allCores = "LC_ALL=C sort -f --parallel=" + std::to_string(UsableCores());
  // GNU grep stops at the first match when its output is /dev/null, so it writes to a file.
  benchmark::RegisterBenchmark("F sm?th", BM_Find, "sm?th", false)
      ->Apply(BenchSizesToTenMillion)
      ->UseRealTime();
  addToTen("tool: grep -c -i sm.th", BM_Tool, "grep -c -i 'sm.th' FILE > COPY");
  // ripgrep is a peer only where it is installed; bench/compare says when it is not.
  const bool ripgrep = OnPath("rg");
  if (ripgrep) add("tool: rg -c -i sm.th", BM_Tool, "rg -c -i 'sm.th' FILE > COPY");
  addTimed("F smith", BM_Find, "smith", false);
  add("tool: grep -c -i smith", BM_Tool, "grep -c -i smith FILE > COPY");
  addTimed("F ^sm?th", BM_Find, "^sm?th", false);
  add("tool: grep -c sm.th", BM_Tool, "grep -c 'sm.th' FILE > COPY");
  addTimed("F ^smith", BM_Find, "^smith", false);
  add("tool: grep -c smith", BM_Tool, "grep -c smith FILE > COPY");
  add("R smith->jones", BM_Replace);
  add("tool: sed s/smith/jones/gI", BM_Tool, "sed 's/smith/jones/gI' FILE > /dev/null");
  addToTen("S", BM_Sort, false);
  add("tool: LC_ALL=C sort -f --parallel=1", BM_Tool,
      "LC_ALL=C sort -f --parallel=1 FILE > /dev/null");
  addToTen("tool: LC_ALL=C sort -f --parallel=cores", BM_Tool, allCores + " FILE > /dev/null");

  // The million lines as a UTF-8 file with LF line ends.
  auto addUtf8 = [](const char* name, auto&&... args) {
    return benchmark::RegisterBenchmark(name, args...)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  };
  benchmark::RegisterBenchmark("F sm?th (UTF-8 LF)", BM_Find, "sm?th", true)
      ->Arg(1'000'000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  addUtf8("tool: grep -c -i sm.th (UTF-8 LF)", BM_ToolOn, "grep -c -i 'sm.th' FILE > COPY", true);
  if (ripgrep)
    addUtf8("tool: rg -c -i sm.th (UTF-8 LF)", BM_ToolOn, "rg -c -i 'sm.th' FILE > COPY", true);
  addUtf8("S (UTF-8 LF)", BM_Sort, true);
  addUtf8("tool: LC_ALL=C sort -f --parallel=1 (UTF-8 LF)", BM_ToolOn,
          "LC_ALL=C sort -f --parallel=1 FILE > /dev/null", true);
  addUtf8("tool: LC_ALL=C sort -f --parallel=cores (UTF-8 LF)", BM_ToolOn,
          allCores + " FILE > /dev/null", true);
  // sort -f in a UTF-8 locale, which orders by the locale's collation.
  addUtf8("tool: sort -f UTF-8 locale --parallel=cores (UTF-8 LF)", BM_ToolOn,
          "LC_ALL=" + Utf8Locale() + " sort -f --parallel=" + std::to_string(UsableCores()) +
              " FILE > /dev/null",
          true);
  addUtf8("save (synced) (UTF-8 LF)", BM_Save, true);
  // Undo and redo on the million lines.
  for (const bool sort : {true, false})
    benchmark::RegisterBenchmark(sort ? "undo + redo: S" : "undo + redo: R smith->jones",
                                 BM_UndoRedo, sort)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  addUtf8("tool: cp + sync (UTF-8 LF)", BM_ToolOn, "cp FILE COPY && sync COPY", true);
  benchmark::RegisterBenchmark("memory: S on 100 MB of one-byte sayings", BM_SortMemory)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  addToTen("save (synced)", BM_Save, false);
  addToTen("tool: cp + sync", BM_Tool, "cp FILE COPY && sync COPY");
  // A fixed count of selections: each takes 201 keys, so a minimum time would take minutes.
  add("key: Down", BM_ListKeys, uint8_t{kScanDown}, 200)->Iterations(50);
  add("key: PgDn", BM_ListKeys, uint8_t{kScanPgDn}, 200)->Iterations(50);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kSortMemoryFlag) return SortMemory(argv[2]);
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
