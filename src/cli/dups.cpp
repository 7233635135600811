#include "cli/dups.h"

#include <algorithm>
#include <numeric>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/saying_keys.h"
#include "cli/sayings.h"
#include "cli/tag_file_save.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--delete", false}};

// Removes the lines of the file whose numbers (from 1) are marked, keeping the order of the
// others, and saves it with its backup.
TagFileSave RemoveLines(TagFileLines& file, const std::vector<bool>& removed) {
  // The kept lines move to the front in order, the removed ones behind them become empty: the
  // save writes nothing after the last line that is not empty.
  std::vector<int32_t> order;
  order.reserve(file.lines);
  for (std::size_t i = 0; i < file.lines; ++i)
    if (!removed[i + 1]) order.push_back(static_cast<int32_t>(i));
  const std::size_t kept = order.size();
  for (std::size_t i = 0; i < file.lines; ++i)
    if (removed[i + 1]) order.push_back(static_cast<int32_t>(i));
  file.list.Reorder(order);
  for (std::size_t i = kept + 1; i <= file.lines; ++i) file.list.Set(i, "");
  return SaveTagFileLines(file, true);
}

}  // namespace

int RunDups(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kDupsUsage);
  if (parsed.help) return ShowCommandHelp(run, kDupsUsage);
  if (parsed.operands.empty()) return UsageError(run, "no PATH given", kDupsUsage);
  const bool remove = parsed.Has("--delete");
  if (remove && std::find(parsed.operands.begin(), parsed.operands.end(), kStandardInput) !=
                    parsed.operands.end())
    return UsageError(run, "--delete cannot change standard input (-)", kDupsUsage);

  std::vector<std::string> paths;
  if (!PathsOfOperands(run, parsed.operands, paths)) return kCommandFailed;
  std::vector<TagFileLines> files;
  if (!ReadEveryFile(run, paths, files)) return kCommandFailed;
  // A fortune file is read as its records, which a save would write back as lines.
  for (const TagFileLines& file : files) {
    if (remove && file.records) {
      Complain(run, ShownPath(file.path) +
                        ": a fortune file; --delete changes tag files only, and none was changed");
      return kCommandFailed;
    }
  }
  std::vector<const TagFileLines*> searched;
  for (const TagFileLines& file : files) searched.push_back(&file);
  const std::vector<std::vector<SayingPlace>> groups = FindRepeats(searched);
  if (groups.empty()) {
    Complain(run, "no saying stands more than once");
    return kNothingToDo;
  }

  OutputBuffer output(run);
  std::string& out = output.Text();
  Unwritable unwritable;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out += '\n';
    for (const SayingPlace& place : groups[g]) {
      const TagFileLines& file = files[place.file];
      const std::size_t start = out.size();
      const std::string where = ShownPath(file.path) + ':' + std::to_string(place.line);
      out += ShownMessage(where, run.charset) + ':';
      if (!AppendShown(out, file.list.Get(place.line), file.list.format.encoding, run.charset)) {
        out.resize(start);
        unwritable.Add(where);
        continue;
      }
      out += '\n';
    }
    // In a charset that may not hold every saying, nothing goes out until all are written.
    if (run.charset == Charset::kUtf8) output.MaybeFlush();
  }
  if (unwritable.count > 0) {
    out.clear();
    Complain(run,
             UnwritableMessage(unwritable, run.charset) + (remove ? "; no file was changed" : ""));
    return kCommandFailed;
  }
  int exitCode = FinishOutput(run, output, kCommandDone);
  if (!remove) return exitCode;

  std::vector<std::vector<bool>> removed(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) removed[f].assign(files[f].lines + 1, false);
  for (const auto& group : groups)
    for (std::size_t k = 1; k < group.size(); ++k) removed[group[k].file][group[k].line] = true;
  // Every file is tried: the first place of a saying is never removed, so a file that could not
  // be saved loses nothing, and the others need not wait for it.
  for (std::size_t f = 0; f < files.size(); ++f) {
    const auto count = std::accumulate(removed[f].begin(), removed[f].end(), std::size_t{0});
    if (count == 0) continue;
    const TagFileSave save = RemoveLines(files[f], removed[f]);
    if (save.number != 0) {
      Complain(run, FileError(files[f].path, save.number) + "; it was not changed");
      exitCode = kCommandFailed;
      continue;
    }
    Complain(run, "removed " + std::to_string(count) + " from " + ShownPath(files[f].path) +
                      "; the previous version is " + ShownPath(save.backup));
  }
  return exitCode;
}
