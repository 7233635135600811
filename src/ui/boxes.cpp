#include "ui/boxes.h"

#include <algorithm>
#include <utility>

#include "console/keyboard.h"
#include "console/screen.h"
#include "text/strings.h"
#include "ui/lineedit.h"
#include "ui/window.h"

namespace {

constexpr int kBoxCentre = 41;
constexpr int kPromptCentre = 39;
constexpr int kErrorAttr = 79;  // bright white on red
constexpr int kBoxShadow = -2;
constexpr int kSingleLines = 1;
constexpr uint8_t kFieldFill = 0xFA;  // a small centred dot
constexpr int kModeColumns = 9;       // "Overwrite"
constexpr char kPressAnyKey[] = "[Press Any Key]";

int Columns(const BoxText& text) {
  return static_cast<int>(TextColumns(text.text, text.encoding));
}

// The text of a box's line at (row, col), in its own encoding.
void PrintLine(const BoxText& line, int row, int col, int attr) {
  PrintText({.text = line.text,
             .encoding = line.encoding,
             .row = row,
             .col = col,
             .columns = Columns(line),
             .attr = attr});
}

// Where a box's window goes and its colours; a one-line box has the inner rows 7 to 9.
struct BoxFrame {
  int top = 7, bottom = 9;
  int left = 0, right = 0;
  int foreground = 7, background = 0, titleColor = 7;
};

// The window of a box in the standard look.
void DrawTextBox(const BoxFrame& frame, std::string& title) {
  Window window{.top = frame.top,
                .left = frame.left,
                .bottom = frame.bottom,
                .right = frame.right,
                .frameStyle = kSingleLines,
                .foreground = frame.foreground,
                .background = frame.background,
                .explode = 0,
                .shadow = kBoxShadow,
                .titleColor = frame.titleColor,
                .title = std::move(title)};
  DrawWindow(window);
  title = std::move(window.title);
}

// A box of one line of text in attr (a note or a question), centred, with its title.
void DrawTextInBox(const BoxText& message, std::string& title, int attr, int blinkMode) {
  int foreground = 0, background = 0;
  SplitAttr(attr, foreground, background, blinkMode);
  int left = BoxLeft(kBoxCentre, Columns(message));
  int right = left + Columns(message) + 1;
  DrawTextBox({.left = left,
               .right = right,
               .foreground = foreground,
               .background = background,
               .titleColor = foreground},
              title);
  PrintLine(message, 8, left + 1, attr);
}

}  // namespace

int BoxLeft(int centre, int width) {
  // centre - width / 2 = n / 2; an odd n lies half way and goes to the even neighbour.
  int n = 2 * centre - width;
  int low = (n >= 0 ? n : n - 1) / 2;  // n / 2 rounded down
  if (n % 2 == 0) return low;
  return low % 2 == 0 ? low : low + 1;
}

void InfoBox(const BoxText& message, std::string& title, int attr, int blinkMode) {
  DrawTextInBox(message, title, attr, blinkMode);
}

void MessageBox(const BoxText& message, std::string& title) {
  int left = BoxLeft(kBoxCentre, Columns(message));
  int right = left + Columns(message) + 1;
  DrawTextBox({.left = left, .right = right, .foreground = 15, .background = 4, .titleColor = 15},
              title);
  PrintLine(message, 8, left + 1, kErrorAttr);
  PrintAt(kPressAnyKey, 10, right - StrLen(kPressAnyKey), kErrorAttr);
  // A key typed before the box appeared ends it as well; whatever it was, it is used up here.
  ReadKey();
}

void PromptBox(PromptEdit& p) {
  p.exitKey = 0;
  int width = MaxInt(p.fieldWidth, Columns(p.prompt));
  int left = BoxLeft(kPromptCentre, width);
  int right = left + width + 1;
  Window window{.top = 8,
                .left = left,
                .bottom = 9,
                .right = right,
                .frameStyle = p.frameStyle,
                .foreground = p.foreground,
                .background = p.background,
                .explode = p.explode,
                .shadow = p.shadow,
                .titleColor = p.titleColor,
                .title = std::move(p.title)};
  DrawWindow(window);
  p.frameStyle = window.frameStyle;
  p.explode = window.explode;
  p.shadow = window.shadow;
  p.title = std::move(window.title);
  PrintLine(p.prompt, 8, left + 1, p.promptAttr);
  SetCursorPosition(9, left + 1);
  HideCursor();

  // Every field starts in overwrite mode and without Caps Lock, whatever the user left on.
  SetLockKeys(0, 0, 0, 0);
  if (p.fieldWidth <= 0) {
    p.text.clear();
    return;
  }
  std::string start = TrimRight(p.text);
  if (!p.scrolls) start.resize(BytesFitting(start, p.fieldWidth, p.encoding));
  FieldEdit edit{.text = std::move(start),
                 .width = p.fieldWidth,
                 .scrolls = p.scrolls,
                 .encoding = p.encoding,
                 .classes = p.classes,
                 .mustFill = 0,
                 .attr = p.fieldAttr,
                 .settings = {.fillChar = kFieldFill, .startPos = 1},
                 .offered = p.offered,
                 .modeRow = 10,
                 .modeCol = right - kModeColumns};
  EditField(edit);
  p.text = std::move(edit.text);
  p.exitKey = edit.exitKey;
}

void ShowLinesBox(LinesBox& box) {
  int width = 0;
  for (const std::string& line : box.lines) width = std::max(width, StrLen(line));
  const int left = BoxLeft(kBoxCentre, width);
  const int right = left + width + 1;
  const int bottom = box.top + static_cast<int>(box.lines.size()) + 1;
  int foreground = 0, background = 0;
  SplitAttr(box.attr, foreground, background, box.blinkMode);
  DrawTextBox({.top = box.top,
               .bottom = bottom,
               .left = left,
               .right = right,
               .foreground = foreground,
               .background = background,
               .titleColor = foreground},
              box.title);
  for (std::size_t i = 0; i < box.lines.size(); ++i)
    PrintAt(box.lines[i], box.top + 1 + static_cast<int>(i), left + 1, box.attr);
  PrintAt(kPressAnyKey, bottom + 1, right - StrLen(kPressAnyKey), box.attr);
  ReadKey();
}

void ConfirmBox(const std::string& validKeys, const BoxText& message, std::string& title, int attr,
                int blinkMode, std::string& answer) {
  DrawTextInBox(message, title, attr, blinkMode);
  // A question is answered only by a key pressed once it shows: one typed ahead was meant for
  // what came before it.
  FlushKeyboard();
  GetKeyFrom(validKeys, answer);
}
