// The main screen and the whole-screen operations the menu, the editor and every box share: the
// background images built once from the screen file, their redraw, the row switch of F2, and the
// save and restore of the whole screen around each pop-up box.
#pragma once

#include <string>

#include "shell/shell_state.h"

// The rows of the normal (not tall) screen on a display that can show `availableRows`: 24 on one
// of exactly 24 rows, 25 everywhere else (a smaller display holds the program until it grows).
int NormalScreenRows(int availableRows);

// The main help line for an adapter: with F2 offered above code 3, cut to 80 characters.
std::string BuildMenuHelpLine(int adapterCode);
// Builds image25, image24 (a display may come to have exactly 24 rows at any time) and imageTall
// above 25 rows from the screen file's cells (4000 bytes; a shorter one leaves the rest blank),
// in the background colour with menuHelpLine on the last row. Rows 24 and the tall screen leave out
// row 11 of the picture; the tall screen also its row 24.
void BuildBackgroundImages(ShellState& state, const ScreenImage& screenFile);
// Gives every image the background colour and its help line row the help line colour; the
// characters stay.
void RecolourBackgroundImages(ShellState& state);

// F2: switches between the normal rows and maxScreenRows when the display can show them, and
// redraws the main screen. False when it cannot: then nothing changes, not even the screen.
bool ToggleScreenRows(ShellState& state);
// After a resize of the display: the normal rows become those of its size (24 on a display of
// exactly 24, else 25), and the screen in use follows, a tall one falling back to the normal one
// where it no longer fits. True when currentRows changed: the caller draws its screen again.
bool FollowDisplaySize(ShellState& state);
// The main screen's image for currentRows, the cursor hidden; the menu position stays.
void ShowMainImage(const ShellState& state);
// The main screen from the image for currentRows, the menu position reset, the cursor hidden.
void RedrawMainScreen(ShellState& state);
// Rows 1 to currentRows into screenSave, and back.
void SaveWholeScreen(ShellState& state);
void RestoreWholeScreen(ShellState& state);
