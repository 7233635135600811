/*
 * Additions, typed or pasted, meet in InsertSayings, which writes the entries and records them as
 * one change in the history. Undo and redo step through that same history, then set listChanged,
 * tagCount and the bar position from the result. Copying reads one entry and reports through
 * editorNote without touching the list.
 */
#include "shell/editor_changes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clipboard/clipboard.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timing.h"
#include "shell/editor_support.h"
#include "text/pasted_text.h"

namespace {

// The rows of the list from the bar down move one row lower on the screen, making room for the
// field of a new saying at the bar; the list draws them all again once the edit is over.
void OpenRowAtBar(const ShellState& state) {
  // Bar row 1 is screen row 3. With 25 screen rows and 40 entries, rows is 18 and bottom 20, so a
  // bar on row 20 has nothing below it to move.
  const int bar = kListTop + state.editorPosition.cursorRow - 1;
  const int rows = static_cast<int>(std::min<int64_t>(
      state.currentRows - kRowsBesideList, static_cast<int64_t>(state.tagList.Capacity())));
  const int bottom = kListTop + rows - 1;
  const int right = kListLeft + kListWidth - 1;
  if (bar >= bottom) return;
  SavedRect moved;
  // Saving stops at bottom - 1 so that the copy, one row lower, still ends inside the list; what
  // stood on the bottom row is overwritten.
  SaveRect(bar, kListLeft, bottom - 1, right, moved);
  RestoreRect(bar + 1, kListLeft, bottom, right, moved);
  // The copied row brought the attributes of the bar's row along, so it is set back to ordinary
  // list text.
  SetRectAttr(bar + 1, kListLeft, bar + 1, right, SlotAttr(state, kWindowTextColor));
}

}  // namespace

void InsertCommand(ShellState& state, int64_t entry) {
  if (!MayWriteAt(state.tagList, entry)) return;
  OpenRowAtBar(state);
  SignatureEdit edit = EditAtBar(state, "");
  if (edit.exitKey == kEscKey) return;
  // After a paste of several lines, edit.text holds the first one, so it goes in front of the
  // rest.
  std::vector<std::string> lines = std::move(edit.pastedLines);
  lines.insert(lines.begin(), std::move(edit.text));
  InsertSayings(state, static_cast<std::size_t>(entry), std::move(lines), false);
}

void PasteCommand(ShellState& state, int64_t entry) {
  PastedLines pasted = SplitPaste(TakePaste(), state.tagList.format.encoding);
  if (pasted.dropped > 0) Bell();
  if (pasted.lines.empty()) return;
  // Counted before the lines are moved away.
  const int64_t count = static_cast<int64_t>(pasted.lines.size());
  InsertSayings(state, AfterEntry(state.tagList, entry), std::move(pasted.lines), false);
  state.editorNote = "Pasted " + CountedSayings(count);
}

void UndoCommand(ShellState& state, bool undo) {
  TagList& list = state.tagList;
  const std::optional<HistorySpot> spot =
      undo ? UndoChange(state.history, list) : RedoChange(state.history, list);
  if (!spot) {
    state.editorNote = undo ? "Nothing to undo" : "Nothing to redo";
    return;
  }
  state.listChanged = !AtSavedState(state.history);
  state.tagCount = CountTagged(list);
  // Read after the step, which may have changed it: a spot with top 30 and row 5 means entry 34,
  // and with 20 entries left the bar goes to entry 20.
  const auto capacity = static_cast<int64_t>(list.Capacity());
  state.editorPosition = {spot->topItem, spot->cursorRow};
  // A bar left beyond a list that has become shorter stands on its last entry.
  if (spot->topItem + spot->cursorRow - 1 > capacity) state.editorPosition = {capacity, 1};
}

void CopyCommand(ShellState& state, int64_t entry) {
  const TagList& list = state.tagList;
  // The range is checked first because IsPlaceholder reads the entry.
  if (entry < 1 || entry > static_cast<int64_t>(list.Capacity()) || IsPlaceholder(list, entry)) {
    state.editorNote = "No saying to copy";
    return;
  }
  const std::string utf8 =
      ClipboardText(list.Get(static_cast<std::size_t>(entry)), list.format.encoding);
  const bool terminal = SetTerminalClipboard(utf8);
  const std::string where = CopiedWhere(terminal, CopyWithTools(utf8));
  state.editorNote = where.empty() ? "Nothing took the copy" : "Copied to " + where;
}
