// ravuzer pick: one saying chosen at random, for a signature.
#pragma once

#include "cli/command.h"

inline constexpr const char* kPickUsage = "ravuzer pick [-m TEXT] [-n N] [-o FILE] PATH...";

// Prints one saying, followed by a newline, chosen uniformly among every saying of every PATH
// that qualifies: holding TEXT by the editor's find rules ("?" any character, case ignored
// unless TEXT begins with "^"), at most N columns wide. With -o the line goes to FILE instead,
// which takes it whole in one rename. kNothingToDo when no saying qualifies.
int RunPick(const CommandRun& run);
