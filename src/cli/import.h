// ravuzer import: the collections people already have, as sayings.
#pragma once

#include "cli/command.h"

inline constexpr const char* kImportUsage = "ravuzer import [-o FILE] SOURCE...";

// Reads each SOURCE ("-" for standard input): a *.TAG file is a tag file, a saying a line; any
// other file that has a line holding a lone "%", or a strfile index (NAME.dat) beside it, is a
// fortune file, a saying for each record between such lines, its lines joined with one blank;
// any other file a saying for each line. Line ends may be LF, CR LF or CR; the text UTF-8 (when
// it is valid UTF-8) or CP437, or the forced encoding. A source that is not a tag file is Unix
// text: its control characters are cleaned (CleanControls), the sayings so changed counted in one
// line on standard error; one with NUL bytes inside its text (not at its end) is a binary file,
// skipped with a message. Blanks at the ends of lines go. Sayings that stand again (ignoring case
// and blanks at their ends) are left out.
// With -o they are added at the end of FILE, a tag file of any name (left out too when already
// there), and it is saved with its backup beside it, or made as a new tag file, in CP437 when
// that holds every saying, else UTF-8, with CR LF. A saying FILE's encoding cannot hold is
// skipped and named (the first few, then a count), the others imported. Without -o they go to
// standard output one a line (LF), in the locale's charset through the safe printer; when the
// charset cannot write one, nothing is written and the message counts them and says where
// (kCommandFailed). kNothingToDo when no saying is new.
int RunImport(const CommandRun& run);
