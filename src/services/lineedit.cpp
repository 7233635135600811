/*
 * Edits one line of text in place on the character screen. EditField reads keys in a loop and
 * hands each to Type, ControlKey or ExtendedKey, which change the Field and answer with an Outcome
 * that says whether to go on, refuse the key or end. The options live in the console's shared edit
 * settings, so they must be set before the edit and stay in force for later ones. The buffer's
 * size is the field's width and stays fixed; a separate length says how much of it is text.
 */
#include "services/lineedit.h"

#include <algorithm>

#include "services/console.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/timing.h"

namespace {

// Cursor shapes (start and end scan lines): a block for insert, an underline for overwrite.
constexpr int kInsertShape[2] = {4, 7};
constexpr int kOverwriteShape[2] = {6, 7};

constexpr uint8_t kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7;
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19;
constexpr uint8_t kCtrlV = 22, kCtrlX = 24, kCtrlY = 25, kEsc = 27, kCtrlBackspace = 127;

bool InsertOn() {
  return (TheConsole().keyFlags & kFlagInsert) != 0;
}

// Has to follow every change of the insert flag, as the cursor shape is what shows the user the
// state.
void ShowInsertState() {
  const int* shape = InsertOn() ? kInsertShape : kOverwriteShape;
  SetCursorShape(shape[0], shape[1]);
}

// Control characters yield 0, which matches no class mask, so Type refuses them whatever the
// caller allows.
int ClassOf(uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return kClassLetters;
  if (ch >= '0' && ch <= '9') return kClassDigits;
  if (ch == ' ') return kClassBlank;
  if (ch >= 128) return kClassHigh;
  if (ch >= 33 && ch <= 126) return kClassOtherPrintable;
  return 0;
}

// Only ASCII letters change, by the fixed distance of 32 (a is 97, A is 65); bytes from 128 up
// pass through.
uint8_t ApplyCase(uint8_t ch, int caseMode) {
  if (caseMode > 0 && ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 32);
  if (caseMode < 0 && ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch + 32);
  return ch;
}

// One edit in progress: the buffer, its text length, the cursor and where the field sits.
struct Field {
  std::string& buffer;
  // Every operation keeps 0 <= pos <= length <= Width(); the buffer accesses below rely on it.
  int length;
  int pos;
  int row;
  int col;
  int attr;

  int Width() const { return static_cast<int>(buffer.size()); }
  char At(int i) const { return buffer[static_cast<std::size_t>(i)]; }
  char& At(int i) { return buffer[static_cast<std::size_t>(i)]; }

  // Writes the text and the fill characters straight into the grid. Cells past column 80 are
  // left alone, so a field that does not fit cannot spill into the next row.
  void Draw() const {
    VideoMemory& video = TheConsole().video;
    if (row < 1 || row > kGridRows) return;
    uint8_t fill = TheConsole().edit.fillChar;
    for (int i = 0; i < Width() && col + i <= kScreenColumns; ++i) {
      if (col + i < 1) continue;
      Cell& cell = video.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1 + i)];
      cell.ch = i < length ? static_cast<uint8_t>(At(i)) : fill;
      cell.attr = static_cast<uint8_t>(attr);
    }
  }

  // After the last character of a full field the cursor stands one cell beyond it, which at the
  // right edge would be off the screen.
  void PlaceCursor() const { SetCursorPosition(row, std::min(col + pos, kScreenColumns)); }

  void Redraw() const {
    Draw();
    PlaceCursor();
  }

  // Removes the character at pos; the freed last text position becomes a blank.
  void DeleteAtCursor() {
    if (pos >= length) return;
    std::copy(buffer.begin() + pos + 1, buffer.begin() + length, buffer.begin() + pos);
    At(length - 1) = ' ';
    --length;
  }

  void ClearToEnd() {
    std::fill(buffer.begin() + pos, buffer.begin() + length, ' ');
    length = pos;
  }

  // Goes to the nearest word start on the left: in "ab cd" from 5 to 3, then to 0. At the start of
  // the field the search begins at -1 and is brought back to 0.
  void WordLeft() {
    int p = pos - 1;
    while (p > 0 && !(At(p - 1) == ' ' && At(p) != ' ')) --p;
    pos = std::max(p, 0);
  }

  // Goes to the next word start, in "ab cd" from 0 to 3, or to the end of the text when no word
  // follows.
  void WordRight() {
    int p = pos + 1;
    while (p < length && !(At(p) != ' ' && At(p - 1) == ' ')) ++p;
    pos = std::min(p, length);
  }
};

enum class Outcome { kGoOn, kRefused, kEnd };

