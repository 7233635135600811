#include "shell/editor.h"

#include <malloc.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timing.h"
#include "shell/dialogs.h"
#include "shell/editor_changes.h"
#include "shell/editor_commands.h"
#include "shell/editor_support.h"
#include "shell/help_boxes.h"
#include "shell/main_screen.h"
#include "shell/save.h"
#include "text/strings.h"
#include "ui/lineedit.h"

namespace {

// The heap gives a block this large or larger its own mapping, which goes back to the system
// when it is freed (glibc's own starting value).
constexpr int kOwnMappingBytes = 128 * 1024;

// The editor holds a large file for as long as it runs, and its commands need working memory
// beside it on every core. That memory goes back to the system once a command is done: glibc
// would otherwise raise its thresholds with the first large block freed, after which the
// threads' heaps keep all the commands gave up, and the program would hold the largest working
// memory of every thread on top of the file for good.
void GiveBackFreedMemory() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

const std::string kHotKeys = kEscText + "EDSFRN";
// Keys that end the list only as themselves: an ordinary key never reaches one of them.
constexpr uint8_t kScanAltE = kScanAltQ + 2;
constexpr uint8_t kScanAltU = kScanAltQ + 6;
constexpr char kCtrlS = 19;
const std::string kUndoKey{'\0', static_cast<char>(kScanAltU)};
const std::string kUndoBackspaceKey{'\0', static_cast<char>(kScanAltBackspace)};
const std::string kRedoKey{'\0', static_cast<char>(kScanAltE)};
const std::string kSaveKey(1, kCtrlS);
const std::string kInsertKey{'\0', static_cast<char>(kScanIns)};
const std::string kHelpKey{'\0', static_cast<char>(kScanF1)};
const std::string kPasteKey{'\0', static_cast<char>(kScanPaste)};
const std::string kFilterKey = "|";
const std::vector<std::string> kExactKeys = {kUndoKey,   kUndoBackspaceKey, kRedoKey,  kSaveKey,
                                             kInsertKey, kHelpKey,          kPasteKey, "C",
                                             kFilterKey};
constexpr int kPromptWidth = 36;
constexpr int kAnyCharacter = -1;

// Puts the entry in the top row under the cursor bar.
void ShowAtTop(ShellState& state, int64_t entry) {
  state.editorPosition = {entry, 1};
}

// The editor's plain background and its help line; the list draws itself over them.
void DrawEditorScreen(const ShellState& state) {
  FillRect(1, 1, state.currentRows, kScreenColumns, SlotAttr(state, kBackgroundColor));
  PrintAt(state.editorHelpLine, state.currentRows, 1, SlotAttr(state, kHelpLineColor));
}

void EditCommand(ShellState& state, int64_t entry) {
  TagList& list = state.tagList;
  if (!MayWriteAt(list, entry)) return;
  const auto at = static_cast<std::size_t>(entry);
  SignatureEdit edit = EditAtBar(state, TrimBlanks(list.Get(at)));
  if (edit.exitKey == kEscKey) return;
  ListChange change{.kind = ListChange::Kind::kTexts, .texts = {KeepText(list, at)}};
  list.Set(at, edit.text);
  KeepChange(state, std::move(change));
  InsertSayings(state, AfterEntry(list, entry), std::move(edit.pastedLines), true);
}

// When the last free slot has been filled, another 20 follow it, so that a user can go on adding
// signatures without leaving the editor.
void KeepFreeSlots(TagList& list) {
  // The capacity is tested first because an empty list has no last entry to look at.
  if (list.Capacity() == 0 || !IsPlaceholder(list, static_cast<int64_t>(list.Capacity())))
    list.Grow(kSpareSlots);
}

void DeleteCommand(ShellState& state, int64_t entry) {
  if (AskConfirm(state, "Confirm request to delete signature (Y/N)?", "Signature Deletion", "YN") !=
      "Y")
    return;
  TagList& list = state.tagList;
  if (entry < 1 || entry > static_cast<int64_t>(list.Capacity())) return;
  const auto at = static_cast<std::size_t>(entry);
  ListChange change{.kind = ListChange::Kind::kRemove,
                    .texts = {KeepText(list, at)},
                    .at = at,
                    .flag = list.tagged[at - 1]};
  DeleteEntry(list, entry);
  KeepChange(state, std::move(change));
}

void SortCommand(ShellState& state) {
  SortResult sorted = SortTagListWithOrder(state.tagList);
  // With no signature to sort, nothing happens.
  if (sorted.count == 0) return;
  KeepChange(state, {.kind = ListChange::Kind::kOrder,
                     .order = std::move(sorted.order),
                     .at = sorted.fileOrder ? static_cast<std::size_t>(sorted.count) : 0});
}

// The tagged entries that are sayings: a placeholder a search tags is none.
int64_t TaggedSayings(const TagList& list) {
  int64_t count = 0;
  for (std::size_t i = 0; i < list.tagged.size(); ++i)
    count += list.tagged[i] != 0 && list.Get(i + 1) != kPlaceholder;
  return count;
}

// In a view only the sayings shown keep their tags, so that what acts on the tagged ones (R, N)
// acts on what is shown.
void UntagHidden(ShellState& state) {
  TagList& list = state.tagList;
  std::vector<int16_t> shown(list.tagged.size(), 0);
  for (const int64_t entry : state.editorView.entries)
    shown[static_cast<std::size_t>(entry - 1)] = list.tagged[static_cast<std::size_t>(entry - 1)];
  std::copy(shown.begin(), shown.end(), list.tagged.begin());
  state.tagCount = std::count_if(shown.begin(), shown.end(), [](int16_t f) { return f != 0; });
}

// Tags the entries that hold the search text (a leading "^" asks for exact case), says how many
// sayings it tagged and puts the first on top. In a view, only sayings shown are tagged.
void SearchAndTag(ShellState& state, std::string text) {
  state.ignoreCase = text[0] != '^';
  if (!state.ignoreCase) text.erase(0, 1);
  state.tagCount = TagMatches(state.tagList, text, state.ignoreCase);
  if (state.editorView.Active()) UntagHidden(state);
  const int64_t sayings = TaggedSayings(state.tagList);
  state.editorNote = sayings == 0 ? "No saying found" : CountedSayings(sayings) + " tagged";
  if (state.tagCount > 0) {
    state.searchText = text;
    ShowAtTop(state, FirstTagged(state.tagList));
  } else {
    state.searchText.clear();
    state.editorPosition = {};
  }
}

// A prompt for a text in the file's encoding whose field offers the text typed into it last:
// Enter takes it again, a character typed first replaces it, a cursor key edits it.
ShellPrompt OfferingPrompt(const ShellState& state, std::string prompt, std::string title,
                           std::string last) {
  return {.prompt = std::move(prompt),
          .title = std::move(title),
          .width = kPromptWidth,
          .classes = kAnyCharacter,
          .encoding = state.tagList.format.encoding,
          .offered = true,
          .text = std::move(last)};
}

void FindCommand(ShellState& state) {
  ShellPrompt ask = OfferingPrompt(state, "Please type SM search argument below:", "SM Text Search",
                                   state.findText);
  if (AskText(state, ask) == kEscKey || ask.text.empty()) return;
  state.findText = ask.text;
  SearchAndTag(state, ask.text);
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
  Replacement done = ReplaceInTagged(state.tagList, state.searchText, repl, state.ignoreCase);
  state.editorNote = "Changed " + CountedSayings(static_cast<int64_t>(done.before.size()));
  if (done.tooLong > 0)
    state.editorNote += "; " + std::to_string(done.tooLong) + " would pass " +
                        std::to_string(kMaxSignatureLength) + " columns";
  KeepChange(state, {.kind = ListChange::Kind::kTexts, .texts = std::move(done.before)});
  if (int64_t first = FirstTagged(state.tagList); first > 0) ShowAtTop(state, first);
  state.searchText = repl;
}

// N visits every tagged saying, those added since the file was opened too.
void NextTagCommand(ShellState& state, int64_t entry) {
  if (int64_t next = NextTagged(state.tagList, entry, LastSaying(state.tagList)); next > 0)
    ShowAtTop(state, next);
}

// Ctrl+S: the save of Esc, after which the list stays open with the bar where it was.
void SaveCommand(ShellState& state) {
  if (!SaveTagFile(state)) return;
  MarkSaved(state.history);
  DrawEditorScreen(state);
  state.editorNote = "Saved " + BoxName(state.tagFileName);
}

// "|": the sayings that hold a text, shown alone (by the F rules); an empty text shows them all.
void FilterCommand(ShellState& state) {
  ShellPrompt ask = OfferingPrompt(state, "Show only the sayings that hold (empty: all of them):",
                                   "Filtered View", state.editorView.text);
  if (AskText(state, ask) == kEscKey) return;
  ListView view{.text = ask.text};
  RefreshView(view, state.tagList);
  if (view.Active() && view.entries.empty()) {
    state.editorNote = "No saying holds " + ask.text;
    return;
  }
  state.editorView = std::move(view);
  if (state.editorView.Active()) UntagHidden(state);
}

// The screen of the rows a resize gave: drawn again, the bar kept on its entry where the list
// has fewer rows now.
void FollowNewRows(ShellState& state) {
  DrawEditorScreen(state);
  ListPosition& position = state.editorPosition;
  const int rows = state.currentRows - kRowsBesideList;
  if (position.cursorRow > rows) {
    position.topItem += position.cursorRow - rows;
    position.cursorRow = rows;
  }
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
  if (answer == "Y") {
    if (!SaveTagFile(state)) return false;
    MarkSaved(state.history);
    return true;
  }
  if (answer == "N") {
    state.listChanged = false;  // the changes are dropped: nothing is left unsaved
    RedrawMainScreen(state);
    return true;
  }
  return false;
}

// The list of the editor until a hot key: the whole list, or in a view the sayings shown, with
// their places in the list for numbers and their tags kept in the list's own.
std::string RunEditorList(ShellState& state) {
  TagList& list = state.tagList;
  ListView& view = state.editorView;
  RefreshView(view, list);
  if (view.Active() && view.entries.empty()) {
    // What the view showed has gone (deleted or changed): the whole list shows again.
    state.editorNote = "No saying holds " + view.text + " now; all are shown";
    view = {};
  }
  ShellList shown{.topRow = kListTop,
                  .leftCol = kListLeft,
                  .width = kListWidth,
                  .maxRows = state.currentRows - kRowsBesideList,
                  .title = BoxName(state.tagFileName) + " File Maintenance",
                  .hotKeys = kHotKeys,
                  .exactKeys = kExactKeys,
                  .tagLimit = -1,
                  .numbering = true,
                  .gauge = true,
                  .markRight = true};
  if (!view.Active()) {
    // Space tags and untags the saying under the bar at any time, not only after a search.
    const PickItems items{static_cast<int64_t>(list.Capacity()),
                          [&list](int64_t k) { return list.Get(static_cast<std::size_t>(k)); },
                          list.format.encoding};
    return RunShellList(state, shown, items, list.tagged, state.tagCount, state.editorPosition);
  }
  const auto count = static_cast<int64_t>(view.entries.size());
  shown.title = BoxName(state.tagFileName) + " | " + view.text + ": " + std::to_string(count) +
                " of " + std::to_string(LastSaying(list));
  const auto place = [&view](int64_t k) { return view.entries[static_cast<std::size_t>(k - 1)]; };
  const PickItems items{
      .count = count,
      .get = [&list, place](int64_t k) { return list.Get(static_cast<std::size_t>(place(k))); },
      .encoding = list.format.encoding,
      .numberOf = place};
  std::vector<int16_t> tags;
  for (const int64_t entry : view.entries)
    tags.push_back(list.tagged[static_cast<std::size_t>(entry - 1)]);
  int64_t tagCount = std::count_if(tags.begin(), tags.end(), [](int16_t f) { return f != 0; });
  ListPosition position = ViewPosition(view, state.editorPosition);
  const std::string key = RunShellList(state, shown, items, tags, tagCount, position);
  for (std::size_t i = 0; i < tags.size(); ++i)
    list.tagged[static_cast<std::size_t>(view.entries[i] - 1)] = tags[i];
  state.tagCount = CountTagged(list);
  state.editorPosition = WholePosition(view, position);
  return key;
}

}  // namespace

