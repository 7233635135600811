// The tag editor: the signatures of the open tag file as a numbered list, with editing in place,
// delete, search with tagging, jumping between tags, replace in the tagged signatures, sort and
// untag, and the save with a backup on leaving.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell_state.h"

// Runs the editor on the loaded TagList, tagFileName and tagFilePath until the user leaves it;
// returns after RedrawMainScreen. A save that fails keeps the editor open with every change.
// listChanged is true exactly while the editor is open with unsaved changes: it is false again
// when they are saved or dropped.
void TagEditor(ShellState& state);

// Edits a signature in the 50-character field at (row, 16), in fieldAttr and overwrite mode.
// edited receives the text as left and exitKey the key that ended the input: 13 (Enter) or 27
// (Esc).
void EditSignature(const std::string& text, int row, int fieldAttr, std::string& edited,
                   int& exitKey);

// The refusal sound: 1000 Hz, 1600 Hz and 1000 Hz for one tick each.
void AlertTones();
