/*
 * Turns the bar's place on the screen into an entry number and decides, from the free slots at the
 * end of the list, where a saying may be added. An edit runs from EditAtBar, which fills a
 * SignatureEdit from the state, through EditSignature, which hands it to the general line editor
 * and brings the result back. Additions end in KeepChange, which puts the bar position on the
 * change before the history takes it.
 */
#include "shell/editor_support.h"

#include <algorithm>
#include <utility>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timing.h"
#include "shell/encoding_questions.h"
#include "ui/lineedit.h"

int SlotAttr(const ShellState& state, ColorSlotIndex slot) {
  return state.colors.slots[slot].attr;
}

// Both parts count from 1, hence the - 1: top item 21 with the bar on row 5 is entry 25.
int64_t CurrentEntry(const ShellState& state) {
  return state.editorPosition.topItem + state.editorPosition.cursorRow - 1;
}

bool IsPlaceholder(const TagList& list, int64_t entry) {
  return list.Get(static_cast<std::size_t>(entry)) == kPlaceholder;
}

// Scans back from the end, so a placeholder between two sayings does not stop the count short.
int64_t LastSaying(const TagList& list) {
  auto last = static_cast<int64_t>(list.Capacity());
  while (last > 0 && IsPlaceholder(list, last)) --last;
  return last;
}

// Counts flags that are not zero rather than adding them up, since tagging stores -1.
int64_t CountTagged(const TagList& list) {
  return std::count_if(list.tagged.begin(), list.tagged.end(),
                       [](int16_t flag) { return flag != 0; });
}

// With sayings in 1 to 7, entry 3 gives 4 and entry 12 gives 8; a list of placeholders alone gives
// 1.
std::size_t AfterEntry(const TagList& list, int64_t entry) {
  return static_cast<std::size_t>(std::min(entry + 1, LastSaying(list) + 1));
}

std::string CountedSayings(int64_t count) {
  return std::to_string(count) + (count == 1 ? " saying" : " sayings");
}

int NoteRow(const ShellState& state) {
  return state.currentRows - 2;
}

void ShowNote(const ShellState& state, const std::string& note) {
  if (note.empty()) return;
  // A note wider than the screen is cut to it, which also keeps the starting column at 1 or more.
  const int columns = std::min(static_cast<int>(note.size()), kScreenColumns);
  PrintAt(note.substr(0, static_cast<std::size_t>(columns)), NoteRow(state),
          (kScreenColumns - columns) / 2 + 1, SlotAttr(state, kHelpLineColor));
}

void ClearNote(const ShellState& state) {
  FillRect(NoteRow(state), 1, NoteRow(state), kScreenColumns, SlotAttr(state, kBackgroundColor));
}

void KeepChange(ShellState& state, ListChange change) {
  change.spot = {state.editorPosition.topItem, state.editorPosition.cursorRow};
  RecordChange(state.history, std::move(change));
  // Asked after the change is recorded, so that the answer takes it into account.
  state.listChanged = !AtSavedState(state.history);
}

bool MayWriteAt(const TagList& list, int64_t entry) {
  if (entry < 1 || entry > static_cast<int64_t>(list.Capacity())) return false;
  // With sayings in 1 to 5, entry 6 passes and entry 7 is refused. Entry 1 has no entry before it
  // to look at, so it passes even in an empty list.
  if (entry > 1 && IsPlaceholder(list, entry) && IsPlaceholder(list, entry - 1)) {
    AlertTones();
    return false;
  }
  return true;
}

SignatureEdit EditAtBar(ShellState& state, std::string text) {
  // The widen callback holds a reference to state and is returned with the edit, so state must
  // outlive the result.
  SignatureEdit edit{.text = std::move(text),
                     .row = state.editorPosition.cursorRow + kListTop - 1,
                     .fieldAttr = SlotAttr(state, kEditFieldColor),
                     .encoding = state.tagList.format.encoding,
                     .modeRow = NoteRow(state),
                     .widen = [&state](char32_t) { return WidenForCharacter(state); }};
  EditSignature(edit);
  // The field shows its insert state on the note row, which is wiped once the edit ends.
  ClearNote(state);
  return edit;
}

void InsertSayings(ShellState& state, std::size_t at, std::vector<std::string> lines,
                   bool joinsPrevious) {
  if (lines.empty()) return;
  TagList& list = state.tagList;
  // All the places are opened at once: three lines at 4 fill entries 4, 5 and 6, and what stood
  // there moves behind them.
  list.InsertEntries(at, lines.size());
  ListChange change{.kind = ListChange::Kind::kInsert, .at = at, .joinsPrevious = joinsPrevious};
  change.texts.reserve(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    list.Set(at + k, lines[k]);
    // Taken after Set, so the change records the text as the list now holds it.
    change.texts.push_back(KeepText(list, at + k));
  }
  KeepChange(state, std::move(change));
}

namespace {

constexpr int kFieldWidth = 50;
constexpr int kModeColumns = 9;  // "Overwrite"
constexpr int kAnyCharacter = -1;

}  // namespace

void AlertTones() {
  Tone(1000, 1);
  Tone(1600, 1);
  Tone(1000, 1);
}

void EditSignature(SignatureEdit& edit) {
  SetLockKeys(0, 0, 0, 0);
  SetCursorPosition(edit.row, kListLeft);
  // The mode word ends flush with the list: 16 + 50 - 9 puts it in columns 57 to 65.
  FieldEdit field{.text = std::move(edit.text),
                  .width = kFieldWidth,
                  .scrolls = true,
                  .encoding = edit.encoding,
                  .classes = kAnyCharacter,
                  .mustFill = 0,
                  .attr = edit.fieldAttr,
                  .settings = {.fillChar = ' ', .startPos = 1},
                  .modeRow = edit.modeRow,
                  .modeCol = kListLeft + kListWidth - kModeColumns,
                  .linesApart = true,
                  .widen = edit.widen};
  EditField(field);
  SetCursorPosition(edit.row, kListLeft);
  HideCursor();
  // The text was moved into the field, so it comes back after Esc too; callers look at exitKey
  // before using it.
  edit.text = std::move(field.text);
  edit.exitKey = field.exitKey;
  edit.pastedLines = std::move(field.pastedLines);
}
