#include "cli/add.h"

#include <map>
#include <optional>
#include <unordered_set>

#include "cli/append.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/notices.h"
#include "cli/sayings.h"
#include "files/files.h"
#include "taglist/encoding_change.h"

namespace {

// A text to add, as characters.
struct Candidate {
  std::u32string chars;
  bool fromInput = false;  // a line of standard input
};

// The texts to add, gathered before the file is read (standard input can be read only once).
struct Texts {
  std::vector<Candidate> candidates;
  // Lines of standard input that repeat an earlier line byte for byte, beyond the few kept to be
  // named: only counted, so that a million copies of one line cost no memory.
  std::size_t repeatsDropped = 0;
};

// The lines of standard input, read a part at a time; a line may span parts. Each line, without
// its LF and a CR before it, goes to `take`. False when standard input cannot be read.
template <class Take>
bool EachInputLine(const CommandRun& run, Take take) {
  std::string part, line;
  for (;;) {
    if (!run.readInPart(part)) return false;
    if (part.empty()) break;
    for (std::size_t start = 0; start < part.size();) {
      const std::size_t end = part.find('\n', start);
      if (end == std::string::npos) {
        line.append(part, start);
        break;
      }
      line.append(part, start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take(line);
      line.clear();
      start = end + 1;
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    take(line);
  }
  return true;
}

// The texts of the operands, "-" standing for the lines of standard input. False after saying
// why when standard input cannot be read or a text is not text in the locale's charset.
bool GatherTexts(const CommandRun& run, const std::vector<std::string>& operands, Texts& texts) {
  bool inputRead = false;
  bool ok = true;
  RepeatedNotice undecodable{"not text in the locale's character set"};
  std::unordered_set<std::string> seenLines;
  std::size_t repeatsKept = 0;
  auto take = [&](const std::string& given, bool fromInput) {
    if (fromInput && !seenLines.insert(given).second) {
      // Enough copies stay to be named as given twice; the rest are only counted.
      if (repeatsKept == kMostNoticesSaid) {
        ++texts.repeatsDropped;
        return;
      }
      ++repeatsKept;
    }
    Candidate candidate{{}, fromInput};
    if (!DecodeLocaleText(given, run.charset, candidate.chars)) {
      SayOrCount(run, undecodable, "not text in the locale's character set: " + ShowBytes(given));
      ok = false;
      return;
    }
    texts.candidates.push_back(std::move(candidate));
  };
  for (const std::string& text : operands) {
    if (text != "-") {
      take(text, false);
      continue;
    }
    if (inputRead) continue;  // standard input has only one set of lines
    inputRead = true;
    if (!EachInputLine(run, [&](const std::string& line) { take(line, true); })) {
      Complain(run, "cannot read standard input");
      return false;
    }
  }
  SayHowManyMore(run, undecodable);
  return ok;
}

// The characters as they are shown in a message (which Complain writes in the locale's charset).
std::string Shown(const std::u32string& chars) {
  std::string utf8, shown;
  for (const char32_t c : chars) AppendUtf8(utf8, c);
  AppendShown(shown, utf8, Encoding::kUtf8, Charset::kUtf8);
  return shown;
}

// One try of the add: the file read as it is now (`version` the one locked), the new texts put
// at its end and saved.
ChangeOutcome AddToFile(const CommandRun& run, const std::string& path, const Texts& texts,
                        const FileIdentity& version) {
  const std::vector<Candidate>& candidates = texts.candidates;
  // Any file of lines will do, whatever its name: its backup is made beside it by the save.
  TagFileLines file;
  const int read = ReadLines(path, run.encoding, file);
  const bool exists = read != kErrNotFound;
  if (exists && read != 0) {
    Complain(run, FileError(path, read));
    return {kCommandFailed};
  }
  std::vector<std::u32string> chars;
  for (const Candidate& candidate : candidates) chars.push_back(candidate.chars);
  const Encoding needed = NewFileEncoding(run.encoding, chars);
  if (!exists) {
    file.list.format = {.encoding = needed,
                        .lineEnd = LineEnd::kCrLf,
                        .charset = run.encoding ? run.encoding->charset : ""};
  } else if (file.list.format.encoding == Encoding::kCp437 && needed == Encoding::kUtf8 &&
             HoldsOnlyAscii(file.list)) {
    // Plain ASCII is the same text in UTF-8: the file becomes UTF-8 for the new characters.
    file.list.format.encoding = Encoding::kUtf8;
  }
  const Encoding encoding = file.list.format.encoding;

  // Each text in the file's bytes; any that cannot be held there stops everything.
  std::vector<std::string> encoded(candidates.size());
  RepeatedNotice refusals{"that cannot be added"};
  bool beyondCp437 = false;  // a character refused that UTF-8 would hold
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    char32_t refused = 0;
    if (EncodeForFormat(candidates[i].chars, file.list.format, encoded[i], refused)) continue;
    const bool lineEnd = refused == U'\n' || refused == U'\r' || refused == 0;
    beyondCp437 = beyondCp437 || (!lineEnd && encoding == Encoding::kCp437);
    // A control character is in every encoding: what a UTF-8 file refuses is a control in a saying.
    const bool control = refused < 0x20 || (refused >= 0x7F && refused < 0xA0);
    const std::string reason =
        lineEnd   ? "a saying is one line"
        : control ? ShownPath(path) + " is " + FormatEncodingName(file.list.format) +
                        ", whose sayings hold no control character such as " + ShowChar(refused)
                  : ShownPath(path) + " is " + FormatEncodingName(file.list.format) +
                        ", which has no " + ShowChar(refused);
    SayOrCount(run, refusals, reason + ": " + Shown(candidates[i].chars));
  }
  if (refusals.said > 0) {
    SayHowManyMore(run, refusals);
    if (beyondCp437)
      Complain(run, "to add them, convert " + ShownPath(path) +
                        " to UTF-8 first: open it in ravuzer, type such a character into a "
                        "saying and answer Y");
    Complain(run, "nothing was added to " + ShownPath(path));
    return {kCommandFailed};
  }

  // Which texts are new: not a saying of the file, nor given before.
  RepeatedNotice noSaying{"not sayings"}, twice{"given twice"}, there{"already there"};
  CountMore(twice, texts.repeatsDropped);
  std::map<std::string, std::size_t> wanted;  // key -> the candidate that first gave it
  std::vector<bool> isNew(candidates.size(), false);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!IsSaying(encoded[i])) {
      if (!(candidates[i].fromInput && TrimmedSaying(encoded[i]).empty()))
        SayOrCount(run, noSaying, "not a saying, not added: " + Shown(candidates[i].chars));
      continue;
    }
    const auto [at, inserted] = wanted.emplace(SayingKey(encoded[i], encoding), i);
    if (inserted) {
      isNew[i] = true;
    } else {
      SayOrCount(run, twice, "given twice, added once: " + Shown(candidates[i].chars));
    }
  }
  SayHowManyMore(run, noSaying);
  SayHowManyMore(run, twice);
  std::string key;
  for (std::size_t line = 1; line <= file.lines && !wanted.empty(); ++line) {
    const std::string_view text = file.list.Get(line);
    if (!IsSaying(text)) continue;
    key.clear();
    AppendSayingKey(key, text, encoding);
    if (auto it = wanted.find(key); it != wanted.end()) {
      isNew[it->second] = false;
      SayOrCount(
          run, there,
          "already in " + ShownPath(path) + ", not added: " + Shown(candidates[it->second].chars));
      wanted.erase(it);
    }
  }
  SayHowManyMore(run, there);
  std::vector<std::string_view> added;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (isNew[i]) added.push_back(encoded[i]);
  if (added.empty()) {
    Complain(run, "nothing new to add to " + ShownPath(path));
    return {kNothingToDo};
  }

  if (exists && !version.known) {
    // Made since the lock was tried: the try is made again with the file locked.
    Complain(run, FileError(path, kErrChangedMeanwhile) + "; nothing was added");
    return {kCommandFailed, true};
  }
  file.path = path;
  file.version = version;
  const TagFileSave save = AppendAndSave(file, exists, added);
  if (save.number != 0) {
    Complain(run, SaveError(path, save) + "; nothing was added");
    return {kCommandFailed, ChangedMeanwhile(save.number)};
  }
  if (const std::string notice = BackupNotice(path, save); !notice.empty()) Complain(run, notice);
  return {kCommandDone};
}

}  // namespace

int RunAdd(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, {}, true);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kAddUsage);
  if (parsed.help) return ShowCommandHelp(run, kAddUsage);
  if (parsed.operands.size() < 2) return UsageError(run, "FILE and a TEXT are needed", kAddUsage);
  const std::string& path = parsed.operands[0];
  Texts texts;
  if (!GatherTexts(run, {parsed.operands.begin() + 1, parsed.operands.end()}, texts))
    return kCommandFailed;
  return ChangeFilesLocked(run, {path},
                           [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
                             return AddToFile(tryRun, path, texts, locks[0].identity);
                           });
}
