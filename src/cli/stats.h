// ravuzer stats: counts and lengths of the sayings of tag files.
#pragma once

#include "cli/command.h"

inline constexpr const char* kStatsUsage = "ravuzer stats PATH...";

// Prints a table with a row for each file and one for all of them: the sayings, the duplicates
// (sayings that stand again after their first place, within the file or, for all, anywhere),
// the shortest, longest and mean length in characters, the encoding and the line ends.
// kNothingToDo when the PATHs hold no tag file.
int RunStats(const CommandRun& run);
