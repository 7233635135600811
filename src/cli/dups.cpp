#include "cli/dups.h"

#include <algorithm>
#include <numeric>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/repeat_places.h"
#include "cli/sayings.h"
#include "cli/sayings_output.h"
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

// How the groups were printed: `shown` is false when the locale could not write a saying, so
// that nothing was printed (and with --delete nothing may change).
struct Printed {
  bool shown = true;
  int exitCode = kCommandDone;
  std::size_t groups = 0;
};

// Prints the groups of places, "FILE:LINE:SAYING", the groups apart by an empty line. Where the
// locale cannot write a saying nothing is printed (said, with `remove` that no file was changed).
Printed PrintGroups(const CommandRun& run, const std::vector<TagFileLines>& files,
                    const Repeats& groups, bool remove) {
  SayingsOutput output(run);
  bool written = true;
  std::size_t printed = 0;
  VisitRepeats(
      files, groups,
      {.group =
           [&] {
             if (printed++ > 0) output.Text() += '\n';
           },
       .place =
           [&](const SayingPlace& place) {
             const TagFileLines& file = files[place.file];
             const std::string where = ShownPath(file.path) + ':' + std::to_string(place.line);
             written = output.Add(ShownMessage(where, run.charset) + ':', file.Line(place.line),
                                  file.list.format.encoding, "\n", [&] { return where; }) &&
                       written;
           }});
  const int exitCode = output.Finish(kCommandDone, remove ? "; no file was changed" : "");
  return {written, exitCode, printed};
}

// The repeats of the files, read as they are now; false after saying why one could not be read.
bool FindGroups(const CommandRun& run, const std::vector<std::string>& paths,
                std::vector<TagFileLines>& files, Repeats& groups) {
  if (!ReadEveryFile(run, paths, files)) return false;
  std::vector<const TagFileLines*> searched;
  for (const TagFileLines& file : files) searched.push_back(&file);
  groups = FindRepeats(searched);
  return true;
}

// One try of dups --delete, every file locked: read, checked to be the versions locked before
// anything is printed or saved (so that a file another program changed meanwhile makes the try
// start again), then each changed file saved. A save that fails after others were made leaves
// those as saved; each is named, and so is each that was not changed.
ChangeOutcome DeleteRepeats(const CommandRun& run, const std::vector<std::string>& paths,
                            const std::vector<FileLock>& locks) {
  std::vector<TagFileLines> files;
  Repeats groups;
  if (!FindGroups(run, paths, files, groups)) return {kCommandFailed};
  // A fortune file is read as its records, which a save would write back as lines.
  for (const TagFileLines& file : files) {
    if (file.records) {
      Complain(run, ShownPath(file.path) +
                        ": a fortune file; --delete changes tag files only, and none was changed");
      return {kCommandFailed};
    }
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    files[f].version = locks[f].identity;
    if (!locks[f].identity.known || FileIdentityOf(paths[f]) != locks[f].identity) {
      Complain(run, FileError(paths[f], kErrChangedMeanwhile) + "; nothing was changed");
      return {kCommandFailed, true};
    }
  }
  if (groups.empty()) {
    Complain(run, "no saying stands more than once");
    return {kNothingToDo};
  }
  const Printed printed = PrintGroups(run, files, groups, true);
  if (!printed.shown) return {printed.exitCode};
  int exitCode = printed.exitCode;

  std::vector<std::vector<bool>> removed(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) removed[f].assign(files[f].lines + 1, false);
  for (const auto& group : groups)
    for (std::size_t k = 1; k < group.size(); ++k) removed[group[k].file][group[k].line] = true;
  // Every file is tried: the first place of a saying is never removed, so a file that could not
  // be saved loses nothing, and the others need not wait for it.
  std::size_t saved = 0, failed = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const auto count = std::accumulate(removed[f].begin(), removed[f].end(), std::size_t{0});
    if (count == 0) continue;
    const TagFileSave save = RemoveLines(files[f], removed[f]);
    if (save.number != 0) {
      Complain(run, SaveError(files[f].path, save) + "; it was not changed");
      exitCode = kCommandFailed;
      ++failed;
      continue;
    }
    ++saved;
    Complain(run, "removed " + std::to_string(count) + " from " + ShownPath(files[f].path) +
                      "; the previous version is " + ShownPath(save.backup) +
                      (save.ownership.empty() ? "" : "; " + save.ownership));
    for (const std::string& kept : save.keptVersions)
      Complain(run, "a version a cut-short save left is kept as " + ShownPath(kept));
  }
  if (failed > 0 && saved > 0)
    Complain(run, "changed " + std::to_string(saved) + " of " + std::to_string(saved + failed) +
                      " files, as named above");
  return {exitCode};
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
  if (remove)
    return ChangeFilesLocked(run, paths,
                             [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
                               return DeleteRepeats(tryRun, paths, locks);
                             });
  std::vector<TagFileLines> files;
  Repeats groups;
  if (!FindGroups(run, paths, files, groups)) return kCommandFailed;
  const Printed printed = PrintGroups(run, files, groups, false);
  if (printed.groups == 0 && printed.exitCode == kCommandDone) {
    Complain(run, "no saying stands more than once");
    return kNothingToDo;
  }
  return printed.exitCode;
}
