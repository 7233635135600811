// Find in all files, the main menu's "/": every saying of every tag file of the directory that
// holds a text, and the choice of one to open in the editor.
#pragma once

#include <string>

#include "shell/shell_state.h"
#include "ui/picklist.h"

// One search of the main menu, kept while the user goes from the list to the editor and back.
struct AllFilesSearch {
  std::string typed;      // the text as the user typed it (UTF-8); "" until asked
  ListPosition position;  // the cursor bar in the list of what was found
};

// Asks for the text the first time (by the editor's F rules; the field offers the last one),
// then lists every saying of every tag file of the directory that holds it, with its file's
// name and line, found afresh each time. True when the user chose one with Enter: tagFileName
// and tagFilePath name its file, and findText and editorStartEntry make the editor open with the
// matches tagged and the bar on it. False on Esc, or after a box says no saying holds the text.
bool ChooseFoundSaying(ShellState& state, AllFilesSearch& search);
