#include "cli/pick.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/pick_lines.h"
#include "cli/pick_shares.h"
#include "cli/same_file.h"
#include "cli/sayings.h"
#include "clipboard/clipboard.h"
#include "files/file_replace.h"
#include "files/files.h"
#include "parallel/parallel.h"
#include "text/search.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-c", false}, {"-e", false}, {"-f", false}, {"-l", true},
                                   {"-m", true},  {"-n", true},  {"-o", true},  {"--copy", false}};
constexpr int64_t kMinPart = 1 << 14;
constexpr int64_t kMostColumns = 1'000'000'000;

// What a saying must be to be picked.
struct PickRules {
  std::optional<std::u32string> text;  // -m, without its "^"
  bool ignoreCase = true;
  int64_t minColumns = 0;            // -l; 0 for any width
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
  PickLines lines;
  std::vector<std::optional<SearchPattern>> patterns;  // -m in each file's encoding
  std::vector<bool> canMatch;  // false where the file's encoding cannot hold the -m text
  PickRules rules;

  std::size_t FileCount() const { return lines.files.size(); }
  const PickFile& File(std::size_t f) const { return lines.files[f]; }

  // Whether the text, a line of file f, qualifies.
  bool Qualifies(std::size_t f, std::string_view text) const {
    if (!canMatch[f]) return false;
    if (!IsSaying(text)) return false;
    const Encoding encoding = File(f).format.encoding;
    if (rules.minColumns != 0 || rules.maxColumns != 0) {
      const int64_t columns = TextColumns(text, encoding);
      if (columns < rules.minColumns || (rules.maxColumns != 0 && columns > rules.maxColumns))
        return false;
    }
    return (!patterns[f] || ContainsPattern(*patterns[f], text)) &&
           Writable(text, encoding, rules.charset);
  }
  // The same for a line of a file read whole; safe from several threads at once.
  bool WholeLineQualifies(std::size_t f, std::size_t line) const {
    return Qualifies(f, File(f).whole->Line(line));
  }
};

void PreparePatterns(PickFiles& pick) {
  pick.patterns.clear();
  pick.canMatch.clear();
  for (const PickFile& file : pick.lines.files) {
    const Encoding encoding = file.format.encoding;
    std::string bytes;
    char32_t refused = 0;
    const bool held = !pick.rules.text || EncodeForFile(*pick.rules.text, encoding, bytes, refused);
    pick.canMatch.push_back(held);
    pick.patterns.push_back(pick.rules.text && held ? std::optional(MakeSearchPattern(
                                                          bytes, encoding, pick.rules.ignoreCase))
                                                    : std::nullopt);
  }
}

// Some of the files, their lines counted as one run.
struct FileSet {
  std::vector<std::size_t> files;     // positions in PickFiles::files
  std::vector<uint64_t> linesBefore;  // the lines of the set's files before each, then of all
};

FileSet SetOf(const PickFiles& pick, std::vector<std::size_t> files) {
  FileSet set{.files = std::move(files), .linesBefore = {}};
  uint64_t lines = 0;
  for (const std::size_t f : set.files) {
    set.linesBefore.push_back(lines);
    lines += pick.File(f).lines;
  }
  set.linesBefore.push_back(lines);
  return set;
}

// The position in the set and the line of the nth line (from 0) of the set's files.
std::pair<std::size_t, std::size_t> LineAt(const FileSet& set, uint64_t n) {
  const auto after = std::upper_bound(set.linesBefore.begin(), set.linesBefore.end(), n);
  const auto k = static_cast<std::size_t>(after - set.linesBefore.begin()) - 1;
  return {k, static_cast<std::size_t>(n - set.linesBefore[k]) + 1};
}

// A saying chosen and the file it is from.
struct SayingAt {
  std::size_t file = 0;
  std::string text;
};

