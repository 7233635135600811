#include "cli/export.h"

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/sayings.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--fortune", false}};

}  // namespace

int RunExport(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kExportUsage);
  if (parsed.help) return ShowCommandHelp(run, kExportUsage);
  if (parsed.operands.empty()) return UsageError(run, "no PATH given", kExportUsage);
  const bool fortune = parsed.Has("--fortune");
  std::vector<std::string> paths;
  if (!PathsOfOperands(run, parsed.operands, paths)) return kCommandFailed;
  OutputBuffer output(run);
  std::string& out = output.Text();
  int64_t exported = 0;
  Unwritable unwritable;
  for (const std::string& path : paths) {
    TagFileLines file;
    if (const int number = ReadPath(run, path, file)) {
      output.Finish();
      Complain(run, FileError(path, number));
      return kCommandFailed;
    }
    for (std::size_t line = 1; line <= file.lines; ++line) {
      const std::string_view text = file.list.Get(line);
      if (!IsSaying(text)) continue;
      ++exported;
      const std::size_t start = out.size();
      if (!AppendShown(out, text, file.list.format.encoding, run.charset)) {
        out.resize(start);
        unwritable.Add(ShownPath(path) + ":" + std::to_string(line));
        continue;
      }
      if (fortune && std::string_view(out).substr(start) == "%") out += ' ';
      out += fortune ? "\n%\n" : "\n";
      // In a charset that may not hold every saying, nothing goes out until all are written.
      if (run.charset == Charset::kUtf8) output.MaybeFlush();
    }
  }
  if (unwritable.count > 0) {
    output.Text().clear();
    Complain(run, UnwritableMessage(unwritable, run.charset));
    return kCommandFailed;
  }
  if (exported == 0) {
    output.Finish();
    Complain(run, "no saying to export");
    return kNothingToDo;
  }
  return FinishOutput(run, output, kCommandDone);
}
