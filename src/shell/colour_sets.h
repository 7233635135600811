// Where a colour set (SM1.CFG at start-up, SM0.CFG to SM9.CFG for the digit keys) is found: in
// the working directory, then in the user's configuration directory, then among the installed
// data, so that the installed program starts in the installed colours from any directory.
#pragma once

#include <string>

#include "shell/shell_state.h"

// The path of the colour set named name: the name itself when the working directory has it,
// else state.userConfigDir/name, else state.screenFileDir/name, whichever is a regular file
// first (a directory left empty is skipped). The name itself when none has it, which the
// colour set reader takes as missing: the built-in colours.
std::string ColourSetPath(const ShellState& state, const std::string& name);

// Loads the colour set state.configFileName, found by ColourSetPath, into the state's colours.
void LoadColourSet(ShellState& state);
