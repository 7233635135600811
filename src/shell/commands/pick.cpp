#include "shell/commands/pick.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>

#include "services/parallel.h"
#include "services/search.h"
#include "shell/commands/arguments.h"
#include "shell/commands/file_output.h"
#include "shell/commands/sayings.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-m", true}, {"-n", true}, {"-o", true}};
constexpr int64_t kMinPart = 1 << 14;
constexpr int64_t kMostColumns = 1'000'000'000;

// What a saying must be to be picked.
struct PickRules {
  std::optional<std::u32string> text;  // -m, without its "^"
  bool ignoreCase = true;
  int64_t maxColumns = 0;  // -n; 0 for any width
};

// A positive whole number, or nothing.
std::optional<int64_t> ParseCount(const std::string& word) {
  if (word.empty() || word.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMostColumns) return std::nullopt;
  return value;
}

// Which lines of the file qualify, one flag a line, found on every core.
std::vector<uint8_t> Qualifying(const TagFileLines& file, const PickRules& rules) {
  const Encoding encoding = file.list.format.encoding;
  std::optional<SearchPattern> pattern;
  if (rules.text) {
    std::string bytes;
    char32_t refused = 0;
    // A text this file cannot hold is in none of its sayings.
    if (!EncodeForFile(*rules.text, encoding, bytes, refused)) return {};
    pattern = MakeSearchPattern(bytes, encoding, rules.ignoreCase);
  }
  std::vector<uint8_t> flags(file.lines, 0);
  ParallelFor(static_cast<int64_t>(file.lines), kMinPart, [&](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      const std::string_view line = file.list.Get(static_cast<std::size_t>(i) + 1);
      const bool fits = rules.maxColumns == 0 || TextColumns(line, encoding) <= rules.maxColumns;
      flags[static_cast<std::size_t>(i)] =
          IsSaying(line) && fits && (!pattern || ContainsPattern(*pattern, line));
    }
  });
  return flags;
}

}  // namespace

int RunPick(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kPickUsage);
  if (parsed.operands.empty()) return UsageError(run, "no PATH given", kPickUsage);
  PickRules rules;
  if (const auto text = parsed.Value("-m")) {
    std::u32string chars;
    if (!DecodeLocaleText(*text, run.charset, chars))
      return UsageError(run, "-m TEXT is not text in the locale's character set", kPickUsage);
    rules.ignoreCase = chars.empty() || chars[0] != U'^';
    if (!rules.ignoreCase) chars.erase(0, 1);
    if (chars.empty()) return UsageError(run, "-m needs a text to look for", kPickUsage);
    rules.text = chars;
  }
  if (const auto count = parsed.Value("-n")) {
    const std::optional<int64_t> columns = ParseCount(*count);
    if (!columns) return UsageError(run, "-n needs a whole number from 1 up", kPickUsage);
    rules.maxColumns = *columns;
  }

  std::vector<std::string> paths;
  std::string error;
  if (!ExpandPaths(parsed.operands, paths, error)) {
    Complain(run, error);
    return kCommandFailed;
  }
  // One pass over the files, holding one at a time: after the sayings of the files so far, the
  // choice moves to this file's with the chance of its share of them, so that each saying of
  // all files is equally likely in the end.
  std::mt19937_64 random(run.randomSeed ? *run.randomSeed : std::random_device{}());
  uint64_t total = 0;
  std::string chosen;
  Encoding chosenEncoding = Encoding::kCp437;
  for (const std::string& path : paths) {
    TagFileLines file;
    if (const int number = ReadLines(path, run.encoding, file)) {
      Complain(run, FileError(path, number));
      return kCommandFailed;
    }
    const std::vector<uint8_t> flags = Qualifying(file, rules);
    const auto count = static_cast<uint64_t>(std::count(flags.begin(), flags.end(), 1));
    if (count == 0) continue;
    total += count;
    uint64_t draw = std::uniform_int_distribution<uint64_t>(0, total - 1)(random);
    if (draw >= count) continue;
    for (std::size_t i = 0; i < flags.size(); ++i) {
      if (flags[i] && draw-- == 0) {
        chosen = file.list.Get(i + 1);
        chosenEncoding = file.list.format.encoding;
        break;
      }
    }
  }
  if (total == 0) {
    Complain(run, "no saying qualifies");
    return kNothingToDo;
  }

  OutputBuffer output(run);
  AppendShown(output.Text(), chosen, chosenEncoding, run.charset);
  output.Text() += '\n';
  if (const auto target = parsed.Value("-o")) {
    if (const int number = ReplaceFileWith(*target, output.Text())) {
      Complain(run, FileError(*target, number));
      return kCommandFailed;
    }
    return kCommandDone;
  }
  return FinishOutput(run, output, kCommandDone);
}
