// The main menu: the "Options" list and every operation it starts — the file picker, the name
// prompt, clone, rename and delete, switching directories and colour sets, F2 and quitting.
#pragma once

#include "shell/shell_state.h"

// One cycle of the main menu: shows the list, takes one key, runs its operation.
void MainMenu(ShellState& state);
// The file picker of *.TAG in the directory, sorted, with "< New File >" on top for Edit. Sets
// tagFileName and tagFilePath, or pickAborted on Esc; for Edit also creates a new file or loads
// the picked one into the TagList (a file that cannot be read is reported and not opened).
void PickTagFile(ShellState& state);
// Loads tagFilePath into the TagList with the spare slots behind it: lines + 20 entries, a blank
// last line not counted in loadedLines, placeholders behind. False, after saying why in an
// "Error" box, when the file cannot be read; an empty file opens as placeholders only.
bool LoadTagFile(ShellState& state);
// The name prompt for a clone, a rename or a new file (8 letters or digits, ".TAG" added).
// Refuses an empty or existing name and asks again; creates the new file with the banner line.
void AskFileName(ShellState& state);
// Asks for a directory and makes it the prefix of tag file names when it is valid and holds tag
// files.
void SwitchDirectory(ShellState& state);
// Loads colour set SM<digit>.CFG and redraws the main screen in it.
void ChangeColourSet(ShellState& state, char digit);
