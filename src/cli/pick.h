// ravuzer pick: one saying chosen at random, for a signature.
#pragma once

#include "cli/command.h"

inline constexpr const char* kPickUsage =
    "ravuzer pick [-cef] [-m TEXT] [-l N] [-n N] [-o FILE] [N%] PATH...";

// Prints one saying, followed by a newline, chosen uniformly among every saying of every PATH
// that qualifies: holding TEXT by the editor's find rules ("?" any character, case ignored
// unless TEXT begins with "^"), at least -l and at most -n columns wide. "N%" before a PATH
// gives its files that share of the chance, and -e makes every file within a share alike (see
// pick_shares.h). -c names the saying's file on standard error; -f prints each file with its
// chance instead of picking. With -o the line goes to FILE instead, which takes it whole in one
// rename. --copy also puts the saying on the clipboard (clipboard.h), written to the terminal
// itself and never to standard output. kNothingToDo when no saying qualifies.
int RunPick(const CommandRun& run);
