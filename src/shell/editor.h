// The tag editor: the signatures of the open tag file as a numbered list, with editing in place,
// delete, search with tagging, jumping between tags, replace in the tagged signatures, sort and
// untag, and the save with a backup on leaving.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_state.h"
#include "text/text.h"

// Runs the editor on the loaded TagList, tagFileName and tagFilePath until the user leaves it;
// returns after RedrawMainScreen. A save that fails keeps the editor open with every change.
// listChanged is true exactly while the editor is open with unsaved changes: it is false again
// when they are saved or dropped. The list always ends in a free slot: when the user fills the
// last one, another 20 are added.
void TagEditor(ShellState& state);

// One edit of a signature in the editor's field of 50 columns at (row, 16), in overwrite mode.
struct SignatureEdit {
  std::string text;  // in: the signature as the field opens with it; out: as the user left it
  int row = 0;       // the screen row of the cursor bar
  int fieldAttr = 0;
  Encoding encoding = Encoding::kCp437;  // of the text, and of what typing puts into it
  int modeRow = 0;  // the row that says whether the field inserts or overwrites; 0: none
  // Asked for a typed character the encoding cannot hold (FieldEdit::widen); may be empty.
  std::function<Encoding(char32_t)> widen{};
  int exitKey = 0;  // out: kEnterKey or kEscKey
  // out: a paste of several lines ended the edit (as Enter); these are its lines after the first
  std::vector<std::string> pastedLines{};
};
// Edits the whole text, however long: it scrolls sideways in the field, and nothing the user did
// not delete is cut. A paste goes in as text at the cursor.
void EditSignature(SignatureEdit& edit);

// The refusal sound: 1000 Hz, 1600 Hz and 1000 Hz for one tick each.
void AlertTones();
