// ravuzer export: the sayings of tag files, for other programs.
#pragma once

#include "cli/command.h"

inline constexpr const char* kExportUsage = "ravuzer export [--fortune] PATH...";

// Prints the sayings of the PATHs, in order, one a line in the locale's charset; with
// --fortune, each followed by a line holding "%", as strfile reads a fortune file (a saying
// that is itself a lone "%" is written "% ", so that it stays a saying). kNothingToDo when there
// is no saying.
int RunExport(const CommandRun& run);
