// The tag editor's commands on a 1,000,000-line tag file, side by side with the standard tools
// doing the same on the same file in the same run: F against grep -c -i, R against sed, S against
// LC_ALL=C sort -f on one core, the synced save against cp + sync, and one key of movement in
// the signature list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "services/console.h"
#include "services/memory_device.h"
#include "services/strings.h"
#include "shell/editor_commands.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "taggen.h"
#include "taglist/picklist.h"
#include "taglist/tagfile.h"

namespace {

constexpr int64_t kLines = 1'000'000;

std::string BenchDir() {
  static const std::string dir = [] {
    auto path = std::filesystem::temp_directory_path() / "ravuzer-bench";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

std::string TagFilePath() {
  static const std::string path = [] {
    std::string p = BenchDir() + "/MILLION.TAG";
    if (!EnsureTagFile(p, kLines)) std::abort();
    return p;
  }();
  return path;
}

// The million-line file loaded as the main menu opens it, and the device the services run on.
struct Loaded {
  MemoryDevice device;
  ConsoleScope scope{device};
  TagList list;
  std::vector<std::string_view> original;

  Loaded() {
    device.RecordFrames(false);
    int64_t lines = ReadTagFile(TagFilePath());
    list.Create(static_cast<std::size_t>(lines + kSpareSlots));
    FillTagList(list);
    for (auto i = static_cast<std::size_t>(lines) + 1; i <= list.Capacity(); ++i)
      list.Set(i, kPlaceholder);
    original = list.entries;
  }
  // Back to the entries as loaded, untagged.
  void Reset() {
    list.entries = original;
    list.texts.Clear();
    list.tagged.assign(list.Capacity(), 0);
  }
};

Loaded& TheList() {
  static Loaded loaded;
  return loaded;
}

void BM_Find(benchmark::State& st, std::string text, bool ignoreCase) {
  Loaded& loaded = TheList();
  loaded.Reset();
  int64_t found = 0;
  for (auto _ : st) found = TagMatches(loaded.list, text, ignoreCase);
  st.counters["tagged"] = static_cast<double>(found);
  st.SetItemsProcessed(st.iterations() * kLines);
}

void BM_Replace(benchmark::State& st) {
  Loaded& loaded = TheList();
  int64_t tagged = 0;
  for (auto _ : st) {
    st.PauseTiming();
    loaded.Reset();
    tagged = TagMatches(loaded.list, "smith", true);
    st.ResumeTiming();
    ReplaceInTagged(loaded.list, "smith", "jones", true);
  }
  st.counters["tagged"] = static_cast<double>(tagged);
  int64_t replaced = 0;
  for (std::size_t i = 0; i < loaded.original.size(); ++i)
    replaced += loaded.list.entries[i].data() != loaded.original[i].data();
  st.counters["replaced"] = static_cast<double>(replaced);
}

void BM_Sort(benchmark::State& st) {
  Loaded& loaded = TheList();
  for (auto _ : st) {
    st.PauseTiming();
    loaded.Reset();
    st.ResumeTiming();
    benchmark::DoNotOptimize(SortTagList(loaded.list));
  }
}

void BM_Save(benchmark::State& st) {
  Loaded& loaded = TheList();
  loaded.Reset();
  std::string target = BenchDir() + "/SAVED.TAG";
  std::filesystem::copy_file(TagFilePath(), target,
                             std::filesystem::copy_options::overwrite_existing);
  for (auto _ : st)
    if (ReplaceTagFile(target, loaded.list, kBanner) != 0) st.SkipWithError("save failed");
}

// One RunPickList over the whole list as the editor calls it, ended by a hot key after `downs`
// presses of Down, with the cursor bar in the middle of the list.
void BM_ListKeys(benchmark::State& st, int downs) {
  Loaded& loaded = TheList();
  loaded.Reset();
  std::string resultKey;
  const std::string hotKeys =
                        "\x1B"
                        "EDSFRN",
                    mouseKeys = "\r\xFF\x1B\xFF";
  for (auto _ : st) {
    for (int i = 0; i < downs; ++i) loaded.device.Ext(kScanDown);
    loaded.device.Key('N');
    ListPosition position{static_cast<int64_t>(kLines / 2), 9};
    int frameStyle = 1, explode = 0, shadow = -2;
    int64_t tagCount = 0;
    std::string title = "MILLION.TAG File Maintenance";
    RunPickList(0, loaded.list.entries, loaded.list.tagged, 0, tagCount, 3, 16, 50, 18, frameStyle,
                0x8F, 0x8B, 0xB0, 0x4B, 0xE3, explode, shadow, 15, title, resultKey, hotKeys,
                mouseKeys, position, 0, 0, -1, -1);
  }
}

// A standard tool on the same file, through the shell: FILE stands for the tag file, OUT for an
// output file in the benchmark directory.
void BM_Tool(benchmark::State& st, std::string command) {
  std::string line = command;
  auto put = [&](const std::string& token, const std::string& text) {
    for (std::size_t at; (at = line.find(token)) != std::string::npos;)
      line.replace(at, token.size(), text);
  };
  put("FILE", TagFilePath());
  put("OUT", BenchDir() + "/tool.out");
  for (auto _ : st)
    if (std::system(line.c_str()) != 0) st.SkipWithError(("failed: " + command).c_str());
}

void Register() {
  auto ms = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  };
  ms(benchmark::RegisterBenchmark("F/sm?th/ignore-case", BM_Find, "sm?th", true));
  ms(benchmark::RegisterBenchmark("F/smith/ignore-case", BM_Find, "smith", true));
  ms(benchmark::RegisterBenchmark("F/sm?th/case", BM_Find, "sm?th", false));
  ms(benchmark::RegisterBenchmark("F/smith/case", BM_Find, "smith", false));
  // GNU grep stops at the first match when its output is /dev/null, so it writes to a file.
  ms(benchmark::RegisterBenchmark("grep -c -i sm.th", BM_Tool, "grep -c -i 'sm.th' FILE > OUT"));
  ms(benchmark::RegisterBenchmark("R/smith->jones", BM_Replace));
  ms(benchmark::RegisterBenchmark("sed s/smith/jones/gI", BM_Tool,
                                  "sed 's/smith/jones/gI' FILE > /dev/null"));
  ms(benchmark::RegisterBenchmark("S", BM_Sort));
  ms(benchmark::RegisterBenchmark("LC_ALL=C sort -f --parallel=1", BM_Tool,
                                  "LC_ALL=C sort -f --parallel=1 FILE > /dev/null"));
  ms(benchmark::RegisterBenchmark("save (synced)", BM_Save));
  ms(benchmark::RegisterBenchmark("cp + sync", BM_Tool, "cp FILE FILE.copy && sync FILE.copy"));
  benchmark::RegisterBenchmark("list: open, hot key", BM_ListKeys, 0)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("list: open, Down, hot key", BM_ListKeys, 1)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The generated file stays for the next run; what the runs wrote goes.
  std::error_code ignored;
  for (const char* name : {"SAVED.TAG", "SAVED.BAK", "MILLION.TAG.copy", "tool.out"})
    std::filesystem::remove(BenchDir() + "/" + name, ignored);
  return 0;
}
