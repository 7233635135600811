#include "cli/commands.h"

#include <array>

#include "cli/add.h"
#include "cli/dups.h"
#include "cli/export.h"
#include "cli/import.h"
#include "cli/pick.h"
#include "cli/stats.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(const CommandRun&);
};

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
