// Start-up, the display operations the menu and the editor call back into, and the two ways a
// run ends. Neither end calls exit(): each marks the state finished with its exit code and the
// loops above return to the caller of the run.
#pragma once

#include <string>
#include <vector>

#include "shell/shell_state.h"

// Runs start-up: input devices, display, command line, colours, the background images, and the
// main screen. On a bad directory argument or a missing screen file the run is finished after
// "Press any key...".
void StartUp(ShellState& state, const std::vector<std::string>& args);

// Checks a directory argument: "" gives the working directory; otherwise every "\" becomes "/",
// and it must end in "/" and name an existing directory. A drive such as "D:" is refused. On
// success directory is the accepted text; on failure error is true and directory unchanged.
void ValidateDirectory(const std::string& argument, std::string& directory, bool& error);

// The main help line for an adapter: with F2 offered above code 3, cut to 80 characters.
std::string BuildMenuHelpLine(int adapterCode);
// Builds image25 and, above 25 rows, imageTall from the screen file's cells, in the background
// colour with the help line on the last row.
void BuildBackgroundImages(ShellState& state, const ScreenImage& screenFile);
// Gives both images the background colour and the help line its colour; the characters stay.
void RecolourBackgroundImages(ShellState& state);

// F2: switches between 25 rows and maxScreenRows when the display can show them; otherwise
// nothing changes.
void ToggleScreenRows(ShellState& state);
// The main screen from its image, the menu position reset, the cursor hidden.
void RedrawMainScreen(ShellState& state);
void SaveWholeScreen(ShellState& state);
void RestoreWholeScreen(ShellState& state);

// The orderly end: a blank light-grey screen, blinking on, 25 rows, the default palette; exit
// code 0.
void ExitProgram(ShellState& state);
// The end after a start-up error: "Press any key...", one key, a clear screen; exit code 1.
void StopAfterStartupError(ShellState& state);
