// ravuzer take: a saying kept from the message being read.
#pragma once

#include "cli/command.h"

inline constexpr const char* kTakeUsage = "ravuzer take [--first] FILE < MESSAGE";

// Reads a mail or news message on standard input (message.h) and offers its candidate sayings
// (take_candidates.h) on the terminal, even at the end of a pipe; the one chosen, edited or not,
// is added to FILE exactly as `ravuzer add FILE TEXT` adds it (its duplicate check, lock, backup
// and encoding rules), only after the choice. --first takes the first candidate without asking.
// kCommandDone when a saying was added; kNothingToDo when none was (Esc, already there, no
// candidate); kCommandFailed when the message, the terminal or FILE fails.
int RunTake(const CommandRun& run);
