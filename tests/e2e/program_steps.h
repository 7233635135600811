// Steps through the program's screens that several end-to-end tests take. Each waits for the
// screen it leads to and is false when that screen did not come, for the caller to assert.
#pragma once

#include <string>

#include "e2e/tmux_session.h"

// From the main menu: E, then `downs` rows down from "< New File >" in the file list, and Enter;
// true once the editor shows "`name` File Maintenance".
bool OpenFromTheMenu(TmuxSession& session, int downs, const std::string& name);

// From the main menu: E, "< New File >", `typed` as the new file's name and Enter; true once the
// editor's list of `name` (the name as the program makes it, NAME.TAG) is shown.
bool CreateFromTheMenu(TmuxSession& session, const std::string& typed, const std::string& name);

// In the editor's list: E on the bar's entry, Ctrl+End to clear it, `text` typed and Enter; true
// once the list is back with `text` on the screen.
bool RewriteTheEntry(TmuxSession& session, const std::string& text);

// Waits until the editor's list is back and reading keys with `text` on the screen: a list hides
// the cursor that a field shows, and it drops keys typed before it is drawn.
bool WaitForTheList(TmuxSession& session, const std::string& text);
