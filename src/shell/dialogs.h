// The shell's lists and boxes in the colours of the scheme: each call fills in the colours,
// frame and shadow the program's windows share, saves the screen first where a box asks for it,
// and restores it after.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_state.h"
#include "taglist/picklist.h"

// The list arguments that differ between the program's lists.
struct ShellList {
  int topRow = 0, leftCol = 0, width = 0, maxRows = 0;
  std::string title;
  std::string hotKeys;
  int tagLimit = 0;
  int closeOnLimit = 0;
  int numbering = 0;
  int gauge = 0;
};

// A file name as the boxes show it: a name from the disk may be far longer than the 8 + 3 the
// prompt makes, and cut at the box's edge it would take the question or the reason with it.
std::string BoxName(const std::string& name);

// Runs a pick list in the list colours, frame style 1, shadow -2, left button Enter and right
// button Esc; returns the key that ended it.
std::string RunShellList(ShellState& state, const ShellList& list, const PickItems& items,
                         std::span<int16_t> tagged,
                         int64_t& tagCount, ListPosition& position);

// A prompt box in the prompt colours with a field of `width` characters starting with `text`;
// returns the exit key (13 or 27) and the text in `text`. Saves and restores the whole screen.
int AskText(ShellState& state, const std::string& prompt, const std::string& title, int width,
            int classes, std::string& text);
// A confirmation box in the prompt colours; returns the upper-case answer. Saves and restores.
std::string AskConfirm(ShellState& state, const std::string& message, const std::string& title,
                       const std::string& validKeys);
// A message box; waits for a key. Saves and restores.
void ShowMessage(ShellState& state, const std::string& message, const std::string& title);
// An "Error" message box naming what failed and why (the reason of DosError's number).
void ShowFileError(ShellState& state, const std::string& what);
// An information box in the information colours; the caller restores the screen after it.
void ShowInfo(ShellState& state, const std::string& message, const std::string& title);
