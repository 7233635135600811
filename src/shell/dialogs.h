// The shell's lists and boxes in the colours of the scheme: each call fills in the colours,
// frame and shadow the program's windows share, saves the screen first where a box asks for it,
// and restores it after.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_state.h"
#include "ui/picklist.h"

// The list arguments that differ between the program's lists.
struct ShellList {
  int topRow = 0, leftCol = 0, width = 0, maxRows = 0;
  std::string title{};  // shown in its own look: a file name in it may be UTF-8
  std::string hotKeys{};
  std::vector<std::string> exactKeys{};  // keys that end the list only as themselves
  int tagLimit = 0;
  bool closeOnLimit = false;
  bool numbering = false;
  bool gauge = false;
  bool markRight = false;      // a row whose entry goes on past the width shows that it does
  bool jumpToInitial = false;  // a letter or digit moves the bar to the next entry it begins
};

// What RunShellList returns when a resize of the display changed currentRows (FollowDisplaySize),
// setting layoutChanged: the caller shows the list anew, over a screen drawn for the new rows.
inline const std::string kLayoutChangedText{'\0', '\xFE'};

// Runs a pick list in the list colours, frame style 1, shadow -2, left button Enter and right
// button Esc; returns the key that ended it, or kLayoutChangedText. A resize that leaves the rows
// as they were shows the list again where it was.
std::string RunShellList(ShellState& state, const ShellList& list, const PickItems& items,
                         std::span<int16_t> tagged, int64_t& tagCount, ListPosition& position);

// The encoding a name from the disk shows in: UTF-8 when its bytes look like UTF-8, else CP437.
Encoding NameEncoding(std::string_view name);

// A file name as a list of `columns` columns shows it, in UTF-8, the locale's characters: its
// characters as themselves and each byte that belongs to no UTF-8 character as U+FFFD; a name
// wider than the column keeps its beginning and ends in "…" within it.
std::string ListName(std::string_view name, int columns);

// The columns a name takes beside the words of a box, at most.
constexpr int kBoxNameColumns = 24;
// A name as the boxes show it: a name from the disk may be far longer than the 8 + 3 the prompt
// makes, and cut at the box's edge it would take the question or the reason with it. A name of
// more than `columns` columns keeps its beginning and ends in "..." within them, never splitting
// a character of its encoding (NameEncoding).
std::string BoxName(const std::string& name, int columns = kBoxNameColumns);
// before + name + after, the name shortened as BoxName does to the room the words leave in a
// box, so that the words (a question, a reason) show whole.
std::string BoxLine(const std::string& before, const std::string& name, const std::string& after);

// The boxes below show their message in its own look (NameEncoding). A message too long for a
// box keeps its beginning and its end, where a question or a reason stands, and loses the middle.

// A confirmation box in the prompt colours; returns the upper-case answer. Saves and restores.
std::string AskConfirm(ShellState& state, const std::string& message, const std::string& title,
                       const std::string& validKeys);
// A message box; waits for a key. Saves and restores.
void ShowMessage(ShellState& state, const std::string& message, const std::string& title);
// An "Error" message box naming what failed and why (the reason of DosError's number), the
// reason always whole.
void ShowFileError(ShellState& state, const std::string& what);
// An information box in the information colours; the caller restores the screen after it.
void ShowInfo(ShellState& state, const std::string& message, const std::string& title);

// One question of a prompt box: what the caller sets, and the text it gives back.
struct ShellPrompt {
  std::string prompt{};
  std::string title{};
  int width = 0;  // the field's columns
  int classes = 255;
  // Of the prompt and the field: a search or replacement text in the open file's encoding.
  Encoding encoding = Encoding::kCp437;
  bool scrolls = false;  // the text may be longer than the field
  bool offered = false;  // the text is offered: the first character typed replaces it
  std::string text{};    // in: the text to start with; out: the text as the user left it
};
// A prompt box in the prompt colours; returns the exit key (13 or 27). Saves and restores the
// whole screen.
int AskText(ShellState& state, ShellPrompt& prompt);
