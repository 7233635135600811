// Standard input read as a tag file by the commands that read their PATHs: spooled to a file of
// its own and read back a window at a time, so that a command holds what it keeps of the text
// (a window of it, or each distinct line once), never all that was given.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "cli/command.h"
#include "cli/sayings.h"

// The lines (or records) ReadPath gives for a file of the same bytes not named *.TAG, each
// distinct one held once. Where no spool can be had, or the run names a charset (its converter
// takes the text whole), the text is held whole as a file is. A text over the tag file limit is
// refused (kErrTooLarge) once it passes it. 0, or the error number (kErrBinaryFile for NULs
// inside the text).
int ReadStandardInput(const CommandRun& run, InputHeld held, TagFileLines& file);

// Hands the same lines (or records) a window at a time, in order, to `visit`, with the number of
// lines before the window; a binary text is refused before any window is handed. 0, or the first
// error number (of the reading, or one that visit returned to stop it).
int ReadStandardInputInWindows(
    const CommandRun& run,
    const std::function<int(const TagFileLines& window, std::size_t linesBefore)>& visit);

// For a command that reads each file's lines once, in order: the file at path read whole
// (ReadPath) and handed to visit, or, for "-", standard input a window at a time
// (ReadStandardInputInWindows). 0, or the error number.
int ReadPathInWindows(
    const CommandRun& run, const std::string& path,
    const std::function<int(const TagFileLines& window, std::size_t linesBefore)>& visit);
