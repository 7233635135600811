#include "cli/add.h"

#include <map>
#include <optional>

#include "cli/append.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/saying_keys.h"
#include "cli/sayings.h"
#include "files/files.h"

namespace {

// A text to add, as given and as characters.
struct Candidate {
  std::string given;
  std::u32string chars;
  bool fromInput = false;  // a line of standard input
};

// The texts of the operands, "-" standing for the lines of standard input. False after saying
// why when standard input cannot be read or a text is not text in the locale's charset.
bool GatherTexts(const CommandRun& run, const std::vector<std::string>& texts,
                 std::vector<Candidate>& candidates) {
  bool inputRead = false;
  bool ok = true;
  auto take = [&](std::string given, bool fromInput) {
    Candidate candidate{std::move(given), {}, fromInput};
    if (!DecodeLocaleText(candidate.given, run.charset, candidate.chars)) {
      Complain(run, "not text in the locale's character set: " + ShowBytes(candidate.given));
      ok = false;
    }
    candidates.push_back(std::move(candidate));
  };
  for (const std::string& text : texts) {
    if (text != "-") {
      take(text, false);
      continue;
    }
    if (inputRead) continue;  // standard input has only one set of lines
    inputRead = true;
    std::string input;
    if (!run.readIn(input)) {
      Complain(run, "cannot read standard input");
      return false;
    }
    for (std::size_t start = 0; start < input.size();) {
      std::size_t end = input.find('\n', start);
      if (end == std::string::npos) end = input.size();
      std::string line = input.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take(std::move(line), true);
      start = end + 1;
    }
  }
  return ok;
}

// The characters as they are shown in a message (which Complain writes in the locale's charset).
std::string Shown(const std::u32string& chars) {
  std::string utf8, shown;
  for (const char32_t c : chars) AppendUtf8(utf8, c);
  AppendShown(shown, utf8, Encoding::kUtf8, Charset::kUtf8);
  return shown;
}

}  // namespace

int RunAdd(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, {}, true);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kAddUsage);
  if (parsed.help) return ShowCommandHelp(run, kAddUsage);
  if (parsed.operands.size() < 2) return UsageError(run, "FILE and a TEXT are needed", kAddUsage);
  const std::string& path = parsed.operands[0];
  std::vector<Candidate> candidates;
  if (!GatherTexts(run, {parsed.operands.begin() + 1, parsed.operands.end()}, candidates))
    return kCommandFailed;

  // Any file of lines will do, whatever its name: its backup is made beside it by the save.
  TagFileLines file;
  const int read = ReadLines(path, run.encoding, file);
  const bool exists = read != kErrNotFound;
  if (exists && read != 0) {
    Complain(run, FileError(path, read));
    return kCommandFailed;
  }
  if (!exists) {
    std::vector<std::u32string> texts;
    for (const Candidate& candidate : candidates) texts.push_back(candidate.chars);
    file.list.format = {.encoding = NewFileEncoding(run.encoding, texts),
                        .lineEnd = LineEnd::kCrLf};
  }
  const Encoding encoding = file.list.format.encoding;

  // Each text in the file's bytes; any that cannot be held there stops everything.
  std::vector<std::string> encoded(candidates.size());
  bool refusedAny = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    char32_t refused = 0;
    if (EncodeForFile(candidates[i].chars, encoding, encoded[i], refused)) continue;
    const bool lineEnd = refused == U'\n' || refused == U'\r' || refused == 0;
    Complain(run, lineEnd ? "a saying is one line: " + Shown(candidates[i].chars)
                          : ShownPath(path) + " is " + EncodingName(encoding) + ", which has no " +
                                ShowChar(refused) + ": " + Shown(candidates[i].chars));
    refusedAny = true;
  }
  if (refusedAny) {
    Complain(run, "nothing was added to " + ShownPath(path));
    return kCommandFailed;
  }

  // Which texts are new: not a saying of the file, nor given before.
  std::map<std::string, std::size_t> wanted;  // key -> the candidate that first gave it
  std::vector<bool> isNew(candidates.size(), false);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!IsSaying(encoded[i])) {
      if (!(candidates[i].fromInput && TrimmedSaying(encoded[i]).empty()))
        Complain(run, "not a saying, not added: " + Shown(candidates[i].chars));
      continue;
    }
    const auto [at, inserted] = wanted.emplace(SayingKey(encoded[i], encoding), i);
    if (inserted) {
      isNew[i] = true;
    } else {
      Complain(run, "given twice, added once: " + Shown(candidates[i].chars));
    }
  }
  std::string key;
  for (std::size_t line = 1; line <= file.lines && !wanted.empty(); ++line) {
    const std::string_view text = file.list.Get(line);
    if (!IsSaying(text)) continue;
    key.clear();
    AppendSayingKey(key, text, encoding);
    if (auto it = wanted.find(key); it != wanted.end()) {
      isNew[it->second] = false;
      Complain(run, "already in " + ShownPath(path) +
                        ", not added: " + Shown(candidates[it->second].chars));
      wanted.erase(it);
    }
  }
  std::vector<std::string_view> added;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (isNew[i]) added.push_back(encoded[i]);
  if (added.empty()) {
    Complain(run, "nothing new to add to " + ShownPath(path));
    return kNothingToDo;
  }

  file.path = path;
  const TagFileSave save = AppendAndSave(file, exists, added);
  if (save.number != 0) {
    Complain(run, FileError(path, save.number) + "; nothing was added");
    return kCommandFailed;
  }
  if (const std::string notice = BackupNotice(path, save); !notice.empty()) Complain(run, notice);
  return kCommandDone;
}
