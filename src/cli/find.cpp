#include "cli/find.h"

#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/sayings.h"
#include "text/search.h"

namespace {

// The search text as the editor's F takes it: a leading "^" asks for exact case.
struct FindText {
  std::u32string chars;
  bool ignoreCase = true;
};

// The pattern in the encoding of one file, or nothing when that encoding cannot hold the text
// (no saying of the file can then hold it).
std::optional<SearchPattern> PatternFor(const FindText& text, Encoding encoding) {
  std::string bytes;
  char32_t refused = 0;
  if (!EncodeForFile(text.chars, encoding, bytes, refused)) return std::nullopt;
  return MakeSearchPattern(bytes, encoding, text.ignoreCase);
}

}  // namespace

int RunFind(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, {}, true);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kFindUsage);
  if (parsed.help) return ShowCommandHelp(run, kFindUsage);
  if (parsed.operands.size() < 2) return UsageError(run, "give a TEXT and a PATH", kFindUsage);
  FindText text;
  if (!DecodeLocaleText(parsed.operands[0], run.charset, text.chars))
    return UsageError(run, "TEXT is not text in the locale's character set", kFindUsage);
  text.ignoreCase = text.chars.empty() || text.chars[0] != U'^';
  if (!text.ignoreCase) text.chars.erase(0, 1);
  if (text.chars.empty()) return UsageError(run, "TEXT needs a character to look for", kFindUsage);

  std::vector<std::string> paths;
  const std::vector<std::string> operands(parsed.operands.begin() + 1, parsed.operands.end());
  if (!PathsOfOperands(run, operands, paths)) return kCommandFailed;
  OutputBuffer output(run);
  std::string& out = output.Text();
  bool found = false;
  for (const std::string& path : paths) {
    TagFileLines file;
    if (const int number = ReadLines(path, run.encoding, file)) {
      output.Finish();
      Complain(run, FileError(path, number));
      return kCommandFailed;
    }
    const Encoding encoding = file.list.format.encoding;
    const std::optional<SearchPattern> pattern = PatternFor(text, encoding);
    if (!pattern) continue;
    const std::string shownPath = ShownPath(path);
    for (std::size_t line = 1; line <= file.lines; ++line) {
      const std::string_view saying = file.list.Get(line);
      if (!IsSaying(saying) || !ContainsPattern(*pattern, saying)) continue;
      found = true;
      out += shownPath;
      out += ':';
      out += std::to_string(line);
      out += ':';
      AppendShown(out, saying, encoding, run.charset);
      out += '\n';
      output.MaybeFlush();
    }
  }
  if (!found) {
    output.Finish();
    Complain(run, "no saying holds the text");
    return kNothingToDo;
  }
  return FinishOutput(run, output, kCommandDone);
}