void TagEditor(ShellState& state) {
  GiveBackFreedMemory();
  DrawEditorScreen(state);
  TagList& list = state.tagList;
  // A list read from a rescue file differs from the tag file: leaving asks to save it.
  state.listChanged = !state.rescueFile.empty();
  state.history = {};
  state.tagCount = 0;
  state.editorNote.clear();
  list.tagged = TagFlags(list.Capacity());
  state.editorPosition = {};
  // Opened on a saying the main menu's find in all files chose: its search is the editor's.
  if (state.editorStartEntry > 0 && !state.findText.empty()) {
    SearchAndTag(state, state.findText);
    ShowAtTop(state, state.editorStartEntry);
  }
  state.editorStartEntry = 0;
  state.editorView = {};

  for (;;) {
    if (std::exchange(state.layoutChanged, false)) FollowNewRows(state);
    ShowNote(state, state.editorNote);
    std::string key = RunEditorList(state);
    ClearNote(state);
    state.editorNote.clear();
    int64_t entry = CurrentEntry(state);

    if (key == "E") {
      EditCommand(state, entry);
    } else if (key == "S") {
      SortCommand(state);
    } else if (key == "F") {
      FindCommand(state);
    } else if (key == "R") {
      ReplaceCommand(state);
    } else if (key == "N") {
      NextTagCommand(state, entry);
    } else if (key == kEscText) {
      if (LeaveCommand(state)) return;
    } else if (key == kUndoKey || key == kUndoBackspaceKey || key == kRedoKey) {
      UndoCommand(state, key != kRedoKey);
    } else if (key == kSaveKey) {
      SaveCommand(state);
    } else if (key == kInsertKey) {
      InsertCommand(state, entry);
    } else if (key == kPasteKey) {
      PasteCommand(state, entry);
    } else if (key == "C") {
      CopyCommand(state, entry);
    } else if (key == kFilterKey) {
      FilterCommand(state);
    } else if (key == kHelpKey) {
      ShowEditorHelp(state);
    } else if (key == "D" || key == "?") {
      // A "?" matches every hot key, so the list lets it through, and it deletes as D does.
      DeleteCommand(state, entry);
    }
    KeepFreeSlots(list);
  }
}
