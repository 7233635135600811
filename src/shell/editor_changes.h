// The editor's commands that add sayings, take changes back and copy: Ins, a paste while the
// list has the keys, undo and redo, and C.
#pragma once

#include <cstdint>

#include "shell/shell_state.h"

// Ins: a new saying above the bar, kept with Enter; Esc leaves the list as it was.
void InsertCommand(ShellState& state, int64_t entry);
// A paste while the list has the keys: its lines become sayings after the bar, never keys.
void PasteCommand(ShellState& state, int64_t entry);
// Alt+U (or Alt+Backspace) with undo, Alt+E without: the bar goes back to where the change was
// made, and the list is unchanged again once every change since the last save is undone.
void UndoCommand(ShellState& state, bool undo);
// C: the saying under the bar to the clipboard, as UTF-8 whatever the file's encoding; the note
// says where it went.
void CopyCommand(ShellState& state, int64_t entry);
