/*
 * Shows the key lists of the main menu and the tag editor in a box over the current screen. Both
 * public functions hand their own lines and title to ShowKeys, which adds the field keys common to
 * both and puts the screen back afterwards. The texts are plain data with no link to the code that
 * handles the keys, so a changed key must be changed here by hand.
 */
#include "shell/help_boxes.h"

#include <string>
#include <vector>

#include "shell/main_screen.h"
#include "ui/boxes.h"

namespace {

// The keys of every field: the prompts' and the editor's.
const std::vector<std::string> kFieldKeys = {
    "In a field:  Left Right Home End move, Ctrl+Left Ctrl+Right by words,",
    "  Del Backspace delete, Ctrl+End deletes to the end, Ins or Ctrl+V insert",
    "  or overwrite (the field says which), Enter accepts, Esc cancels.",
};

// The letters, digits and F2 here must agree with kMenuHotKeys in the menu, and "/" with its
// kFindAllText.
const std::vector<std::string> kMenuKeys = {
    "Up Down PgUp PgDn Home End  move the bar       Enter  choose",
    "E  edit a tag file          C  clone one       R  rename one",
    "D  delete one               S  switch directory",
    "Q or Esc  quit              1..9 0  colour sets SM1.CFG..SM0.CFG",
    "/  find a text in every tag file here, and open the file of a saying found",
    "F2  tall screen and back (when the terminal has the rows)",
    "Mouse: left button Enter, right button Esc, moving it moves the bar.",
};

const std::vector<std::string> kEditorKeys = {
    "Up Down PgUp PgDn Home End  move; Ctrl+Home Ctrl+End  first, last",
    "E  edit the saying under the bar     Ins  insert one above the bar",
    "D  delete it (asks first)            C    copy it to the clipboard",
    "F  find a text and tag the matches (? any character, ^ first: case",
    "   counts); the field offers the last text: Enter searches again",
    "N  next tagged saying     Space  tag or untag     U  untag all",
    "R  replace the found text in the tagged sayings",
    "S  sort the sayings    Ctrl+S  save and stay    Esc  leave (asks to save)",
    "Alt+U or Alt+Backspace  undo          Alt+E  redo",
    "|  show only the sayings that hold a text (by the F rules; empty: all)",
    "A paste adds a saying for each of its lines after the bar.",
};

// The box starts on row 2, and the editor's 11 lines grow to 15 with the blank and the three field
// lines, so a longer list must still fit a 24-row screen.
void ShowKeys(ShellState& state, const std::vector<std::string>& keys, const std::string& title) {
  LinesBox box{.lines = keys,
               .title = title,
               .top = 2,
               .attr = state.colors.slots[kInfoWindowColor].attr,
               .blinkMode = state.blinkEnabled ? -1 : 0};
  box.lines.emplace_back();
  box.lines.insert(box.lines.end(), kFieldKeys.begin(), kFieldKeys.end());
  // The state has a single screenSave, so nothing may save the screen again before the restore
  // below.
  SaveWholeScreen(state);
  ShowLinesBox(box);
  RestoreWholeScreen(state);
}

}  // namespace

void ShowMenuHelp(ShellState& state) {
  ShowKeys(state, kMenuKeys, "Main Menu Keys");
}

void ShowEditorHelp(ShellState& state) {
  ShowKeys(state, kEditorKeys, "Tag Editor Keys");
}
