// Start-up and the two ways a run ends. Neither end calls exit(): each marks the state finished
// with its exit code and the loops above return to the caller of the run.
#pragma once

#include <string>
#include <vector>

#include "shell/shell_state.h"

// Runs start-up: input devices, display, command line, colours, the background images, and the
// main screen. The command line is an optional row switch ("/43" or "/50") and either a directory
// or a tag file: a regular file of any name, whose directory becomes the run's directory and
// which is named in tagFileName and tagFilePath with editAtStart set. A bad directory, a name
// that is neither a directory nor a regular file, or a screen file that cannot be used finishes
// the run after saying why and "Press any key..." (exit code 1); what it said is also kept in
// startupError.
void StartUp(ShellState& state, const std::vector<std::string>& args);

// Checks a directory argument: "" gives the working directory; otherwise every "\" becomes "/",
// and it must name an existing directory, with or without a "/" at its end. A drive such as "D:"
// is refused. On success directory is the accepted text ending in "/"; on failure error is true
// and directory unchanged.
void ValidateDirectory(const std::string& argument, std::string& directory, bool& error);

// The orderly end: a blank light-grey screen, blinking on, the normal rows, the default palette;
// exit code 0.
void ExitProgram(ShellState& state);
// The end after a start-up error: "Press any key...", one key, a clear screen; exit code 1.
void StopAfterStartupError(ShellState& state);
