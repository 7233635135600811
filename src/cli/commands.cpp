/*
 * Maps the first word of the command line to the function that runs it, and finds the likely word
 * for a mistyped one. One constant table serves the lookup, the list, the guess and the dispatch,
 * so a command added there is known to all four.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/add.h"
#include "cli/dups.h"
#include "cli/export.h"
#include "cli/find.h"
#include "cli/import.h"
#include "cli/pick.h"
#include "cli/stats.h"
#include "cli/take.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(const CommandRun&);
};

constexpr std::array<Command, 8> kCommands = {{{"pick", RunPick},
                                               {"add", RunAdd},
                                               {"dups", RunDups},
                                               {"stats", RunStats},
                                               {"import", RunImport},
                                               {"export", RunExport},
                                               {"find", RunFind},
                                               {"take", RunTake}}};

}  // namespace

bool IsCommandWord(std::string_view word) {
  for (const Command& command : kCommands)
    if (command.name == word) return true;
  return false;
}

std::string CommandWordList() {
  std::string list;
  for (const Command& command : kCommands) {
    if (!list.empty()) list += ", ";
    list += command.name;
  }
  return list;
}

namespace {

constexpr std::size_t kMostSlips = 2;

// The edits that turn a into b: letters inserted, deleted, changed, or two neighbours swapped.
std::size_t Slips(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i letters of a into the first j of b. The extra row
  // and column stand for the empty beginning, so an empty word needs no case of its own.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // Swapped neighbours cost one slip, not two changes: for "ipck" and "pick", d[2][2] is 2 by
      // changes but d[0][0] + 1 = 1 by the swap, and the matching "ck" keeps it at 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestCommandWord(std::string_view word) {
  std::string nearest;
  std::size_t fewest = kMostSlips + 1;
  for (const Command& command : kCommands) {
    const std::size_t slips = Slips(word, command.name);
    // Strictly fewer, so the earlier command wins a tie. Starting from 3 shuts out an empty word
    // too, as even "add" is 3 insertions away.
    if (slips < fewest) {
      fewest = slips;
      nearest = command.name;
    }
  }
  return nearest;
}

int RunCommand(const CommandRun& run) {
  for (const Command& command : kCommands)
    if (command.name == run.name) return command.run(run);
  return UsageError(run, "no such command", "ravuzer COMMAND ...");
}