// What a choice came to: a saying, none, a file's index found stale (the choice must start again
// on the files read whole), or a file that could not be read (said).
struct Chosen {
  enum Outcome { kFound, kNone, kIndexStale, kFailed } outcome = kNone;
  SayingAt saying;
};

constexpr int kRandomTries = 256;

// A line drawn among all lines of the set until one qualifies is each qualifying line with the
// same chance, and in a file of sayings costs a draw or two instead of a look at every line (a
// few pages of a file read through its index). After kRandomTries misses (few or no lines
// qualify) the files are read whole and every line is looked at, on every core, and one of those
// that qualify is drawn: that too gives each the same chance, so together they do.
Chosen Choose(const CommandRun& run, PickFiles& pick, const FileSet& set, std::mt19937_64& random) {
  const uint64_t lines = set.linesBefore.back();
  if (lines == 0) return {};
  std::uniform_int_distribution<uint64_t> anyLine(0, lines - 1);
  for (int attempt = 0; attempt < kRandomTries; ++attempt) {
    const auto [k, line] = LineAt(set, anyLine(random));
    const std::optional<std::string_view> text = PickLineText(pick.lines, set.files[k], line);
    if (!text) return {.outcome = Chosen::kIndexStale, .saying = {}};
    if (pick.Qualifies(set.files[k], *text))
      return {.outcome = Chosen::kFound, .saying = {set.files[k], std::string(*text)}};
  }
  switch (ReadPickLinesWhole(run, pick.lines)) {
    case WholeRead::kFailed:
      return {.outcome = Chosen::kFailed, .saying = {}};
    case WholeRead::kChanged:
      return {.outcome = Chosen::kIndexStale, .saying = {}};
    case WholeRead::kSame:
      break;
  }
  std::vector<uint8_t> flags(lines, 0);
  ParallelFor(static_cast<int64_t>(lines), kMinPart, [&](int64_t first, int64_t last) {
    auto [k, i] = LineAt(set, static_cast<uint64_t>(first));
    for (int64_t n = first; n < last; ++n, ++i) {
      while (i > pick.File(set.files[k]).lines) {
        ++k;
        i = 1;
      }
      flags[static_cast<std::size_t>(n)] = pick.WholeLineQualifies(set.files[k], i);
    }
  });
  const auto qualifying = static_cast<uint64_t>(std::count(flags.begin(), flags.end(), 1));
  if (qualifying == 0) return {};
  uint64_t draw = std::uniform_int_distribution<uint64_t>(0, qualifying - 1)(random);
  for (std::size_t n = 0;; ++n) {
    if (flags[n] && draw-- == 0) {
      const auto [k, line] = LineAt(set, n);
      const std::size_t f = set.files[k];
      return {.outcome = Chosen::kFound,
              .saying = {f, std::string(pick.File(f).whole->Line(line))}};
    }
  }
}

