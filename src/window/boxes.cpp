#include "window/boxes.h"

#include "services/keyboard.h"
#include "services/lineedit.h"
#include "services/screen.h"
#include "services/strings.h"
#include "window/window.h"

namespace {

constexpr int kBoxCentre = 41;
constexpr int kPromptCentre = 39;
constexpr int kErrorAttr = 79;  // bright white on red
constexpr int kBoxShadow = -2;
constexpr int kSingleLines = 1;

int Length(const std::string& s) {
  return static_cast<int>(s.size());
}

// The window of a one-line box on the inner rows 7 to 9, in the standard look.
void DrawTextBox(int left, int right, int foreground, int background, int titleColor,
                 std::string& title) {
  int style = kSingleLines;
  int explode = 0;
  int shadow = kBoxShadow;
  DrawWindow(7, left, 9, right, style, "", foreground, background, explode, shadow, titleColor,
             title);
}

// A box of one line of text in attr (a note or a question), centred, with its title.
void DrawTextInBox(const std::string& message, std::string& title, int attr, int blinkMode) {
  int foreground = 0, background = 0;
  SplitAttr(attr, foreground, background, blinkMode);
  int left = BoxLeft(kBoxCentre, Length(message));
  int right = left + Length(message) + 1;
  DrawTextBox(left, right, foreground, background, foreground, title);
  PrintAt(message, 8, left + 1, attr);
}

}  // namespace

int BoxLeft(int centre, int width) {
  // centre - width / 2 = n / 2; an odd n lies half way and goes to the even neighbour.
  int n = 2 * centre - width;
  int low = (n >= 0 ? n : n - 1) / 2;  // n / 2 rounded down
  if (n % 2 == 0) return low;
  return low % 2 == 0 ? low : low + 1;
}

void InfoBox(const std::string& message, std::string& title, int attr, int blinkMode) {
  DrawTextInBox(message, title, attr, blinkMode);
}

void MessageBox(const std::string& message, std::string& title) {
  int left = BoxLeft(kBoxCentre, Length(message));
  int right = left + Length(message) + 1;
  DrawTextBox(left, right, 15, 4, 15, title);
  PrintAt(message, 8, left + 1, kErrorAttr);
  PrintAt("[Press Any Key]", 10, right - 15, kErrorAttr);
  // A key typed before the box appeared ends it as well; whatever it was, it is used up here.
  ReadKey();
}

void PromptBox(const std::string& prompt, std::string& buffer, int& frameStyle, int foreground,
               int background, int promptAttr, int fieldAttr, int classes, int titleColor,
               std::string& title, int& explode, int& shadow, int noRetraceWait, int& exitKey) {
  exitKey = 0;
  int width = MaxInt(Length(buffer), Length(prompt));
  int left = BoxLeft(kPromptCentre, width);
  int right = left + width + 1;
  DrawWindow(8, left, 9, right, frameStyle, "", foreground, background, explode, shadow, titleColor,
             title);
  PrintAt(prompt, 8, left + 1, promptAttr);
  SetCursorPosition(9, left + 1);
  HideCursor();

  int length = Length(TrimRight(buffer));
  // Every field starts in overwrite mode and without Caps Lock, whatever the user left on.
  SetLockKeys(0, 0, 0, 0);
  SetEditOptions("\xFA", 0, 0, 0, noRetraceWait);
  SetEditStart(1, 0);
  SetEditCase(0, 0);
  EditField(buffer, length, classes, 0, fieldAttr, exitKey);
  buffer = LeftOf(buffer, length);
}

void ConfirmBox(const std::string& validKeys, const std::string& message, std::string& title,
                int attr, int blinkMode, std::string& answer) {
  DrawTextInBox(message, title, attr, blinkMode);
  GetKeyFrom(validKeys, answer);
}
