// The commands of the command line, each named by the first word: pick, add, dups, stats,
// import and export. None needs a terminal.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

// True when the word names a command.
bool IsCommandWord(std::string_view word);

// The command words, in the order the help lists them, joined by ", ".
std::string CommandWordList();

// The command word nearest to the word, as a mistyped one would be (a letter left out, added,
// changed or two swapped, at most two such slips), or "" when none is that near.
std::string NearestCommandWord(std::string_view word);

// Runs the command run.name names (which must be a command word) and returns its exit code.
int RunCommand(const CommandRun& run);
