// What the tag editor's commands share: where its list stands on the screen, the line under the
// list where a command says what it did, and keeping a change so that it can be undone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/shell_state.h"
#include "taglist/list_history.h"
#include "text/text.h"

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

inline constexpr int kListTop = 3;
inline constexpr int kListLeft = 16;
inline constexpr int kListWidth = 50;
// Rows of the screen that the list leaves to the help line, the title and the frame.
inline constexpr int kRowsBesideList = 7;

int SlotAttr(const ShellState& state, ColorSlotIndex slot);
// The entry under the bar.
int64_t CurrentEntry(const ShellState& state);
bool IsPlaceholder(const TagList& list, int64_t entry);
// The last entry that is not a placeholder, 0 when there is none: the free slots follow it.
int64_t LastSaying(const TagList& list);

// The tagged entries.
int64_t CountTagged(const TagList& list);
// Where the lines of a paste go after `entry`: right behind it, but never behind a free slot.
std::size_t AfterEntry(const TagList& list, int64_t entry);
// "1 saying", "3 sayings".
std::string CountedSayings(int64_t count);

// The row under the list, above the help line, that says what the last command did (and, while
// a field is open, whether it inserts or overwrites).
int NoteRow(const ShellState& state);
// Shows the note (centred) until ClearNote; a note of "" shows nothing.
void ShowNote(const ShellState& state, const std::string& note);
void ClearNote(const ShellState& state);

// Keeps a change the list has just undergone, made with the bar where it stands now; the list
// has unsaved changes unless the history says it is as saved.
void KeepChange(ShellState& state, ListChange change);

// A signature can only be added in the first free slot behind the last one: elsewhere among the
// free slots an edit or an insert sounds the alert, and this is false.
bool MayWriteAt(const TagList& list, int64_t entry);

// The editor's field on the bar's row, opened with text, telling its insert state on the note
// row; a paste of several lines ends it with the lines after the first in pastedLines. A
// character the file's encoding cannot hold may make the file UTF-8 (WidenForCharacter).
SignatureEdit EditAtBar(ShellState& state, std::string text);

// Opens entries at `at` for the lines, as one change (joined to the one before it when
// joinsPrevious), so that they are undone and redone together.
void InsertSayings(ShellState& state, std::size_t at, std::vector<std::string> lines,
                   bool joinsPrevious);
