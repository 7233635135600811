// ravuzer dups: the sayings that stand more than once, within a tag file and across tag files.
#pragma once

#include "cli/command.h"

inline constexpr const char* kDupsUsage = "ravuzer dups [--delete] PATH...";

// Prints every saying that stands more than once among the sayings of the PATHs (ignoring case
// and blanks at its ends), a line for each place, "FILE:LINE:SAYING", the groups apart by an
// empty line. With --delete the first place of each (in the order the paths were named, then by
// line) stays and the others are removed, each changed file saved with its backup beside it,
// which standard error names. kNothingToDo when no saying stands twice.
int RunDups(const CommandRun& run);
