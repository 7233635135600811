/*
 * Runs EditField against an in-memory console with scripted keys and checks what it leaves on the
 * screen and in the buffer, along with its length, exit key, bells and cursor. Edit queues the
 * whole script first, then stores the settings in the console, places the cursor and starts the
 * field, so the keys are waiting before the field asks for them. Device and console are shared by
 * the edits of one test, so Edit sets each option again on every call and counts just the bells
 * that its own run added. Tests that need a special position, attribute or fill call EditField
 * directly.
 */
#include "services/lineedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/memory_device.h"
#include "services/screen.h"
#include "support/screen_text.h"

namespace {

// Records the cursor at every blocking wait, that is while the editor waits for each key.
class CursorRecorder : public MemoryDevice {
 public:
  // The cursor is noted before the base class handles the wait, so an entry shows the state in
  // which the editor asked for a key, not the state after it. Calls with a wait of 0 leave no
  // entry.
  void Pump(InputQueue& input, int maxWaitMs) override {
    if (maxWaitMs > 0) cursors.push_back(TheConsole().video.cursor);
    MemoryDevice::Pump(input, maxWaitMs);
  }
  // In order of waiting and not cleared between edits: five letters and Enter give six entries.
  std::vector<CursorState> cursors;
};

// An extended key inside a script string: NUL, then the scan code.
std::string X(uint8_t scan) {
  // The braces build a string of two characters. A string made from a C literal would end at the
  // NUL and lose the scan code.
  return std::string{'\0', static_cast<char>(scan)};
}
std::string Ctrl(char letter) {
  // Takes capital letters: 'Q' is 81 and '@' is 64, so Ctrl('Q') is 17. A small letter would give
  // a printable character instead.
  return std::string(1, static_cast<char>(letter - '@'));
}

constexpr int kRow = 5, kCol = 10, kAttr = 0x1F;

struct Options {
  // Counts from 1. 0 starts behind the last character, and a position past the text is pulled back
  // to that same place: 5 with two characters typed puts the next one at 3.
  int startPos = 0;
  bool insert = false;
  bool beepOnInvalid = false;
  bool beepAtEnd = false;
  bool exitOnExtended = false;
  bool exitWhenFull = false;
  bool exitOnTab = false;
  // Positive turns typed letters to upper case, negative to lower case, 0 leaves them as typed.
  int caseMode = 0;
  // A mask of accepted character classes. EditField looks at the low byte alone, so 255 takes in
  // all of them.
  int classes = 255;
  // Enter and Esc are refused until the field is full.
  bool mustFill = false;
};

struct Result {
  // Unfilled cells appear here as the fill character, '_' in the tables, while the buffer holds
  // blanks in those places.
  std::string shown;   // the field's cells on the screen
  std::string buffer;  // the buffer as EditField left it
  int length;
  // 13, 27 or 9 for Enter, Esc or Tab, the negated scan code for an extended key (Up is 72, so
  // -72), and 0 when filling the field ended the edit.
  int exitKey;
  int bells;
};

class LineEditTest : public ::testing::Test {
 protected:
  // Edits `text` (whose length is the field width) with `length` characters of text, typing
  // `script` one key per wait.
  Result Edit(std::string text, int length, const std::string& script, const Options& o = {}) {
    for (std::size_t i = 0; i < script.size(); ++i) {
      // A NUL announces an extended key, so the byte behind it is consumed here too and is not
      // typed as a character of its own.
      if (script[i] == '\0') {
        device.Ext(static_cast<uint8_t>(script[++i]));
      } else {
        device.Key(script[i]);
      }
    }
    // Ins and Ctrl+V change the insert state in the keyboard flags, where it outlives the edit.
    // Without this line a table row would inherit it from the row before.
    SetLockKeys(o.insert, 0, 0, 0);
    SetEditOptions("", o.exitOnExtended, o.beepOnInvalid, o.beepAtEnd, 0);
    SetEditStart(o.startPos, o.exitWhenFull);
    SetEditCase(o.caseMode, o.exitOnTab);
    SetCursorPosition(kRow, kCol);
    // The device keeps its tones from earlier edits, so the count starts from here.
    std::size_t tonesBefore = device.Tones().size();
    // No test expects 99, so an exit key that EditField failed to set shows up.
    int exitKey = 99;
    EditField(text, length, o.classes, o.mustFill, kAttr, exitKey);
    // Keys left over would be read by the next edit on the same device and spoil its result as
    // well.
    EXPECT_TRUE(device.ScriptDone()) << "the edit ended before the script did: " << script;
    int bells = 0;
    for (std::size_t i = tonesBefore; i < device.Tones().size(); ++i) {
      EXPECT_EQ(device.Tones()[i], (MemoryDevice::ToneRecord{0, 0}));
      ++bells;
    }
    int width = static_cast<int>(text.size());
    return {RowText(kRow, kCol, kCol + width - 1), text, length, exitKey, bells};
  }