void Refuse() {
  if (TheConsole().edit.beepOnInvalid) Bell();
}

// A typed character; kEnd when it filled the field and the edit ends by itself.
Outcome Type(Field& f, uint8_t ch, int classes) {
  const EditSettings& settings = TheConsole().edit;
  ch = ApplyCase(ch, settings.caseMode);
  // Answers kGoOn and not kRefused, so that only the beepAtEnd setting decides whether this
  // sounds.
  if (f.pos == f.Width()) {
    if (settings.beepAtEnd) Bell();
    return Outcome::kGoOn;
  }
  // The case is changed before this test, so the class is that of the character that will be
  // stored.
  if ((ClassOf(ch) & classes & 0xFF) == 0) return Outcome::kRefused;
  if (InsertOn()) {
    // Inserting into a full field would push the last character out, so the key is dropped.
    if (f.length == f.Width()) return Outcome::kGoOn;
    // The ranges overlap and move right, so the copy runs from the back; a forward copy would
    // overwrite characters not yet moved. The length grows afterwards because both bounds use the
    // old one.
    std::copy_backward(f.buffer.begin() + f.pos, f.buffer.begin() + f.length,
                       f.buffer.begin() + f.length + 1);
    ++f.length;
  } else if (f.pos == f.length) {
    // Overwriting at the end of the text appends, so the text grows there too.
    ++f.length;
  }
  f.At(f.pos++) = static_cast<char>(ch);
  f.Redraw();
  return settings.exitWhenFull && f.length == f.Width() ? Outcome::kEnd : Outcome::kGoOn;
}

// An extended key other than the cursor and editing keys: it may end the edit.
Outcome OtherExtended(uint8_t scan, int& code) {
  if (!TheConsole().edit.exitOnExtended) return Outcome::kRefused;
  // The negative sign keeps scan codes apart from the character codes of Enter, Esc and Tab, and
  // from the 0 of a field that filled up.
  code = -static_cast<int>(scan);
  return Outcome::kEnd;
}

Outcome ExtendedKey(Field& f, uint8_t scan, int& code) {
  switch (scan) {
    case kScanLeft:
      f.pos = std::max(f.pos - 1, 0);
      break;
    case kScanRight:
      f.pos = std::min(f.pos + 1, f.length);
      break;
    case kScanHome:
      f.pos = 0;
      break;
    case kScanEnd:
      f.pos = f.length;
      break;
    case kScanCtrlLeft:
      f.WordLeft();
      break;
    case kScanCtrlRight:
      f.WordRight();
      break;
    case kScanDel:
      f.DeleteAtCursor();
      break;
    case kScanCtrlEnd:
      f.ClearToEnd();
      break;
    case kScanIns:
      // No keyboard BIOS toggles the state here, so the editor does it as Ctrl+V does.
      TheConsole().keyFlags ^= kFlagInsert;
      ShowInsertState();
      return Outcome::kGoOn;
    default:
      return OtherExtended(scan, code);
  }
  f.Redraw();
  return Outcome::kGoOn;
}

Outcome ControlKey(Field& f, uint8_t ch, bool prefixed, int& code) {
  switch (ch) {
    case kCtrlS:
      // After Ctrl+Q the same key goes all the way: Ctrl+S to the start instead of one left,
      // Ctrl+D to the end instead of one right.
      f.pos = prefixed ? 0 : std::max(f.pos - 1, 0);
      break;
    case kCtrlD:
      f.pos = prefixed ? f.length : std::min(f.pos + 1, f.length);
      break;
    case kCtrlA:
      f.WordLeft();
      break;
    case kCtrlF:
      f.WordRight();
      break;
    case kCtrlG:
      f.DeleteAtCursor();
      break;
    // Both codes are accepted for the key; stepping left first lets the deletion at the cursor
    // remove the character before it.
    case kBackspace:
    case kCtrlBackspace:
      if (f.pos == 0) return Outcome::kRefused;
      --f.pos;
      f.DeleteAtCursor();
      break;
    case kCtrlY:
      if (!prefixed) return Outcome::kRefused;
      f.ClearToEnd();
      break;
    case kCtrlV:
      TheConsole().keyFlags ^= kFlagInsert;
      ShowInsertState();
      return Outcome::kGoOn;
    case kEnter:
    case kEsc:
      code = ch;
      return Outcome::kEnd;
    case kTab:
      if (!TheConsole().edit.exitOnTab) return Outcome::kRefused;
      code = ch;
      return Outcome::kEnd;
    // These four control keys stand in for Up, Down, PgUp and PgDn and report the same exit codes.
    case kCtrlE:
      return OtherExtended(kScanUp, code);
    case kCtrlX:
      return OtherExtended(kScanDown, code);
    case kCtrlR:
      return OtherExtended(kScanPgUp, code);
    case kCtrlC:
      return OtherExtended(kScanPgDn, code);
    default:
      return Outcome::kRefused;
  }
  f.Redraw();
  return Outcome::kGoOn;
}

}  // namespace

