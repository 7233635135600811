// Keyboard services on the type-ahead queue the console device fills, and the modelled keyboard
// flag byte whose Insert bit is also the line editor's insert state.
#pragma once

#include <string>

#include "console/console.h"

// Reads one key if one is waiting (pumping the device without blocking first); false otherwise.
bool ReadKeyNoWait(PcKey& key);
// Waits for a key and removes it from the queue; the grid is presented before blocking.
PcKey ReadKey();

// Discards every key already waiting, then waits for one. Returns its character code, or minus
// its scan code for an extended key (Up gives -72); a key typed as text gives its character code,
// 0 when CP437 has no printable character for it.
int WaitKey();
// Waits for a key whose upper-cased character is in validKeys (any ordinary key when validKeys is
// empty) and sets keyOut to that upper-case character. A key typed as text counts by its
// character code (a typed y answers Y), so one without a code, such as an arrow typed as text,
// is never taken for Esc, Enter or any other key. Extended keys are never accepted; keys already
// waiting count.
void GetKeyFrom(const std::string& validKeys, std::string& keyOut);
// Empties the type-ahead buffer, including keys the terminal holds but has not delivered yet.
void FlushKeyboard();
// The text of the paste whose key (kScanPaste) was read last, once; "" after that.
std::string TakePaste();
// The keyboard's repeat delay (0-3) and rate (2-30): a terminal has no repeat setting that a
// program may change, so this changes nothing.
void SetTypematic(int delay, int rate);
// Writes the Insert, Caps Lock, Num Lock and Scroll Lock bits of the flag byte (non-zero sets).
void SetLockKeys(int insert, int capsLock, int numLock, int scrollLock);
// The keyboard flag byte.
uint8_t KeyboardFlags();
void SetKeyboardFlags(uint8_t flags);
