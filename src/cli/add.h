// ravuzer add: sayings added at the end of a tag file.
#pragma once

#include "cli/command.h"

inline constexpr const char* kAddUsage =
    "ravuzer add FILE TEXT... (a TEXT of - reads lines from standard input)";

// Adds each TEXT (each line of standard input for "-") at the end of FILE, a tag file of any
// name, in FILE's encoding, and saves FILE safely with its backup beside it (BackupName: sigs
// gives sigs.BAK, taglines.txt taglines.BAK; where that is the file itself, another name, which
// standard error tells). A text that is already a saying of the file, or was given before
// (ignoring case and blanks at its ends), is not added and is named on standard error, as is one
// that is no saying (blank, "?", the banner). When a text holds a character FILE's encoding
// cannot hold, each such text is named and nothing is written (kCommandFailed). A missing FILE
// is made as the editor makes a new tag file, with the banner line first, in CP437 when every
// text fits in it (else UTF-8), with CR LF; never over a file made meanwhile. kNothingToDo when
// nothing was new.
int RunAdd(const CommandRun& run);
