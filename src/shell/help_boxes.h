// F1 in the main menu and in the editor's list: a box listing every key of that screen and of
// its fields, closed by any key.
#pragma once

#include "shell/shell_state.h"

void ShowMenuHelp(ShellState& state);
void ShowEditorHelp(ShellState& state);
