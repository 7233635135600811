/*
 * Leads from a command's name to the function that runs it, through one table read by both the
 * name test and the dispatch, so the two cannot disagree.
 */
#include "shell/commands/commands.h"

#include <array>

#include "shell/commands/add.h"
#include "shell/commands/dups.h"
#include "shell/commands/export.h"
#include "shell/commands/import.h"
#include "shell/commands/pick.h"
#include "shell/commands/stats.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(const CommandRun&);
};

// The size must match the rows: a spare element would have an empty name and a null function,
// which an empty command word would match and call.
constexpr std::array<Command, 6> kCommands = {{{"pick", RunPick},
                                               {"add", RunAdd},
                                               {"dups", RunDups},
                                               {"stats", RunStats},
                                               {"import", RunImport},
                                               {"export", RunExport}}};

}  // namespace

bool IsCommandWord(std::string_view word) {
  for (const Command& command : kCommands)
    if (command.name == word) return true;
  return false;
}

int RunCommand(const CommandRun& run) {
  for (const Command& command : kCommands)
    if (command.name == run.name) return command.run(run);
  return UsageError(run, "no such command", "ravuzer COMMAND ...");
}
