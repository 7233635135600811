// The text services under the load, F and the field editor, alone: the encoding test of a
// million generated sayings (beside wc -l on the file), their search as CP437 and as the same
// sayings in UTF-8 (beside FindWildNoCase, which F used before, and grep -c -i on the UTF-8
// file), and keys in a field that holds a line of 1 MB (beside one move of 1 MB, the least an
// insert can cost).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/memory_device.h"
#include "console/screen.h"
#include "taggen.h"
#include "text/cp437.h"
#include "text/search.h"
#include "text/strings.h"
#include "ui/lineedit.h"

namespace {

constexpr int64_t kLines = 1000000;

std::vector<std::string_view> SplitLines(std::string_view all, std::string_view end) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0; from < all.size();) {
    std::size_t stop = all.find(end, from);
    if (stop == std::string_view::npos) stop = all.size();
    out.push_back(all.substr(from, stop - from));
    from = stop + end.size();
  }
  return out;
}

// The generated sayings as CP437 with CR LF, and the same characters as UTF-8 with LF (every
// CP437 byte above 127 becomes its character), each cut into lines. Built once.
struct Data {
  std::string cp437, utf8;
  std::vector<std::string_view> cp437Lines, utf8Lines;
  std::string utf8Path;
  Data() {
    cp437 = GenerateTagText(kLines);
    for (std::size_t at = 0; at < cp437.size(); ++at) {
      const auto byte = static_cast<uint8_t>(cp437[at]);
      if (byte == '\r' && at + 1 < cp437.size() && cp437[at + 1] == '\n') continue;
      if (byte >= 0x80) {
        AppendUtf8(utf8, Cp437ToUnicode(byte));
      } else {
        utf8 += static_cast<char>(byte);
      }
    }
    cp437Lines = SplitLines(cp437, "\r\n");
    utf8Lines = SplitLines(utf8, "\n");
    utf8Path = BenchDataDir() + "/utf8-1000000.TAG";
    std::ofstream(utf8Path, std::ios::binary) << utf8;
  }
};

Data& TheData() {
  static Data data;
  return data;
}

void BM_FindWildNoCase(benchmark::State& state, const char* pattern) {
  const Data& data = TheData();
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::string_view line : data.cp437Lines) found += FindWildNoCase(1, line, pattern) != 0;
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
}

void BM_FindPattern(benchmark::State& state, const char* pattern, Encoding encoding) {
  const Data& data = TheData();
  const auto& lines = encoding == Encoding::kCp437 ? data.cp437Lines : data.utf8Lines;
  const SearchPattern compiled = MakeSearchPattern(pattern, encoding, true);
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::string_view line : lines) found += ContainsPattern(compiled, line);
    benchmark::DoNotOptimize(found);
  }
  state.counters["matches"] = static_cast<double>(found);
}

// The encoding test the load makes of a whole file: CP437 text stops at its first byte that no
// UTF-8 allows, UTF-8 text is read to its end.
void BM_LooksLikeUtf8(benchmark::State& state, Encoding encoding) {
  const Data& data = TheData();
  const std::string& text = encoding == Encoding::kCp437 ? data.cp437 : data.utf8;
  bool utf8 = false;
  for (auto _ : state) {
    utf8 = LooksLikeUtf8(text);
    benchmark::DoNotOptimize(utf8);
  }
  if (utf8 != (encoding == Encoding::kUtf8)) state.SkipWithError("the encoding was not found");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_WcLines(benchmark::State& state) {
  TimeShell(state, "wc -l " + Quoted(TheData().utf8Path) + " > /dev/null");
}

void BM_Grep(benchmark::State& state, const std::string& pattern) {
  const std::string out = BenchDataDir() + "/grep-utf8.out";
  // GNU grep stops at the first match when its output is /dev/null, so it writes to a file.
  TimeShell(state, "LC_ALL=C.UTF-8 grep -c -i " + Quoted(pattern) + " " +
                       Quoted(TheData().utf8Path) + " > " + Quoted(out));
}

// Keys at the start of a 1 MB line in a 50-column field: each typed or deleted character moves
// the megabyte behind it, each cursor key costs only the field's width.
void BM_KeysInAMegabyteLine(benchmark::State& state) {
  constexpr int kKeys = 200;
  MemoryDevice device;
  device.RecordFrames(false);
  ConsoleScope scope(device);
  const std::string line(1 << 20, 'a');
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < kKeys / 4; ++k) {
      device.Text("\xC3\xA9");
      device.Ext(kScanLeft);
      device.Ext(kScanRight);
      device.Key('\b');
    }
    device.Key('\r');
    SetLockKeys(1, 0, 0, 0);
    SetCursorPosition(5, 16);
    FieldEdit edit{.text = line,
                   .width = 50,
                   .scrolls = true,
                   .encoding = Encoding::kUtf8,
                   .mustFill = 0,
                   .attr = 0x1F,
                   .settings = {.startPos = 1},
                   .exitKey = 0};
    state.ResumeTiming();
    EditField(edit);
    benchmark::DoNotOptimize(edit.text.data());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// The floor of an insert or a delete at the start of a 1 MB text: one move of all of it.
void BM_MoveAMegabyte(benchmark::State& state) {
  std::string line(1 << 20, 'a');
  for (auto _ : state) {
    line.insert(0, "\xC3\xA9");
    line.erase(0, 2);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void Register() {
  auto timed = [](const char* name, auto&&... args) {
    benchmark::RegisterBenchmark(name, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  timed("LooksLikeUtf8 (CP437 file)", BM_LooksLikeUtf8, Encoding::kCp437);
  timed("LooksLikeUtf8 (UTF-8 file)", BM_LooksLikeUtf8, Encoding::kUtf8);
  benchmark::RegisterBenchmark("tool: wc -l (UTF-8 file)", BM_WcLines)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  timed("FindWildNoCase sm?th (CP437)", BM_FindWildNoCase, "sm?th");
  timed("FindPattern sm?th (CP437)", BM_FindPattern, "sm?th", Encoding::kCp437);
  timed("FindPattern sm?th (UTF-8)", BM_FindPattern, "sm?th", Encoding::kUtf8);
  benchmark::RegisterBenchmark("tool: grep -c -i sm.th (UTF-8)", BM_Grep, "sm.th")
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  timed("FindPattern caf\xC3\xA9 (UTF-8)", BM_FindPattern, "caf\xC3\xA9", Encoding::kUtf8);
  // No byte anchors this one: S has the long s beside it and the rest is not ASCII.
  timed("FindPattern s\xC3\xA9 (UTF-8)", BM_FindPattern, "s\xC3\xA9", Encoding::kUtf8);
  benchmark::RegisterBenchmark("tool: grep -c -i caf\xC3\xA9 (UTF-8)", BM_Grep, "caf\xC3\xA9")
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  benchmark::RegisterBenchmark("keys in a 1 MB line", BM_KeysInAMegabyteLine)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("move of a megabyte", BM_MoveAMegabyte)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
