// The tag editor: the signatures of the open tag file as a numbered list, with editing in place,
// delete, search with tagging, jumping between tags, replace in the tagged signatures, sort and
// untag, and the save with a backup on leaving.
#pragma once

#include "shell/shell_state.h"

// Runs the editor on the loaded TagList, tagFileName and tagFilePath until the user leaves it;
// returns after RedrawMainScreen. A save that fails keeps the editor open with every change.
// listChanged is true exactly while the editor is open with unsaved changes: it is false again
// when they are saved or dropped. The list always ends in a free slot: when the user fills the
// last one, another 20 are added.
void TagEditor(ShellState& state);
