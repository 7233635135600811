/*
 * Searches files for a text given in the locale's charset and prints the place of each saying that
 * holds it. RunFind decodes the text to characters, ParseFindText splits off the mark for exact
 * case, and SayingsHolding encodes the rest anew for each window, since files may differ in
 * encoding. The two helpers print nothing and keep no state, so they can be called apart from the
 * command.
 */
#include "cli/find.h"

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/sayings_output.h"
#include "cli/standard_input.h"
#include "text/search.h"

std::optional<FindText> ParseFindText(std::u32string typed) {
  // Only the first ^ is the mark: "^Cat" looks for "Cat" in exact case, "^^" looks for a ^, and
  // "^" alone leaves nothing to look for.
  const bool exact = !typed.empty() && typed.front() == U'^';
  if (exact) typed.erase(0, 1);
  if (typed.empty()) return std::nullopt;
  return FindText{.chars = std::move(typed), .ignoreCase = !exact};
}

std::vector<std::size_t> SayingsHolding(const TagFileLines& file, const FindText& text) {
  std::vector<std::size_t> lines;
  const Encoding encoding = file.list.format.encoding;
  std::string bytes;
  char32_t refused = 0;
  if (!EncodeForFile(text.chars, encoding, bytes, refused)) return lines;
  // The pattern is made in the file's own encoding, so sayings are searched as they are held,
  // without converting each one.
  const SearchPattern pattern = MakeSearchPattern(bytes, encoding, text.ignoreCase);
  for (std::size_t line = 1; line <= file.lines; ++line) {
    const std::string_view saying = file.Line(line);
    // Lines that are not sayings are passed over but still counted, so the numbers returned are
    // those of the file's lines.
    if (IsSaying(saying) && ContainsPattern(pattern, saying)) lines.push_back(line);
  }
  return lines;
}

int RunFind(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, {}, true);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kFindUsage);
  if (parsed.help) return ShowCommandHelp(run, kFindUsage);
  if (parsed.operands.size() < 2) return UsageError(run, "give a TEXT and a PATH", kFindUsage);
  std::u32string typed;
  if (!DecodeLocaleText(parsed.operands[0], run.charset, typed))
    return UsageError(run, "TEXT is not text in the locale's character set", kFindUsage);
  const std::optional<FindText> text = ParseFindText(std::move(typed));
  if (!text) return UsageError(run, "TEXT needs a character to look for", kFindUsage);

  std::vector<std::string> paths;
  const std::vector<std::string> operands(parsed.operands.begin() + 1, parsed.operands.end());
  if (!PathsOfOperands(run, operands, paths)) return kCommandFailed;
  SayingsOutput output(run);
  bool found = false;
  for (const std::string& path : paths) {
    const int number =
        ReadPathInWindows(run, path, [&](const TagFileLines& file, std::size_t linesBefore) {
          for (const std::size_t line : SayingsHolding(file, *text)) {
            // Set before the saying is added, so one that cannot be printed still counts as found
            // and the outcome is left to Finish.
            found = true;
            const std::string where =
                ShownPath(file.path) + ':' + std::to_string(linesBefore + line);
            output.Add(ShownMessage(where, run.charset) + ':', file.Line(line),
                       file.list.format.encoding, "\n", [&] { return where; });
          }
          return 0;
        });
    if (number != 0) {
      output.Flush();
      Complain(run, FileError(path, number));
      return kCommandFailed;
    }
  }
  if (!found) {
    Complain(run, "no saying holds the text");
    return kNothingToDo;
  }
  return output.Finish(kCommandDone);
}
