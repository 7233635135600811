/*
 * Prints a table of figures for tag files, a row for each file and one for all. RunStats reads
 * every file first, and FiguresOf counts what a file can tell alone. Duplicates need all files at
 * once, so they are added afterwards from FindRepeats and RepeatsAlone, and only then are the rows
 * written. Entries are weighed by the lines they stand for, so input held as distinct lines counts
 * in full.
 */
#include "cli/stats.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/repeat_places.h"
#include "cli/sayings.h"

namespace {

// The figures of one row.
struct Figures {
  int64_t sayings = 0;
  int64_t duplicates = 0;
  // Starts at the largest value so that the first length replaces it; Row shows "-" instead while
  // there are no sayings.
  int64_t shortest = std::numeric_limits<int64_t>::max();
  int64_t longest = 0;
  int64_t characters = 0;
  std::set<std::string> encodings;
  std::set<LineEnd> lineEnds;

  // Duplicates are left out: a saying that stands once in each of two files is a duplicate only in
  // the total, so RunStats counts those itself.
  void Add(const Figures& other) {
    sayings += other.sayings;
    shortest = std::min(shortest, other.shortest);
    longest = std::max(longest, other.longest);
    characters += other.characters;
    encodings.insert(other.encodings.begin(), other.encodings.end());
    lineEnds.insert(other.lineEnds.begin(), other.lineEnds.end());
  }
};

// The figures of a file, each of its entries counted as the lines it is.
Figures FiguresOf(const TagFileLines& file) {
  Figures figures;
  // Noted before any line is looked at, so a file without sayings still shows its encoding and
  // line ends.
  figures.encodings.insert(FormatEncodingName(file.list.format));
  figures.lineEnds.insert(file.list.format.lineEnd);
  for (std::size_t entry = 1; entry <= file.Entries(); ++entry) {
    const std::string_view text = file.list.Get(entry);
    if (!IsSaying(text)) continue;
    const auto weight = static_cast<int64_t>(file.Weight(entry));
    const auto length = static_cast<int64_t>(CharCount(text, file.list.format.encoding));
    figures.sayings += weight;
    figures.shortest = std::min(figures.shortest, length);
    figures.longest = std::max(figures.longest, length);
    // An entry of 10 characters that stands for 3 lines adds 3 sayings and 30 characters, which
    // keeps the mean one over lines.
    figures.characters += length * weight;
  }
  return figures;
}

std::string EncodingText(const std::set<std::string>& encodings) {
  if (encodings.size() != 1) return encodings.empty() ? "-" : "mixed";
  return *encodings.begin();
}

std::string LineEndText(const std::set<LineEnd>& lineEnds) {
  if (lineEnds.size() != 1) return lineEnds.empty() ? "-" : "mixed";
  return *lineEnds.begin() == LineEnd::kLf ? "LF" : "CR LF";
}

std::string Row(const Figures& f) {
  char row[160];
  // Without sayings there is no mean to divide for and no shortest length, so dashes stand in
  // those columns.
  if (f.sayings == 0) {
    std::snprintf(row, sizeof row, "%8d %10" PRId64 " %8s %7s %7s  %-8s %-9s ", 0, f.duplicates,
                  "-", "-", "-", EncodingText(f.encodings).c_str(),
                  LineEndText(f.lineEnds).c_str());
  } else {
    std::snprintf(row, sizeof row,
                  "%8" PRId64 " %10" PRId64 " %8" PRId64 " %7" PRId64 " %7.1f  %-8s %-9s ",
                  f.sayings, f.duplicates, f.shortest, f.longest,
                  static_cast<double>(f.characters) / static_cast<double>(f.sayings),
                  EncodingText(f.encodings).c_str(), LineEndText(f.lineEnds).c_str());
  }
  return row;
}

}  // namespace

int RunStats(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, {});
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kStatsUsage);
  if (parsed.help) return ShowCommandHelp(run, kStatsUsage);
  if (parsed.operands.empty()) return UsageError(run, "no PATH given", kStatsUsage);
  const std::vector<std::string>& operands = parsed.operands;
  std::vector<std::string> paths;
  if (!PathsOfOperands(run, operands, paths)) return kCommandFailed;
  if (paths.empty()) {
    Complain(run, "no tag file in the paths given");
    return kNothingToDo;
  }
  std::vector<TagFileLines> files;
  // The figures do not depend on the order of lines, so counts are enough for standard input.
  if (!ReadEveryFile(run, paths, files, InputHeld::kCounted)) return kCommandFailed;
  std::vector<Figures> figures;
  Figures all;
  for (const TagFileLines& file : files) {
    figures.push_back(FiguresOf(file));
    all.Add(figures.back());
  }
  // The duplicates: within each file its places after the first; in all, every place after the
  // first anywhere. An entry of standard input stands for as many places as it is lines, and is
  // a repeat of itself when it is more than one.
  std::vector<const TagFileLines*> searched;
  for (const TagFileLines& file : files) searched.push_back(&file);
  // All zero between groups: a zero marks a file the group has not reached yet, so each file
  // enters `touched` once.
  std::vector<int64_t> inFile(files.size(), 0);  // a group's places in each file
  std::vector<uint32_t> touched;
  const Repeats repeats = FindRepeats(searched);
  for (const auto& group : repeats) {
    for (const SayingPlace& place : group) {
      if (inFile[place.file] == 0) touched.push_back(place.file);
      inFile[place.file] += static_cast<int64_t>(files[place.file].Weight(place.line));
    }
    // The group's first place is no duplicate in the total. With two places in file 0 and one in
    // file 1, each of one line, file 0 gets 1, file 1 gets 0, and the total gets -1 + 2 + 1 = 2.
    --all.duplicates;
    for (const uint32_t f : touched) {
      figures[f].duplicates += inFile[f] - 1;
      // Adds the file's places to the total and sets its count back to 0 for the next group.
      all.duplicates += std::exchange(inFile[f], 0);
    }
    touched.clear();
  }
  auto lines = [&](const SayingPlace& entry) { return files[entry.file].Weight(entry.line); };
  for (const SayingPlace& entry : RepeatsAlone(files, repeats, lines)) {
    // The first line is not a duplicate: an entry of 4 lines adds 3, to its file and to the total
    // alike.
    const auto more = static_cast<int64_t>(lines(entry)) - 1;
    figures[entry.file].duplicates += more;
    all.duplicates += more;
  }

  OutputBuffer output(run);
  std::string& out = output.Text();
  out += " sayings duplicates shortest longest    mean  encoding line ends file\n";
  for (std::size_t f = 0; f < files.size(); ++f) {
    out += Row(figures[f]);
    out += ShownMessage(ShownPath(files[f].path), run.charset);
    out += '\n';
  }
  out += Row(all) + "(all)\n";
  return FinishOutput(run, output, kCommandDone);
}
