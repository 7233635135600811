#include "shell/editor.h"

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timing.h"
#include "shell/dialogs.h"
#include "shell/editor_commands.h"
#include "shell/main_screen.h"
#include "shell/save.h"
#include "text/strings.h"
#include "ui/lineedit.h"

namespace {

const std::string kHotKeys = kEscText + "EDSFRN";
constexpr int kListTop = 3;
constexpr int kListLeft = 16;
constexpr int kListWidth = 50;
constexpr int kFieldWidth = 50;
constexpr int kPromptWidth = 36;
constexpr int kAnyCharacter = -1;
// Rows of the screen that the list leaves to the help line, the title and the frame.
constexpr int kRowsBesideList = 7;

int SlotAttr(const ShellState& state, ColorSlotIndex slot) {
  return state.colors.slots[slot].attr;
}

int64_t CurrentEntry(const ShellState& state) {
  return state.editorPosition.topItem + state.editorPosition.cursorRow - 1;
}

bool IsPlaceholder(const TagList& list, int64_t entry) {
  return list.Get(static_cast<std::size_t>(entry)) == kPlaceholder;
}

// Puts the entry in the top row under the cursor bar.
void ShowAtTop(ShellState& state, int64_t entry) {
  state.editorPosition = {entry, 1};
}

void EditCommand(ShellState& state, int64_t entry) {
  TagList& list = state.tagList;
  if (entry < 1 || entry > static_cast<int64_t>(list.Capacity())) return;
  // A signature can only be added in the first free slot behind the last one.
  if (entry > 1 && IsPlaceholder(list, entry) && IsPlaceholder(list, entry - 1)) {
    AlertTones();
    return;
  }
  SignatureEdit edit{.text = TrimBlanks(list.Get(static_cast<std::size_t>(entry))),
                     .row = state.editorPosition.cursorRow + 2,
                     .fieldAttr = SlotAttr(state, kEditFieldColor),
                     .encoding = list.format.encoding};
  EditSignature(edit);
  if (edit.exitKey == kEscKey) return;
  list.Set(static_cast<std::size_t>(entry), edit.text);
  state.listChanged = true;
}

// When the last free slot has been filled, another 20 follow it, so that a user can go on adding
// signatures without leaving the editor.
void KeepFreeSlots(TagList& list) {
  if (list.Capacity() == 0 || !IsPlaceholder(list, static_cast<int64_t>(list.Capacity())))
    list.Grow(kSpareSlots);
}

void DeleteCommand(ShellState& state, int64_t entry) {
  if (AskConfirm(state, "Confirm request to delete signature (Y/N)?", "Signature Deletion", "YN") !=
      "Y")
    return;
  state.listChanged = true;
  DeleteEntry(state.tagList, entry);
}

void FindCommand(ShellState& state) {
  ShellPrompt ask{.prompt = "Please type SM search argument below:",
                  .title = "SM Text Search",
                  .width = kPromptWidth,
                  .classes = kAnyCharacter,
                  .encoding = state.tagList.format.encoding};
  if (AskText(state, ask) == kEscKey || ask.text.empty()) return;
  std::string text = ask.text;
  state.ignoreCase = text[0] != '^';
  if (!state.ignoreCase) text.erase(0, 1);
  state.tagCount = TagMatches(state.tagList, text, state.ignoreCase);
  if (state.tagCount > 0) {
    state.searchText = text;
    ShowAtTop(state, FirstTagged(state.tagList));
  } else {
    state.searchText.clear();
    state.editorPosition = {};
  }
}

void ReplaceCommand(ShellState& state) {
  if (state.searchText.empty()) return;
  ShellPrompt ask{.prompt = "Type replacement text for: " + state.searchText,
                  .title = "Text Replace",
                  .width = kPromptWidth,
                  .classes = kAnyCharacter,
                  .encoding = state.tagList.format.encoding};
  if (AskText(state, ask) == kEscKey || ask.text.empty()) return;
  const std::string repl = ask.text;
  ReplaceInTagged(state.tagList, state.searchText, repl, state.ignoreCase);
  if (int64_t first = FirstTagged(state.tagList); first > 0) ShowAtTop(state, first);
  state.listChanged = true;
  state.searchText = repl;
}

void NextTagCommand(ShellState& state, int64_t entry) {
  if (int64_t next = NextTagged(state.tagList, entry, state.loadedLines); next > 0)
    ShowAtTop(state, next);
}

// Esc: true when the editor closes.
bool LeaveCommand(ShellState& state) {
  if (!state.listChanged) {
    RedrawMainScreen(state);
    return true;
  }
  std::string answer = AskConfirm(
      state, BoxName(state.tagFileName) + " file has changed.  Save before exit (Y/N/Oops)?",
      "File Not Saved", "YNO");
  if (answer == "Y") return SaveTagFile(state);
  if (answer == "N") {
    state.listChanged = false;  // the changes are dropped: nothing is left unsaved
    RedrawMainScreen(state);
    return true;
  }
  return false;
}

}  // namespace

