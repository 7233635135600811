/*
 * Writes the sayings of each path in turn, as plain lines or as fortune records. The arguments are
 * settled first; then each path is read in windows, and the callback hands its sayings to one
 * SayingsOutput shared by all paths, which Finish closes.
 */
#include "cli/export.h"

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/sayings.h"
#include "cli/sayings_output.h"
#include "cli/standard_input.h"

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
  SayingsOutput output(run);
  int64_t exported = 0;
  for (const std::string& path : paths) {
    const int number =
        ReadPathInWindows(run, path, [&](const TagFileLines& file, std::size_t linesBefore) {
          for (std::size_t line = 1; line <= file.lines; ++line) {
            const std::string_view text = file.Line(line);
            if (!IsSaying(text)) continue;
            ++exported;
            // A saying of a lone "%" would end a record: it gets a blank.
            const std::string_view after = !fortune ? "\n" : text == "%" ? " \n%\n" : "\n%\n";
            output.Add("", text, file.list.format.encoding, after,
                       [&] { return ShownPath(path) + ":" + std::to_string(linesBefore + line); });
          }
          return 0;
        });
    if (number != 0) {
      // This return skips Finish, so what was added before is flushed here, ahead of the
      // complaint.
      output.Flush();
      Complain(run, FileError(path, number));
      return kCommandFailed;
    }
  }
  // Counted over all the paths: one without sayings is no failure while another has some.
  if (exported == 0) {
    Complain(run, "no saying to export");
    return kNothingToDo;
  }
  return output.Finish(kCommandDone);
}