  // Must stand before the scope: members are built in this order and destroyed in reverse, so the
  // device exists as long as the scope refers to it.
  CursorRecorder device;
  ConsoleScope scope{device};
};

struct EditCase {
  const char* what;
  // Padded with blanks to the field width: "abc  " with length 3 is a field of five with two free
  // cells.
  std::string text;
  int length;
  std::string script;
  Options options;
  std::string shown;
  int lengthAfter;
  // Most rows end with Enter and ring no bell, so rows name these two values just where they
  // differ.
  int exitKey = 13;
  int bells = 0;
};

// A character typed behind the last cell of a full field is dropped and rings if beepAtEnd is set.
// Inserting inside a full field drops it without a bell: "abcde" at position 2 stays silent, at
// the end it rings once.
TEST_F(LineEditTest, KeysEditTheField) {
  // Ctrl+Q changes the meaning of the next key: Ctrl+S goes to the start, Ctrl+D to the end, and
  // Ctrl+Y deletes from the cursor on. An ordinary character is typed and drops the prefix: from
  // position 1 of "abc", 'x' moves to 2, Ctrl+D steps to 3, and 'Y' gives "xbY".
  const std::string ctrlQ = Ctrl('Q');
  // clang-format off
  const EditCase cases[] = {
    {"overwrite from 1", "abc  ", 3, "xy\r", {.startPos = 1}, "xyc__", 3},
    {"overwrite fills", "abc  ", 3, "xyz12\r", {.startPos = 1}, "xyz12", 5},
    {"sixth dropped", "abc  ", 3, "xyz126\r", {.startPos = 1}, "xyz12", 5},
    {"sixth dropped, bell", "abc  ", 3, "xyz126\r", {.startPos = 1, .beepAtEnd = true},
     "xyz12", 5, 13, 1},
    {"insert inside", "ab   ", 2, "X\r", {.startPos = 2, .insert = true}, "aXb__", 3},
    {"insert at start", "abc  ", 3, "XY\r", {.startPos = 1, .insert = true}, "XYabc", 5},
    {"insert full, inside", "abcde", 5, "x\r",
     {.startPos = 2, .insert = true, .beepAtEnd = true}, "abcde", 5},
    {"insert full, at end", "abcde", 5, "x\r", {.insert = true, .beepAtEnd = true},
     "abcde", 5, 13, 1},
    {"digits only", "     ", 0, "a1b2\r", {.beepOnInvalid = true, .classes = kClassDigits},
     "12___", 2, 13, 2},
    {"letters and blank", "      ", 0, "a 1-Z\r", {.classes = kClassLetters | kClassBlank},
     "a Z___", 3},
    {"low byte of classes", "   ", 0, "a\x82\r", {.classes = ~0xFF | kClassHigh}, "\x82__", 1},
    {"Ctrl+Q then s", "    ", 0, ctrlQ + "s\r", {}, "s___", 1},
    {"Ctrl+Q Ctrl+S", "abc  ", 3, ctrlQ + Ctrl('S') + "X\r", {}, "Xbc__", 3},
    {"Ctrl+Q Ctrl+D", "abc  ", 3, ctrlQ + Ctrl('D') + "X\r", {.startPos = 1}, "abcX_", 4},
    {"prefix forgotten", "abc  ", 3, ctrlQ + "x" + Ctrl('D') + "Y\r", {.startPos = 1},
     "xbY__", 3},
    {"Ctrl+Y alone", "abcd ", 4, Ctrl('Y') + "\r", {.startPos = 2, .beepOnInvalid = true},
     "abcd_", 4, 13, 1},
    {"Ctrl+Q Ctrl+Y", "abcd ", 4, ctrlQ + Ctrl('Y') + "\r",
     {.startPos = 2, .beepOnInvalid = true}, "a____", 1},
    {"Ctrl+End", "abcd ", 4, X(kScanCtrlEnd) + "\r", {.startPos = 2}, "a____", 1},
    {"Home End", "abc  ", 3, X(kScanHome) + "1" + X(kScanEnd) + "2\r", {}, "1bc2_", 4},
    {"Right stops", "ab   ", 2, X(kScanRight) + X(kScanRight) + X(kScanRight) + "X\r",
     {.startPos = 1}, "abX__", 3},
    {"Ctrl+D", "ab   ", 2, Ctrl('D') + "X\r", {.startPos = 1}, "aX___", 2},
    {"Left stops", "ab   ", 2, X(kScanLeft) + X(kScanLeft) + X(kScanLeft) + "X\r", {},
     "Xb___", 2},
    {"Ctrl+S", "ab   ", 2, Ctrl('S') + "X\r", {}, "aX___", 2},
    {"Del", "abcd ", 4, X(kScanDel) + "\r", {.startPos = 2}, "acd__", 3},
    {"Ctrl+G at the end", "abcd ", 4, Ctrl('G') + "\r", {}, "abcd_", 4},
    {"Backspace", "abcd ", 4, "\b\b\r", {.startPos = 3}, "cd___", 2},
    {"Backspace at 0", "abcd ", 4, "\b\x7f\r", {.startPos = 1, .beepOnInvalid = true},
     "abcd_", 4, 13, 2},
    {"Ctrl+Backspace", "abcd ", 4, "\x7f\r", {.beepOnInvalid = true}, "abc__", 3},
    {"mustFill", "   ", 0, "\rab\x1b" "c\r", {.beepOnInvalid = true, .mustFill = true},
     "abc", 3, 13, 2},
    {"exitWhenFull", "   ", 0, "abc", {.exitWhenFull = true, .mustFill = true}, "abc", 3, 0},
    {"upper case", "   ", 0, "aZ\r", {.caseMode = 1}, "AZ_", 2},
    {"lower case", "   ", 0, "aZ\r", {.caseMode = -1}, "az_", 2},
    {"Esc", "ab ", 2, "c\x1b", {}, "abc", 3, 27},
    {"Tab refused", "ab ", 2, "\t\r", {.beepOnInvalid = true}, "ab_", 2, 13, 1},
    {"Tab ends", "ab ", 2, "\t", {.exitOnTab = true}, "ab_", 2, 9},
    {"extended refused", "ab ", 2, X(kScanUp) + X(kScanF1) + Ctrl('E') + "\r",
     {.beepOnInvalid = true}, "ab_", 2, 13, 3},
    {"Up ends", "ab ", 2, X(kScanUp), {.exitOnExtended = true}, "ab_", 2, -72},
    {"F10 ends", "ab ", 2, X(kScanF10), {.exitOnExtended = true}, "ab_", 2, -68},
    {"Ctrl+E is Up", "ab ", 2, Ctrl('E'), {.exitOnExtended = true}, "ab_", 2, -72},
    {"Ctrl+X is Down", "ab ", 2, Ctrl('X'), {.exitOnExtended = true}, "ab_", 2, -80},
    {"Ctrl+R is PgUp", "ab ", 2, Ctrl('R'), {.exitOnExtended = true}, "ab_", 2, -73},
    {"Ctrl+C is PgDn", "ab ", 2, Ctrl('C'), {.exitOnExtended = true}, "ab_", 2, -81},
    {"other control", "ab ", 2, Ctrl('B') + Ctrl('Z') + "\r", {.beepOnInvalid = true},
     "ab_", 2, 13, 2},
    {"Ins", "ab  ", 2, X(kScanIns) + "X\r", {.startPos = 1}, "Xab_", 3},
    {"Ctrl+V", "ab  ", 2, Ctrl('V') + "X\r", {.startPos = 1}, "Xab_", 3},
    {"Ctrl+V back", "ab  ", 2, Ctrl('V') + "X\r", {.startPos = 1, .insert = true}, "Xb__", 2},
    {"length past width", "abc", 7, "\r", {}, "abc", 3},
    {"start past text", "ab   ", 2, "X\r", {.startPos = 5}, "abX__", 3},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    Result r = Edit(c.text, c.length, c.script, c.options);
    EXPECT_EQ(r.shown, c.shown) << c.what;
    EXPECT_EQ(r.length, c.lengthAfter) << c.what;
    EXPECT_EQ(r.exitKey, c.exitKey) << c.what;
    EXPECT_EQ(r.bells, c.bells) << c.what;
  }
}

TEST_F(LineEditTest, WordMoves) {
  struct Case {
    std::string script;
    int startPos;
    std::string shown;
  };
  // The words start at positions 1, 5 and 10, and the text ends at 14. The typed X marks where the
  // moves ended: from 8, Ctrl+F goes to 10 and a second one to 15, the first free cell.
  const std::string text = "one two  three  ";
  const Case cases[] = {
      {X(kScanCtrlLeft) + "X\r", 0, "one two  Xhree__"},
      {X(kScanCtrlLeft) + Ctrl('A') + "X\r", 0, "one Xwo  three__"},
      {X(kScanCtrlLeft) + X(kScanCtrlLeft) + X(kScanCtrlLeft) + X(kScanCtrlLeft) + "X\r", 0,
       "Xne two  three__"},
      {Ctrl('A') + "X\r", 11, "one two  Xhree__"},  // from inside a word: to its start
      {Ctrl('A') + "X\r", 9, "one Xwo  three__"},   // from the blanks before a word
      {X(kScanCtrlRight) + "X\r", 1, "one Xwo  three__"},
      {X(kScanCtrlRight) + Ctrl('F') + "X\r", 1, "one two  Xhree__"},
      {Ctrl('F') + "X\r", 8, "one two  Xhree__"},
      {Ctrl('F') + Ctrl('F') + "X\r", 8, "one two  threeX_"},  // past the last word: text end
  };
  for (const Case& c : cases) {
    Options o;
    o.startPos = c.startPos;
    EXPECT_EQ(Edit(text, 14, c.script, o).shown, c.shown) << c.startPos;
  }
}

// The '!' stands at position 5, behind the four characters of text. Deleting at 2 pulls "cd" left
// and blanks position 4, but must leave the '!' where it is.
TEST_F(LineEditTest, DeletingLeavesBlanksInTheBuffer) {
  Options o;
  o.startPos = 2;
  EXPECT_EQ(Edit("abcd!", 4, X(kScanDel) + "\r", o).buffer, "acd !");
  EXPECT_EQ(Edit("abcd!", 4, X(kScanCtrlEnd) + "\r", o).buffer, "a   !");
  o.startPos = 0;
  EXPECT_EQ(Edit("abcd!", 4, "\b\r", o).buffer, "abc !");
}

TEST_F(LineEditTest, EmptyBufferReturnsAtOnce) {
  std::string buffer;
  int length = 3;
  int exitKey = 99;
  EditField(buffer, length, 255, 0, kAttr, exitKey);
  EXPECT_EQ(exitKey, 0);
  // The length comes back as it was, even though it exceeds the empty buffer.
  EXPECT_EQ(length, 3);
  EXPECT_TRUE(device.cursors.empty());
}

TEST_F(LineEditTest, DrawsTextAndFillInTheAttributeWithinTheRow) {
  FillRect(1, 1, 25, 80, 0x07);
  SetEditOptions(".", 0, 0, 0, 0);
  SetEditOptions("", 0, 0, 0, 0);  // an empty fill text keeps the dot
  device.Keys("\r");
  // Six cells from column 77 would reach column 82. Only the four up to column 80 may be drawn.
  SetCursorPosition(3, 77);
  std::string buffer = "abcdef";
  int length = 2, exitKey = 0;
  EditField(buffer, length, 255, 0, 0x4E, exitKey);
  EXPECT_EQ(RowText(3, 76, 80), " ab..");
  EXPECT_EQ(RowAttrs(3, 76, 80), "07 4E 4E 4E 4E");
  EXPECT_EQ(RowText(4, 1, 2), "  ") << "a field too wide for its row does not spill";
  EXPECT_EQ(RowAttrs(4, 1, 2), "07 07");
}

TEST_F(LineEditTest, CursorFollowsPosAndStopsAtTheLastColumn) {
  SetCursorPosition(7, 76);
  device.Keys("abcde\r");
  std::string buffer(5, ' ');
  int length = 0, exitKey = 0;
  EditField(buffer, length, 255, 0, kAttr, exitKey);
  std::vector<int> cols;
  for (const CursorState& c : device.cursors) {
    EXPECT_EQ(c.row, 7);
    cols.push_back(c.col);
  }
  // After the fifth letter the position would be column 81, so the cursor stays on 80 for the wait
  // that receives Enter.
  EXPECT_EQ(cols, (std::vector<int>{76, 77, 78, 79, 80, 80}));
  int row, col;
  GetCursorPosition(row, col);
  EXPECT_EQ(col, 80) << "the cursor stays where the edit left it";
}

TEST_F(LineEditTest, InsertStateShowsInTheCursorAndIsRestoredAfter) {
  // Gives the cursor a shape of its own before the edit, so the checks at the end can tell whether
  // that shape was put back.
  HideCursor();
  int hiddenStart, hiddenEnd;
  GetCursorShape(hiddenStart, hiddenEnd);
  Result r = Edit("ab  ", 2, Ctrl('V') + X(kScanIns) + Ctrl('V') + "\r");
  std::vector<std::pair<int, int>> shapes;
  for (const CursorState& c : device.cursors) shapes.emplace_back(c.startLine, c.endLine);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{6, 7}, {4, 7}, {6, 7}, {4, 7}}));
  // Three toggles leave insert on. The cursor shape is restored after the edit, the insert state
  // is not.
  EXPECT_EQ(KeyboardFlags() & kFlagInsert, kFlagInsert);
  int start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, hiddenStart);
  EXPECT_EQ(end, hiddenEnd);
  EXPECT_EQ(r.exitKey, 13);
}

TEST_F(LineEditTest, SettingsAreStored) {
  // The case mode is reduced to its sign, so 5 is stored as 1 and -9 as -1. For the switches any
  // non-zero number, -1 included, means on.
  SetEditCase(5, 1);
  EXPECT_EQ(TheConsole().edit.caseMode, 1);
  EXPECT_TRUE(TheConsole().edit.exitOnTab);
  SetEditCase(-9, 0);
  EXPECT_EQ(TheConsole().edit.caseMode, -1);
  SetEditOptions("\xFA", -1, 0, 1, -1);
  // The fill character must be kept unsigned: as a signed char, 0xFA would compare as -6.
  EXPECT_EQ(TheConsole().edit.fillChar, 0xFA);
  EXPECT_TRUE(TheConsole().edit.exitOnExtended);
  EXPECT_FALSE(TheConsole().edit.beepOnInvalid);
  EXPECT_TRUE(TheConsole().edit.beepAtEnd);
  EXPECT_TRUE(TheConsole().edit.noRetraceWait);
  SetEditStart(4, -1);
  EXPECT_EQ(TheConsole().edit.startPos, 4);
  EXPECT_TRUE(TheConsole().edit.exitWhenFull);
}

}  // namespace
