// The mouse interface on the console's pointer: the cell where the terminal last reported the
// pointer at a button event (a terminal reports cells, not motion), kept within its limits;
// per-button release counts that serve as clicks; and wheel steps. Used only after
// MouseReset reported a mouse.
#pragma once

// buttons = 2 when the display reports a pointer, 0 otherwise. Puts the pointer at the top left,
// its limits to the whole grid, and the release counts and wheel steps to 0.
void MouseReset(int& buttons);
// The pointer's cell: where the terminal reported it with its latest button event (taking what
// has arrived since the last call), within the pointer's limits (Console::pointer).
void MouseGetPosition(int& row, int& col);
// The releases of the left and the right button since they were last read; reading resets them.
void MouseReleases(int& left, int& right);
// The wheel's steps since they were last read (down positive, up negative); reading resets them.
void MouseWheel(int& steps);
// The pointer's speed ratios (1-255): a terminal reports the pointer by cells, so this changes
// nothing.
void MouseSetMickeys(int horizontal, int vertical);
// What one PollInput reads: a key's character code or scan code, with the code point of a key
// the terminal sent as text (0 for any other key; a letter CP437 lacks, such as a CJK or Greek
// one, has no character code but still counts for a list's type-to-jump), and the release counts.
struct PolledInput {
  int key = 0;
  int extKey = 0;
  int leftClicks = 0;
  int rightClicks = 0;
  char32_t text = 0;
};
// Reads one key without waiting (key = character code, or extKey = scan code), and with mouseOn
// the release counts. A key typed as text gives its character code; one that has none (a typed
// control glyph such as the arrow of code 27, or a letter beyond CP437) gives only its text, so
// it never acts as a control key. When nothing at all is pending (with mouseOn: no key, release
// or wheel step; and no resize of the display) the device first blocks until input comes (or
// kIdleWaitMs passes), so a polling loop never spins.
PolledInput PollInput(int mouseOn);