void AlertTones() {
  Tone(1000, 1);
  Tone(1600, 1);
  Tone(1000, 1);
}

void EditSignature(SignatureEdit& edit) {
  SetLockKeys(0, 0, 0, 0);
  SetCursorPosition(edit.row, kListLeft);
  FieldEdit field{.text = std::move(edit.text),
                  .width = kFieldWidth,
                  .scrolls = true,
                  .encoding = edit.encoding,
                  .classes = kAnyCharacter,
                  .mustFill = 0,
                  .attr = edit.fieldAttr,
                  .settings = {.fillChar = ' ', .startPos = 1}};
  EditField(field);
  SetCursorPosition(edit.row, kListLeft);
  HideCursor();
  edit.text = std::move(field.text);
  edit.exitKey = field.exitKey;
}

void TagEditor(ShellState& state) {
  FillRect(1, 1, state.currentRows, kScreenColumns, SlotAttr(state, kBackgroundColor));
  PrintAt(state.editorHelpLine, state.currentRows, 1, SlotAttr(state, kHelpLineColor));
  TagList& list = state.tagList;
  state.listChanged = false;
  state.tagCount = 0;
  list.tagged = TagFlags(list.Capacity());
  state.editorPosition = {};

  for (;;) {
    const ShellList shown{.topRow = kListTop,
                          .leftCol = kListLeft,
                          .width = kListWidth,
                          .maxRows = state.currentRows - kRowsBesideList,
                          .title = BoxName(state.tagFileName) + " File Maintenance",
                          .hotKeys = kHotKeys,
                          .tagLimit = state.tagCount > 0 ? -1 : 0,
                          .numbering = true,
                          .gauge = true,
                          .markRight = true};
    int64_t tagCount = state.tagCount;
    const PickItems items{static_cast<int64_t>(list.Capacity()),
                          [&list](int64_t k) { return list.Get(static_cast<std::size_t>(k)); },
                          list.format.encoding};
    std::string key =
        RunShellList(state, shown, items, list.tagged, tagCount, state.editorPosition);
    if (state.tagCount > 0) state.tagCount = tagCount;
    int64_t entry = CurrentEntry(state);

    if (key == "E") {
      EditCommand(state, entry);
    } else if (key == "S") {
      // With no signature to sort, nothing happens.
      if (SortTagList(list) > 0) state.listChanged = true;
    } else if (key == "F") {
      FindCommand(state);
    } else if (key == "R") {
      ReplaceCommand(state);
    } else if (key == "N") {
      NextTagCommand(state, entry);
    } else if (key == kEscText) {
      if (LeaveCommand(state)) return;
    } else if (key == "D" || key == "?") {
      // A "?" matches every hot key, so the list lets it through, and it deletes as D does.
      DeleteCommand(state, entry);
    }
    KeepFreeSlots(list);
  }
}
