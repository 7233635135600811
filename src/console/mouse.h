// The mouse interface on the console's pointer: a virtual pointer cell the program places and
// confines, moved by the terminal pointer's motion (a wheel step is one row), and per-button
// release counts that serve as clicks. Used only after MouseReset reported a mouse.
#pragma once

// buttons = 2 when the display reports a pointer, 0 otherwise. Resets the pointer to the top
// left, its limits to the whole 25-row screen and the release counts to 0.
void MouseReset(int& buttons);
// The virtual pointer's cell, after the motion that has arrived since the last call.
void MouseGetPosition(int& row, int& col);
// Places the pointer (kept within its limits).
void MouseSetPosition(int row, int col);
// Confines the pointer to the rectangle.
void MouseSetLimits(int top, int left, int bottom, int right);
// The releases of the left and the right button since they were last read; reading resets them.
void MouseReleases(int& left, int& right);
// Stores the speed ratios (1-255); a terminal pointer moves by cells, so they have no effect.
void MouseSetMickeys(int horizontal, int vertical);
// Reads one key without waiting (key = character code, or extKey = scan code), and with mouseOn
// the release counts. A key typed as text gives its character code; one that has none (a typed
// control glyph such as the arrow of code 27) is read and gives neither, so it never acts as a
// control key. When nothing at all is pending the device first blocks until input comes
// (or kIdleWaitMs passes), so a polling loop never spins.
void PollInput(int mouseOn, int& key, int& extKey, int& leftClicks, int& rightClicks);
