// The commands of the command line, each named by the first word: pick, add, dups, stats,
// import and export. None needs a terminal.
#pragma once

#include <string_view>

#include "cli/command.h"

// True when the word names a command.
bool IsCommandWord(std::string_view word);

// Runs the command run.name names (which must be a command word) and returns its exit code.
int RunCommand(const CommandRun& run);
