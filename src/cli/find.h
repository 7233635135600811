// ravuzer find: which of the user's files holds a saying, and where.
#pragma once

#include "cli/command.h"

inline constexpr const char* kFindUsage = "ravuzer find TEXT PATH...";

// Prints FILE:LINE:SAYING for every saying of every PATH that holds TEXT by the editor's find
// rules ("?" any one character, case ignored unless TEXT begins with "^"), in the order of the
// files and their lines; LINE counts from 1 as the editor numbers the list. kNothingToDo when no
// saying holds it.
int RunFind(const CommandRun& run);
