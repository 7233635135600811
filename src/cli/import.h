// ravuzer import: the collections people already have, as sayings.
#pragma once

#include "cli/command.h"

inline constexpr const char* kImportUsage = "ravuzer import [-o FILE] SOURCE...";

// Reads each SOURCE ("-" for standard input): a fortune file (one that has a line holding a lone
// "%") gives a saying for each record between such lines, its lines joined with one blank; any
// other file a saying for each line. Line ends may be LF, CR LF or CR; the text UTF-8 (when it
// is valid UTF-8) or CP437, or the forced encoding. Tabs become blanks and blanks at the ends of
// lines go. Sayings that stand again (ignoring case and blanks at their ends) are left out.
// With -o they are added at the end of FILE, a tag file of any name (left out too when already
// there), and it is saved with its backup beside it, or made as a new tag file; without, they go
// to standard output as the lines of a tag file. The encoding is that of FILE when it exists,
// else CP437 when it holds every saying, else UTF-8; lines end in CR LF. A character the
// encoding cannot hold stops the import with nothing written (kCommandFailed). kNothingToDo when
// no saying is new.
int RunImport(const CommandRun& run);
