#include "cli/pick.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/same_file.h"
#include "cli/sayings.h"
#include "files/file_replace.h"
#include "files/files.h"
#include "parallel/parallel.h"
#include "text/search.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-m", true}, {"-n", true}, {"-o", true}};
constexpr int64_t kMinPart = 1 << 14;
constexpr int64_t kMostColumns = 1'000'000'000;

// What a saying must be to be picked.
struct PickRules {
  std::optional<std::u32string> text;  // -m, without its "^"
  bool ignoreCase = true;
  int64_t maxColumns = 0;            // -n; 0 for any width
  Charset charset = Charset::kUtf8;  // a saying it cannot write whole does not qualify
};

// True when the saying can be written whole in the charset: in UTF-8 every one can.
bool Writable(std::string_view text, Encoding encoding, Charset charset) {
  if (charset == Charset::kUtf8) return true;
  thread_local std::string shown;
  shown.clear();
  return AppendShown(shown, text, encoding, charset);
}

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

// The files to pick from, with what a line of each must be to qualify.
struct PickFiles {
  std::vector<TagFileLines> files;
  std::vector<std::optional<SearchPattern>> patterns;  // -m in each file's encoding
  std::vector<bool> canMatch;         // false where the file's encoding cannot hold the -m text
  std::vector<uint64_t> linesBefore;  // the lines of the files before each, then of all
  PickRules rules;

  bool Qualifies(std::size_t f, std::size_t line) const {
    if (!canMatch[f]) return false;
    const TagFileLines& file = files[f];
    const std::string_view text = file.list.Get(line);
    return IsSaying(text) &&
           (rules.maxColumns == 0 ||
            TextColumns(text, file.list.format.encoding) <= rules.maxColumns) &&
           (!patterns[f] || ContainsPattern(*patterns[f], text)) &&
           Writable(text, file.list.format.encoding, rules.charset);
  }
};

void PreparePatterns(PickFiles& pick) {
  uint64_t lines = 0;
  for (const TagFileLines& file : pick.files) {
    pick.linesBefore.push_back(lines);
    lines += file.lines;
    const Encoding encoding = file.list.format.encoding;
    std::string bytes;
    char32_t refused = 0;
    const bool held = !pick.rules.text || EncodeForFile(*pick.rules.text, encoding, bytes, refused);
    pick.canMatch.push_back(held);
    pick.patterns.push_back(pick.rules.text && held ? std::optional(MakeSearchPattern(
                                                          bytes, encoding, pick.rules.ignoreCase))
                                                    : std::nullopt);
  }
  pick.linesBefore.push_back(lines);
}

// The file and line of the nth line (from 0) of all files.
std::pair<std::size_t, std::size_t> LineAt(const PickFiles& pick, uint64_t n) {
  const auto after = std::upper_bound(pick.linesBefore.begin(), pick.linesBefore.end(), n);
  const auto f = static_cast<std::size_t>(after - pick.linesBefore.begin()) - 1;
  return {f, static_cast<std::size_t>(n - pick.linesBefore[f]) + 1};
}

constexpr int kRandomTries = 256;

// A line drawn among all lines until one qualifies is each qualifying line with the same chance,
// and in a file of sayings costs a draw or two instead of a look at every line. After
// kRandomTries misses (few or no lines qualify) every line is looked at, on every core, and one
// of those that qualify is drawn: that too gives each the same chance, so together they do.
// False when no line qualifies.
bool Choose(const PickFiles& pick, std::mt19937_64& random, std::size_t& file, std::size_t& line) {
  const uint64_t lines = pick.linesBefore.back();
  if (lines == 0) return false;
  std::uniform_int_distribution<uint64_t> anyLine(0, lines - 1);
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    std::tie(file, line) = LineAt(pick, anyLine(random));
    if (pick.Qualifies(file, line)) return true;
  }
  std::vector<uint8_t> flags(lines, 0);
  ParallelFor(static_cast<int64_t>(lines), kMinPart, [&](int64_t first, int64_t last) {
    auto [f, i] = LineAt(pick, static_cast<uint64_t>(first));
    for (int64_t n = first; n < last; ++n, ++i) {
      while (i > pick.files[f].lines) {
        ++f;
        i = 1;
      }
      flags[static_cast<std::size_t>(n)] = pick.Qualifies(f, i);
    }
  });
  const auto qualifying = static_cast<uint64_t>(std::count(flags.begin(), flags.end(), 1));
  if (qualifying == 0) return false;
  uint64_t draw = std::uniform_int_distribution<uint64_t>(0, qualifying - 1)(random);
  for (std::size_t n = 0;; ++n) {
    if (flags[n] && draw-- == 0) {
      std::tie(file, line) = LineAt(pick, n);
      return true;
    }
  }
}

// Makes the saying the whole content of the file, where a link leads when it is one: through a
// temporary file and a rename, so that a mail client reading it never sees half of one, with the
// mode it had. A file rewritten every hour keeps no backup. Only the version `locked` is
// replaced (when known). 0 or the error number.
int WriteSignature(const std::string& path, std::string_view saying, const FileIdentity& locked) {
  FileReplacement replacement{
      .path = path,
      .writeContents = [saying](int fd) { return WriteAllBytes(fd, saying.data(), saying.size()); },
      .createMissing = true,
      .keepBackup = false,
      .expected = locked};
  return ReplaceFile(replacement);
}

}  // namespace

int RunPick(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kPickUsage);
  if (parsed.help) return ShowCommandHelp(run, kPickUsage);
  if (parsed.operands.empty()) return UsageError(run, "no PATH given", kPickUsage);
  PickRules rules;
  rules.charset = run.charset;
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
  if (!PathsOfOperands(run, parsed.operands, paths)) return kCommandFailed;
  const std::optional<std::string> target = parsed.Value("-o");
  if (target) {
    if (const auto path = InputThatIsOutput(*target, paths))
      return UsageError(run,
                        "-o " + ShownPath(*target) + " is also the file " + ShownPath(*path) +
                            " it picks from; nothing was written",
                        kPickUsage);
  }
  PickFiles pick;
  pick.rules = rules;
  if (!ReadEveryFile(run, paths, pick.files)) return kCommandFailed;
  PreparePatterns(pick);
  std::mt19937_64 random(run.randomSeed ? *run.randomSeed : std::random_device{}());
  std::size_t file = 0, line = 0;
  if (!Choose(pick, random, file, line)) {
    Complain(run, "no saying qualifies");
    return kNothingToDo;
  }

  OutputBuffer output(run);
  const TagList& list = pick.files[file].list;
  AppendShown(output.Text(), list.Get(line), list.format.encoding, run.charset);
  output.Text() += '\n';
  if (target) {
    const std::string saying = output.Text();
    return ChangeFilesLocked(
        run, {*target}, [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
          const int number = WriteSignature(*target, saying, locks[0].identity);
          if (number == 0) return ChangeOutcome{kCommandDone};
          Complain(tryRun, FileError(*target, number));
          return ChangeOutcome{kCommandFailed, ChangedMeanwhile(number)};
        });
  }
  return FinishOutput(run, output, kCommandDone);
}