void SetEditOptions(const std::string& fillChar, int exitOnExtended, int beepOnInvalid,
                    int beepAtEnd, int noRetraceWait) {
  EditSettings& s = TheConsole().edit;
  // An empty string leaves the fill character set earlier in force.
  if (!fillChar.empty()) s.fillChar = static_cast<uint8_t>(fillChar[0]);
  s.exitOnExtended = exitOnExtended != 0;
  s.beepOnInvalid = beepOnInvalid != 0;
  s.beepAtEnd = beepAtEnd != 0;
  s.noRetraceWait = noRetraceWait != 0;
}

void SetEditStart(int startPos, int exitWhenFull) {
  // Counted from 1; 0 puts the cursor after the text.
  TheConsole().edit.startPos = startPos;
  TheConsole().edit.exitWhenFull = exitWhenFull != 0;
}

void SetEditCase(int caseMode, int exitOnTab) {
  // Reduces any number to its sign: 5 becomes 1, -3 becomes -1 and 0 stays 0.
  TheConsole().edit.caseMode = (caseMode > 0) - (caseMode < 0);
  TheConsole().edit.exitOnTab = exitOnTab != 0;
}

// The field starts at the current cursor position and is as wide as `buffer`. On return `length`
// is the new text length and `exitKey` is 0 for a field that filled up, a character code, or a
// negated scan code.
void EditField(std::string& buffer, int& length, int classes, int mustFill, int attr,
               int& exitKey) {
  if (buffer.empty()) {
    exitKey = 0;
    return;
  }
  int width = static_cast<int>(buffer.size());
  Field f{buffer, std::clamp(length, 0, width), 0, 1, 1, attr};
  GetCursorPosition(f.row, f.col);
  int savedStart, savedEnd;
  GetCursorShape(savedStart, savedEnd);

  // A start beyond the text would put typed characters where the text does not reach, unseen
  // and lost; the cursor then starts after the text instead.
  int startPos = TheConsole().edit.startPos;
  // With 3 characters of text, a start of 1 gives position 0 and a start of 9 gives 3.
  f.pos = startPos != 0 ? std::clamp(startPos - 1, 0, f.length) : f.length;
  f.Redraw();
  ShowInsertState();

  bool prefixed = false;
  for (;;) {
    PcKey key = ReadKey();
    bool wasPrefixed = prefixed;
    // The Ctrl+Q prefix holds for the very next key only, whatever that key is.
    prefixed = false;
    int code = 0;
    Outcome outcome;
    if (key.charCode == 0) {
      outcome = ExtendedKey(f, key.scanCode, code);
    } else if (key.charCode >= 32 && key.charCode != kCtrlBackspace) {
      outcome = Type(f, key.charCode, classes);
      if (outcome == Outcome::kEnd) {
        exitKey = 0;
        break;
      }
    } else if (key.charCode == kCtrlQ) {
      prefixed = true;
      outcome = Outcome::kGoOn;
    } else {
      outcome = ControlKey(f, key.charCode, wasPrefixed, code);
    }
    if (outcome == Outcome::kRefused) Refuse();
    if (outcome != Outcome::kEnd) continue;
    // An unfilled field holds back every ending key, Esc included. An edit that ended by filling
    // up has left the loop above and needs no such test.
    if (mustFill && f.length < width) {
      Refuse();
      continue;
    }
    exitKey = code;
    break;
  }
  length = f.length;
  SetCursorShape(savedStart, savedEnd);
}

void EditField(FieldEdit& edit) {
  // Text longer than the width is cut and shorter text is padded with blanks, since the other
  // overload takes the width from the buffer's size. A negative width counts as 0, which leaves
  // the text empty and the exit key 0.
  std::string buffer = edit.text.substr(0, static_cast<std::size_t>(std::max(edit.width, 0)));
  int length = static_cast<int>(buffer.size());
  buffer.resize(static_cast<std::size_t>(std::max(edit.width, 0)), ' ');
  EditField(buffer, length, edit.classes, edit.mustFill, edit.attr, edit.exitKey);
  edit.text = buffer.substr(0, static_cast<std::size_t>(length));
}