// A group drawn by the shares of those left, a file of it alike with the others left when
// equalFiles (else a saying of the whole group), until one holds a qualifying saying. A file or
// group found without one is left out of the draws that follow, so the shares of the others grow
// as FileChances says. With one group of every file and !equalFiles: Choose over all files.
Chosen ChooseSaying(const CommandRun& run, PickFiles& pick, std::vector<FileGroup> groups,
                    bool equalFiles, std::mt19937_64& random) {
  while (!groups.empty()) {
    std::size_t g = 0;
    if (groups.size() > 1) {
      std::vector<double> weights;
      for (const FileGroup& group : groups) weights.push_back(group.percent);
      g = std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random);
    }
    std::vector<std::size_t>& files = groups[g].files;
    if (!equalFiles) {
      if (Chosen chosen = Choose(run, pick, SetOf(pick, files), random);
          chosen.outcome != Chosen::kNone)
        return chosen;
      files.clear();
    } else if (!files.empty()) {
      const std::size_t k = std::uniform_int_distribution<std::size_t>(0, files.size() - 1)(random);
      if (Chosen chosen = Choose(run, pick, SetOf(pick, {files[k]}), random);
          chosen.outcome != Chosen::kNone)
        return chosen;
      files.erase(files.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (files.empty()) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
  }
  return {};
}

// ChooseSaying through the files' indexes; when an index proves stale, afresh on every file
// read whole, so that the choice is the one the files as they are now give.
Chosen ChooseSayingOfFiles(const CommandRun& run, PickFiles& pick,
                           const std::vector<FileGroup>& groups, bool equalFiles,
                           std::mt19937_64& random) {
  Chosen chosen = ChooseSaying(run, pick, groups, equalFiles, random);
  if (chosen.outcome != Chosen::kIndexStale) return chosen;
  if (ReadPickLinesWhole(run, pick.lines) == WholeRead::kFailed)
    return {.outcome = Chosen::kFailed, .saying = {}};
  PreparePatterns(pick);
  return ChooseSaying(run, pick, groups, equalFiles, random);
}

// The qualifying sayings of each file, every line looked at, on every core.
std::vector<uint64_t> CountQualifying(const PickFiles& pick) {
  std::vector<uint64_t> counts;
  for (std::size_t f = 0; f < pick.FileCount(); ++f) {
    std::atomic<uint64_t> count{0};
    ParallelFor(static_cast<int64_t>(pick.File(f).lines), kMinPart,
                [&](int64_t first, int64_t last) {
                  uint64_t found = 0;
                  for (int64_t i = first; i < last; ++i)
                    found += pick.WholeLineQualifies(f, static_cast<std::size_t>(i) + 1) ? 1 : 0;
                  count += found;
                });
    counts.push_back(count);
  }
  return counts;
}

// -f: each file with its chance, as fortune lists them ("  30.00% FILE"), in the order named.
int ListChances(const CommandRun& run, const PickFiles& pick, const std::vector<FileGroup>& groups,
                bool equalFiles) {
  const std::vector<uint64_t> counts = CountQualifying(pick);
  if (std::all_of(counts.begin(), counts.end(), [](uint64_t n) { return n == 0; })) {
    Complain(run, "no saying qualifies");
    return kNothingToDo;
  }
  const std::vector<double> chances = FileChances(groups, counts, equalFiles);
  OutputBuffer output(run);
  for (std::size_t f = 0; f < pick.FileCount(); ++f) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%6.2f%% ", chances[f] * 100);
    output.Text() += percent;
    output.Text() += ShownMessage(ShownPath(pick.File(f).path), run.charset);
    output.Text() += '\n';
  }
  return FinishOutput(run, output, kCommandDone);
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
  ReplaceFile(replacement);
  return DosErrorCode();
}

}  // namespace

namespace {

// The PATHs of the operands without their percentages.
std::vector<std::string> PathsOf(const std::vector<WeightedPath>& paths) {
  std::vector<std::string> plain;
  for (const WeightedPath& path : paths) plain.push_back(path.path);
  return plain;
}

// The groups of the files that paths expanded to, or nothing after saying why a PATH with a
// percentage could not be expanded.
std::optional<std::vector<FileGroup>> Groups(const CommandRun& run,
                                             const std::vector<WeightedPath>& paths,
                                             const std::vector<std::string>& files) {
  std::vector<std::vector<std::string>> ownFiles(paths.size());
  for (std::size_t p = 0; p < paths.size(); ++p) {
    if (!paths[p].percent) continue;
    if (!PathsOfOperands(run, {paths[p].path}, ownFiles[p])) return std::nullopt;
  }
  return GroupFiles(paths, ownFiles, files);
}

// -n, -l or nothing: a bound on the columns, or a usage error said.
bool TakeColumns(const CommandRun& run, const ParsedArguments& parsed, const char* option,
                 int64_t& columns) {
  const auto count = parsed.Value(option);
  if (!count) return true;
  const std::optional<int64_t> value = ParseCount(*count);
  if (!value) {
    UsageError(run, std::string(option) + " needs a whole number from 1 up", kPickUsage);
    return false;
  }
  columns = *value;
  return true;
}

// --copy: the saying also goes to the clipboard, through the terminal itself (never standard
// output, which may be a mail program's) and the desktop's tools; a copy nothing took is said.
void CopySaying(const CommandRun& run, std::string_view saying, Encoding encoding) {
  const std::string utf8 = ClipboardText(saying, encoding);
  const bool terminal = CopyToTerminal(utf8);
  if (CopiedWhere(terminal, CopyWithTools(utf8)).empty())
    Complain(run, "--copy: no terminal and no clipboard tool took the saying");
}

}  // namespace

