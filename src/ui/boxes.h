// The four boxes that carry every message and question: drawn centred with DrawWindow, one line
// of text. None saves or restores the screen; callers do. None uses the mouse.
#pragma once

#include <string>
#include <vector>

#include "text/text.h"

// One line of a box's text in the encoding it shows in: a file name from the disk as UTF-8 when
// its bytes look like UTF-8, a search text in the open file's encoding. A box is as wide as its
// text's columns.
struct BoxText {
  std::string text{};
  Encoding encoding = Encoding::kCp437;
};

// Left column of a box of inner width W centred on column c: c - W/2 rounded half to even.
int BoxLeft(int centre, int width);

// A note that does not wait; it stays on the screen until the caller restores it.
void InfoBox(const BoxText& message, std::string& title, int attr, int blinkMode);
// An error in bright white on red with "[Press Any Key]"; any key ends it and is used up.
void MessageBox(const BoxText& message, std::string& title);

// One prompt box: a prompt line and a one-line input field below it, centred on column 39.
struct PromptEdit {
  BoxText prompt{};
  // In: the text to start with (trailing blanks are not part of it); out: the text as the user
  // left it.
  std::string text{};
  int fieldWidth = 0;                    // columns; 0 returns at once, exitKey 0 and no text
  Encoding encoding = Encoding::kCp437;  // of text, and of what typing puts into it
  // False: the field holds at most fieldWidth columns and a longer start is cut to fit. True:
  // the text may be longer than the field and scrolls sideways in it.
  bool scrolls = false;
  // The text is offered (FieldEdit::offered): the first character typed replaces it.
  bool offered = false;
  int frameStyle = 1;  // in/out, as the window's
  int foreground = 7, background = 0;
  int promptAttr = 7, fieldAttr = 0x70;
  int classes = 255;  // the character classes of EditField
  int titleColor = -1;
  std::string title{};  // consumed by the window
  int explode = 0;      // consumed by the window
  int shadow = 0;       // consumed by the window
  int exitKey = 0;      // out: 13 Enter, 27 Esc
};
// Draws the box and edits its field from its first character, in overwrite mode without Caps
// Lock, the rest of the field shown as small dots, the bottom frame saying "Insert" or
// "Overwrite". A paste of several lines goes in as one line, its lines joined by blanks. Leaves the
// lock keys off.
void PromptBox(PromptEdit& prompt);

// A box of several lines of text, such as a screen's keys, drawn from row `top` with the tag
// "[Press Any Key]" on its bottom frame; any key ends it and is used up.
struct LinesBox {
  std::vector<std::string> lines{};
  std::string title{};  // consumed by the window
  int top = 2;
  int attr = 7;
  int blinkMode = 0;
};
void ShowLinesBox(LinesBox& box);

// A question; waits for a key whose upper-cased character is one of validKeys and returns it.
// Keys typed before it showed are dropped unread. A character typed as text answers only as the
// character it is; extended keys never answer.
void ConfirmBox(const std::string& validKeys, const BoxText& message, std::string& title, int attr,
                int blinkMode, std::string& answer);
