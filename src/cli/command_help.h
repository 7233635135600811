// The help each command gives for "ravuzer COMMAND --help" (or -h): its usage line, what it does,
// its options and its exit status, short enough for a terminal of 24 rows.
#pragma once

#include <string_view>

#include "cli/command.h"

// Writes the help of the command run.name, headed by "Usage: " and usage, to standard output.
// kCommandDone, or kCommandFailed after saying why on standard error when it cannot be written.
int ShowCommandHelp(const CommandRun& run, std::string_view usage);
