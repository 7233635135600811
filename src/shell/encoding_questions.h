// What the editor asks when the tag file's encoding must change: for a typed character that
// CP437 has no form for, and before a save that would make the file read back in another
// encoding than the one it was edited in.
#pragma once

#include "shell/shell_state.h"

// A character typed into a saying of the open list that its encoding cannot hold. A CP437 list
// of plain ASCII (a new file too) becomes UTF-8 at once, nothing else in it changing. One that
// holds CP437 characters beyond ASCII asks "Convert NAME from CP437 to UTF-8 (Y/N)?": Y makes
// the whole list UTF-8, every character kept (the list has changed; what was done before can
// no longer be undone, its texts being CP437), N leaves it. Nothing happens while --encoding
// forces CP437 or to a UTF-8 list. Returns the list's encoding after.
Encoding WidenForCharacter(ShellState& state);

// Before a save: when the list written as it is would read back as UTF-8 (a CP437 file whose
// characters beyond ASCII happen to form valid UTF-8), asks "NAME would read back as UTF-8: Y
// convert it to UTF-8, N save it as it is (Y/N)?"; Y converts the list first. Nothing is asked
// while --encoding forces the encoding (the file opens so again).
void SettleEncodingBeforeSave(ShellState& state);