int RunPick(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kPickUsage);
  if (parsed.help) return ShowCommandHelp(run, kPickUsage);
  const PickOperands operands = ParsePickOperands(parsed.operands);
  if (!operands.error.empty()) return UsageError(run, operands.error, kPickUsage);
  if (operands.paths.empty()) return UsageError(run, "no PATH given", kPickUsage);
  const bool listOnly = parsed.Has("-f");
  if (listOnly && (parsed.Has("-c") || parsed.Has("-o")))
    return UsageError(run, "-f picks nothing, so it takes neither -c nor -o", kPickUsage);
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
  if (!TakeColumns(run, parsed, "-n", rules.maxColumns) ||
      !TakeColumns(run, parsed, "-l", rules.minColumns))
    return kUsageError;
  if (rules.maxColumns != 0 && rules.minColumns > rules.maxColumns)
    return UsageError(run, "-l asks for more columns than -n allows", kPickUsage);

  std::vector<std::string> paths;
  if (!PathsOfOperands(run, PathsOf(operands.paths), paths)) return kCommandFailed;
  const std::optional<std::string> target = parsed.Value("-o");
  if (target) {
    if (const auto path = InputThatIsOutput(*target, paths))
      return UsageError(run,
                        "-o " + ShownPath(*target) + " is also the file " + ShownPath(*path) +
                            " it picks from; nothing was written",
                        kPickUsage);
  }
  const std::optional<std::vector<FileGroup>> groups = Groups(run, operands.paths, paths);
  if (!groups) return kCommandFailed;
  PickFiles pick;
  pick.rules = rules;
  if (!OpenPickLines(run, paths, pick.lines)) return kCommandFailed;
  // -f counts every qualifying saying: every file is read whole.
  if (listOnly && ReadPickLinesWhole(run, pick.lines) == WholeRead::kFailed) return kCommandFailed;
  PreparePatterns(pick);
  const bool equalFiles = parsed.Has("-e");
  if (listOnly) return ListChances(run, pick, *groups, equalFiles);
  std::mt19937_64 random(run.randomSeed ? *run.randomSeed : std::random_device{}());
  const Chosen chosen = ChooseSayingOfFiles(run, pick, *groups, equalFiles, random);
  if (chosen.outcome == Chosen::kFailed) return kCommandFailed;
  if (chosen.outcome != Chosen::kFound) {
    Complain(run, "no saying qualifies");
    return kNothingToDo;
  }

  OutputBuffer output(run);
  const PickFile& file = pick.File(chosen.saying.file);
  AppendShown(output.Text(), chosen.saying.text, file.format.encoding, run.charset);
  output.Text() += '\n';
  if (parsed.Has("-c")) run.writeErr(ShownMessage(ShownPath(file.path), run.charset) + "\n");
  if (parsed.Has("--copy")) CopySaying(run, chosen.saying.text, file.format.encoding);
  if (target) {
    const std::string line = output.Text();
    return ChangeFilesLocked(run, {*target},
                             [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
                               const int number = WriteSignature(*target, line, locks[0].identity);
                               if (number == 0) return ChangeOutcome{kCommandDone};
                               Complain(tryRun, FileError(*target, number));
                               return ChangeOutcome{kCommandFailed, ChangedMeanwhile(number)};
                             });
  }
  return FinishOutput(run, output, kCommandDone);
}
