/*
 * Drives the line editor with scripted keys on a console kept in memory and checks the text, the
 * ending key, the bells, the cells shown and the cursor. LineEditTest edits a fixed CP437 buffer
 * through EditBuffer, while FieldEditTest fills the FieldEdit record itself to reach UTF-8, wide
 * characters and scrolling. Both queue the keys, set the insert state and place the cursor before
 * the edit, since the field starts at the cursor. A script must be used up exactly when the edit
 * ends, or the test fails.
 */
#include "ui/lineedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/memory_device.h"
#include "console/screen.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace {

// Records the cursor at every blocking wait, that is while the editor waits for each key.
class CursorRecorder : public MemoryDevice {
 public:
  // A wait of 0 is a mere poll and is not recorded. The cursor is noted before the base class
  // delivers a key, so it shows the state left by the previous key.
  void Pump(InputQueue& input, int maxWaitMs) override {
    if (maxWaitMs > 0) cursors.push_back(TheConsole().video.cursor);
    MemoryDevice::Pump(input, maxWaitMs);
  }
  std::vector<CursorState> cursors;
};

// An extended key inside a script string: NUL, then the scan code.
std::string X(uint8_t scan) {
  // Built from single characters, because a string made from a literal would stop at the leading
  // NUL.
  return std::string{'\0', static_cast<char>(scan)};
}
// Control codes lie 64 below their capital letters: "Q" is 81, so Ctrl+Q is 17.
std::string Ctrl(char letter) {
  return std::string(1, static_cast<char>(letter - '@'));
}

constexpr int kRow = 5, kCol = 10, kAttr = 0x1F;

// An edit of a fixed buffer of CP437 text: the field is as wide as `buffer`, the text its first
// `length` bytes (a length outside 0 to the width is taken as the nearer bound). Afterwards the
// text stands at the start of the buffer and `length` holds its size; positions the text gave up
// hold blanks and the rest of the buffer stays.
void EditBuffer(std::string& buffer, int& length, const EditSettings& settings, int classes,
                int mustFill, int attr, int& exitKey) {
  // Returns before anything is edited; the length stays as it came in, even if it is out of range.
  if (buffer.empty()) {
    exitKey = 0;
    return;
  }
  const auto width = static_cast<int>(buffer.size());
  // A length of 7 for a buffer of 3 becomes 3, which keeps the iterators below inside the buffer.
  const auto start = static_cast<std::size_t>(std::clamp(length, 0, width));
  FieldEdit edit{.text = buffer.substr(0, start),
                 .width = width,
                 .classes = classes,
                 .mustFill = mustFill,
                 .attr = attr,
                 .settings = settings};
  EditField(edit);
  // Replaces as many bytes as it writes, so the buffer keeps its size as long as the text is no
  // longer than the field.
  buffer.replace(0, edit.text.size(), edit.text);
  // The text became shorter. Take "abcd!" with length 4: deleting "b" leaves "acd", position 4 is
  // blanked and the "!" behind the text stays, giving "acd !".
  if (edit.text.size() < start) {
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(edit.text.size()),
              buffer.begin() + static_cast<std::ptrdiff_t>(start), ' ');
  }
  length = static_cast<int>(edit.text.size());
  exitKey = edit.exitKey;
}

struct Options {
  // Positions count from 1, and 0 puts the cursor behind the last character. A position past the
  // text does the same.
  int startPos = 0;
  bool insert = false;
  bool beepOnInvalid = false;
  bool beepAtEnd = false;
  bool exitOnExtended = false;
  bool exitWhenFull = false;
  bool exitOnTab = false;
  int caseMode = 0;
  // Accepts each of the character classes; a test narrows it to see keys refused.
  int classes = 255;
  bool mustFill = false;
  // The field edit record only; the buffer form takes its width from the buffer.
  int width = 10;
  bool scrolls = false;
  Encoding encoding = Encoding::kUtf8;

  // Passes on what belongs to EditSettings. Insert goes in through the keyboard flags, and
  // classes, mustFill, width, scrolls and encoding are fields of the edit itself. The fill
  // character keeps its default, which shows as "_".
  EditSettings Settings() const {
    return {.exitOnExtended = exitOnExtended,
            .beepOnInvalid = beepOnInvalid,
            .beepAtEnd = beepAtEnd,
            .startPos = startPos,
            .exitWhenFull = exitWhenFull,
            .caseMode = caseMode,
            .exitOnTab = exitOnTab};
  }
};

struct Result {
  std::string shown;   // the field's cells on the screen
  std::string buffer;  // the buffer as EditField left it
  int length;
  int exitKey;
  int bells;
};

class LineEditTest : public ::testing::Test {
 protected:
  // Edits `text` (whose length is the field width) with `length` characters of text, typing
  // `script` one key per wait.
  Result Edit(std::string text, int length, const std::string& script, const Options& o = {}) {
    // A NUL announces an extended key, and the extra step of the index consumes the scan code
    // after it. A script must therefore not end with a NUL.
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '\0') {
        device.Ext(static_cast<uint8_t>(script[++i]));
      } else {
        device.Key(script[i]);
      }
    }
    // The editor takes its insert state from the keyboard flags, so it is set anew for each edit;
    // a toggle in an earlier case would otherwise carry over.
    SetLockKeys(o.insert, 0, 0, 0);
    SetCursorPosition(kRow, kCol);
    // The device keeps its tones over the whole test, so the bells of this edit are those added
    // after this point.
    std::size_t tonesBefore = device.Tones().size();
    int exitKey = 99;
    EditBuffer(text, length, o.Settings(), o.classes, o.mustFill, kAttr, exitKey);
    EXPECT_TRUE(device.ScriptDone()) << "the edit ended before the script did: " << script;
    int bells = 0;
    for (std::size_t i = tonesBefore; i < device.Tones().size(); ++i) {
      // A bell is recorded as a tone of 0 and 0; a different sound would fail here.
      EXPECT_EQ(device.Tones()[i], (MemoryDevice::ToneRecord{0, 0}));
      ++bells;
    }
    int width = static_cast<int>(text.size());
    // RowText reads as many cells as the buffer has bytes, because in CP437 a byte takes one
    // column.
    return {RowText(kRow, kCol, kCol + width - 1), text, length, exitKey, bells};
  }

  CursorRecorder device;
  ConsoleScope scope{device};
};

// The defaults are the usual end, Enter with no bell, so a row names them only when it expects
// something else.
struct EditCase {
  const char* what;
  std::string text;
  int length;
  std::string script;
  Options options;
  std::string shown;
  int lengthAfter;
  int exitKey = 13;
  int bells = 0;
};

// Some rows traced: with mustFill, Enter on the empty field and Esc after "ab" are both refused,
// which makes 2 bells, and Enter counts once "c" has filled it. An extended key that ends the edit
// returns its scan code negated, so Up gives -72. In a full field a dropped key rings at the field
// end, but not when inserted further left.
TEST_F(LineEditTest, KeysEditTheField) {
  // Ctrl+Q is a prefix for the next key: followed by Ctrl+S it goes to the start, by Ctrl+D to the
  // end and by Ctrl+Y it deletes to the end. Another key uses the prefix up, as the row "prefix
  // forgotten" shows: "x" is typed, and Ctrl+D then moves one character as usual.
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
  // The words start at positions 1, 5 and 10, and the text is 14 long with 2 blanks of field
  // behind it. Moving left from 11, inside "three", goes to 10; from 9, a blank, it goes to 5.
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
    // The typed X overwrites the character under the cursor, so its place in the row shows where
    // the moves ended.
    o.startPos = c.startPos;
    EXPECT_EQ(Edit(text, 14, c.script, o).shown, c.shown) << c.startPos;
  }
}

TEST_F(LineEditTest, DeletingLeavesBlanksInTheBuffer) {
  Options o;
  o.startPos = 2;
  EXPECT_EQ(Edit("abcd!", 4, X(kScanDel) + "\r", o).buffer, "acd !");
  // Deleting from position 2 leaves "a" and blanks the three places given up; the "!" was not part
  // of the text.
  EXPECT_EQ(Edit("abcd!", 4, X(kScanCtrlEnd) + "\r", o).buffer, "a   !");
  o.startPos = 0;
  EXPECT_EQ(Edit("abcd!", 4, "\b\r", o).buffer, "abc !");
}

TEST_F(LineEditTest, EmptyBufferReturnsAtOnce) {
  std::string buffer;
  // A length that does not fit the empty buffer, to show that it is handed back unchanged.
  int length = 3;
  int exitKey = 99;
  EditBuffer(buffer, length, {}, 255, 0, kAttr, exitKey);
  EXPECT_EQ(exitKey, 0);
  EXPECT_EQ(length, 3);
  EXPECT_TRUE(device.cursors.empty());
}

TEST_F(LineEditTest, DrawsTextAndFillInTheAttributeWithinTheRow) {
  // Gives the screen a known attribute, so that cells the field did not draw can be recognised by
  // 07.
  FillRect(1, 1, 25, 80, 0x07);
  device.Keys("\r");
  // From column 77 there is room for 4 of the 6 columns: "ab" and two fill characters.
  SetCursorPosition(3, 77);
  std::string buffer = "abcdef";
  int length = 2, exitKey = 0;
  EditBuffer(buffer, length, {.fillChar = '.'}, 255, 0, 0x4E, exitKey);
  EXPECT_EQ(RowText(3, 76, 80), " ab..");
  EXPECT_EQ(RowAttrs(3, 76, 80), "07 4E 4E 4E 4E");
  EXPECT_EQ(RowText(4, 1, 2), "  ") << "a field too wide for its row does not spill";
  EXPECT_EQ(RowAttrs(4, 1, 2), "07 07");
}

TEST_F(LineEditTest, CursorFollowsPosAndStopsAtTheLastColumn) {
  // The field takes columns 76 to 80. After the fifth letter the cursor would belong in 81, so it
  // stays in 80, and that column is recorded twice: before "e" and before Enter.
  SetCursorPosition(7, 76);
  device.Keys("abcde\r");
  std::string buffer(5, ' ');
  int length = 0, exitKey = 0;
  EditBuffer(buffer, length, {}, 255, 0, kAttr, exitKey);
  std::vector<int> cols;
  for (const CursorState& c : device.cursors) {
    EXPECT_EQ(c.row, 7);
    cols.push_back(c.col);
  }
  EXPECT_EQ(cols, (std::vector<int>{76, 77, 78, 79, 80, 80}));
  int row, col;
  GetCursorPosition(row, col);
  EXPECT_EQ(col, 80) << "the cursor stays where the edit left it";
}

TEST_F(LineEditTest, InsertStateShowsInTheCursorAndIsRestoredAfter) {
  // The hidden shape differs from the two the editor uses, so the checks at the end can tell
  // whether it was put back.
  HideCursor();
  int hiddenStart, hiddenEnd;
  GetCursorShape(hiddenStart, hiddenEnd);
  Result r = Edit("ab  ", 2, Ctrl('V') + X(kScanIns) + Ctrl('V') + "\r");
  std::vector<std::pair<int, int>> shapes;
  for (const CursorState& c : device.cursors) shapes.emplace_back(c.startLine, c.endLine);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{6, 7}, {4, 7}, {6, 7}, {4, 7}}));
  // The cursor shape is put back after the edit, but the insert state the user chose stays on.
  EXPECT_EQ(KeyboardFlags() & kFlagInsert, kFlagInsert);
  int start, end;
  GetCursorShape(start, end);
  EXPECT_EQ(start, hiddenStart);
  EXPECT_EQ(end, hiddenEnd);
  EXPECT_EQ(r.exitKey, 13);
}

// One set of settings serves every field it is given to; any positive or negative case mode is
// upper or lower case.
TEST_F(LineEditTest, SettingsHoldForEveryFieldTheyAreGivenTo) {
  struct Field {
    std::string shown;
    int exitKey;
    std::size_t bells;
  };
  // Unlike the fixture's Edit, this passes the caller's settings straight through and does not
  // touch the lock keys, so two calls in a row show whether the first changed something for the
  // second.
  auto edit = [&](std::string text, int length, const std::string& script,
                  const EditSettings& settings) {
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '\0') {
        device.Ext(static_cast<uint8_t>(script[++i]));
      } else {
        device.Key(script[i]);
      }
    }
    SetCursorPosition(kRow, kCol);
    const std::size_t tonesBefore = device.Tones().size();
    int exitKey = 99;
    EditBuffer(text, length, settings, 255, 0, kAttr, exitKey);
    EXPECT_TRUE(device.ScriptDone()) << "the edit ended before the script did: " << script;
    const int width = static_cast<int>(text.size());
    return Field{RowText(kRow, kCol, kCol + width - 1), exitKey,
                 device.Tones().size() - tonesBefore};
  };
  auto expect = [](const Field& field, const Field& expected, const char* what) {
    EXPECT_EQ(field.shown, expected.shown) << what;
    EXPECT_EQ(field.exitKey, expected.exitKey) << what;
    EXPECT_EQ(field.bells, expected.bells) << what;
  };
  SetLockKeys(0, 0, 0, 0);
  // A case mode of 5 has to work like 1, and the -9 in the second set like -1: the sign decides,
  // not the size.
  const EditSettings first{.fillChar = '*',
                           .exitOnExtended = true,
                           .beepOnInvalid = true,
                           .startPos = 0,
                           .exitWhenFull = false,
                           .caseMode = 5,
                           .exitOnTab = true};
  expect(edit("    ", 0, "ab\t", first), {"AB**", 9, 0}, "upper case, Tab ends the edit");
  // The same settings object again: the fill, the upper case and the ending keys must hold as in
  // the first field.
  expect(edit("    ", 0, "c" + X(kScanF1), first), {"C***", -kScanF1, 0},
         "the next field alike; an extended key ends it");

  const EditSettings second{
      .fillChar = '*', .beepOnInvalid = true, .startPos = 2, .exitWhenFull = true, .caseMode = -9};
  // Tab is refused with a bell, then "ABCD" is written in lower case from position 2 over the "R".
  // That makes 5 of 6 columns, so exitWhenFull does not act and Enter ends the edit.
  expect(edit("QR    ", 2, "\tABCD\r", second), {"Qabcd*", 13, 1},
         "lower case from character 2, Tab refused");
  // The text is empty, so the start position 2 falls back to its end. The fourth letter fills the
  // field and ends the edit with exit key 0, without a key to end it.
  expect(edit("    ", 0, X(kScanF1) + "wxyz", second), {"wxyz", 0, 1},
         "an extended key refused, the edit ended once the field is full");
}

// ---- The field edit record: both encodings, columns, text keys, scrolling ----

// The keys of a script: characters the terminal sent as text (typed), or one key as it is.
struct Input {
  // If this is empty, the key below is sent instead.
  std::string typed;
  PcKey key;
};
using Keys = std::vector<Input>;

// Lets a case write its keys as a sum in the order they are typed.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Characters the terminal sent as text, one key each, as the terminal device delivers them.
Keys T(std::string utf8) {
  // The string stays whole here; it is split into keys when the device takes it as text.
  return {Input{std::move(utf8), {}}};
}
// A key with a character code only: a control key, or a CP437 character as the old keyboard
// delivered it.
Keys C(char ch) {
  // The cast goes through an unsigned byte, so a code such as 0x82 does not arrive as a negative
  // number.
  return {Input{"", PcKey{static_cast<uint8_t>(ch), 0}}};
}
// A character code of 0 makes the scan code count, as for arrows and function keys.
Keys E(uint8_t scan) {
  return {Input{"", PcKey{0, scan}}};
}
// Returns no keys when the count is 0.
Keys Repeat(const Keys& keys, int times) {
  Keys all;
  for (int k = 0; k < times; ++k) all = all + keys;
  return all;
}
const Keys kEnter = C(kEnterChar);
const Keys kBack = C(kBackspaceChar);

struct FieldResult {
  std::string text;
  int exitKey;
  int bells;
  std::string shown;               // the field's cells as a UTF-8 terminal shows them
  std::vector<int> cursorColumns;  // at each wait for a key, from the field start
};

// A row without bells or exit key expects silence and Enter.
struct FieldCase {
  const char* what;
  std::string text;
  Keys keys;
  Options options;
  std::string after;
  int bells = 0;
  int exitKey = 13;
};

class FieldEditTest : public ::testing::Test {
 protected:
  FieldResult Edit(std::string text, const Keys& keys, const Options& o = {}) {
    for (const Input& input : keys) {
      if (input.typed.empty()) {
        // The key is put into a step just as it is, so a code of 128 or more arrives without text,
        // the way an old keyboard sent it. The other branch marks the characters as typed text,
        // and the editor treats the two differently.
        device.Add(MemoryDevice::Step{.keys = {input.key}, .action = {}});
      } else {
        device.Text(input.typed);
      }
    }
    SetLockKeys(o.insert, 0, 0, 0);
    SetCursorPosition(kRow, kCol);
    // A test may run several edits on one device; without this, the columns of earlier ones would
    // be mixed in.
    device.cursors.clear();
    const std::size_t tonesBefore = device.Tones().size();
    FieldEdit edit{.text = std::move(text),
                   .width = o.width,
                   .scrolls = o.scrolls,
                   .encoding = o.encoding,
                   .classes = o.classes,
                   .mustFill = o.mustFill,
                   .attr = kAttr,
                   .settings = o.Settings(),
                   .exitKey = 99};
    EditField(edit);
    EXPECT_TRUE(device.ScriptDone()) << "the edit ended before its keys did";
    // The cells are read over the width of the field, not the size of the text, which may be
    // longer when the field scrolls.
    FieldResult r{edit.text,
                  edit.exitKey,
                  static_cast<int>(device.Tones().size() - tonesBefore),
                  RowUtf8(kRow, kCol, kCol + o.width - 1),
                  {}};
    // Counted from the field, so 0 is its first column wherever the field stands.
    for (const CursorState& c : device.cursors) r.cursorColumns.push_back(c.col - kCol);
    return r;
  }

  // Looks at text, bells and exit key; tests that care about cells or the cursor call Edit
  // themselves.
  void RunCases(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
      const FieldResult r = Edit(c.text, c.keys, c.options);
      EXPECT_EQ(r.text, c.after) << c.what;
      EXPECT_EQ(r.bells, c.bells) << c.what;
      EXPECT_EQ(r.exitKey, c.exitKey) << c.what;
    }
  }

  CursorRecorder device;
  ConsoleScope scope{device};
};

// A base and its marks are moved over, deleted and overwritten as one. Typing "e" before a lone
// mark makes a single character of 3 bytes, and the cursor must land behind the mark, so the next
// "x" gives "e", mark, "x". If it stopped after the one byte typed, the "x" would take the mark
// away from the "e".
TEST_F(FieldEditTest, Utf8KeysStepOverWholeCharacters) {
  // 5 bytes in 3 characters; Backspace at the end must remove 2 bytes, or half a character would
  // be left.
  const std::string accents = "x\xC3\xA9\xC3\xA9";  // xéé
  // clang-format off
  const std::vector<FieldCase> cases = {
    {"Backspace takes a whole é", accents, kBack + kEnter, {}, "x\xC3\xA9"},
    {"Left over a wide character", "a\xE4\xB8\xAD" "b", E(kScanLeft) + E(kScanLeft) + T("\xC3\xA9") + kEnter,
     {.insert = true}, "a\xC3\xA9\xE4\xB8\xAD" "b"},
    {"Del takes a base with its mark", "e\xCC\x81x", E(kScanDel) + kEnter, {.startPos = 1}, "x"},
    {"Right over an emoji", "\xF0\x9F\x98\x80" "b", E(kScanRight) + T("X") + kEnter, {.startPos = 1},
     "\xF0\x9F\x98\x80X"},
    {"overwrite a wide character", "\xE4\xB8\xAD" "b", T("a") + kEnter, {.startPos = 1}, "ab"},
    {"Ctrl+End at a character", "a\xC3\xA9\xE4\xB8\xAD" "b", E(kScanCtrlEnd) + kEnter, {.startPos = 3},
     "a\xC3\xA9"},
    {"startPos counts characters", "\xC3\xA9\xC3\xA9\xE4\xB8\xAD" "x", T("a") + kEnter, {.startPos = 3},
     "\xC3\xA9\xC3\xA9" "ax"},
    {"Ctrl+Left over accented words", "\xC3\xA9t\xC3\xA9 chaud", E(kScanCtrlLeft) + T("X") + kEnter,
     {.insert = true, .width = 12}, "\xC3\xA9t\xC3\xA9 Xchaud"},
    {"Ctrl+Right over wide words", "\xE4\xB8\xAD\xE6\x96\x87 abc", E(kScanCtrlRight) + T("X") + kEnter,
     {.startPos = 1, .insert = true}, "\xE4\xB8\xAD\xE6\x96\x87 Xabc"},
    {"a blank with a mark is no blank", "a \xCC\x81" "b", E(kScanCtrlLeft) + T("X") + kEnter,
     {.insert = true}, "Xa \xCC\x81" "b"},
    {"a typed mark joins the character before it", "", T("e\xCC\x81") + T("x") + kBack + kBack + T("y") + kEnter,
     {}, "y"},
    {"typing before a lone mark joins it", "\xCC\x81", T("e") + T("x") + kEnter, {.startPos = 1, .insert = true},
     "e\xCC\x81x"},
    {"an old CP437 key types its character", "", C('\x82') + kEnter, {}, "\xC3\xA9"},
    {"case mode turns a-z only", "", T("a\xC3\xA9") + kEnter, {.caseMode = 1}, "A\xC3\xA9"},
    {"beyond ASCII is the high class", "", T("\xC3\xA9" "a\xE4\xB8\xAD") + kEnter,
     {.beepOnInvalid = true, .classes = kClassLetters}, "a", 2},
    {"the high class takes them", "", T("\xC3\xA9" "a\xE4\xB8\xAD") + kEnter, {.classes = kClassHigh},
     "\xC3\xA9\xE4\xB8\xAD"},
    {"letters of every script, not other characters", "", T("\xC3\xA9\xE4\xB8\xAD\xE2\x82\xAC\xCE\xB1" "1.") + kEnter,
     {.beepOnInvalid = true, .classes = kClassOtherLetters | kClassDigits},
     "\xC3\xA9\xE4\xB8\xAD\xCE\xB1" "1", 2},
    {"in CP437 the letters among 128-255", "", C('\x82') + C('\x9A') + C('\xB3') + C('\xE1') + kEnter,
     {.beepOnInvalid = true, .classes = kClassOtherLetters, .encoding = Encoding::kCp437},
     "\x82\x9A\xE1", 1},
  };
  // clang-format on
  RunCases(cases);
}

TEST_F(FieldEditTest, FixedFieldsHoldTheirWidthInColumns) {
  // Takes 2 columns in 3 bytes. In a field of 5, two of them take 4 and a third is dropped without
  // a bell; "a" fills the last column and "b", typed at the field end, rings the one bell. A start
  // text of "abc" and this character measures 5, so a field of 4 keeps "abc" and not half a
  // character.
  const std::string wide = "\xE4\xB8\xAD";  // 中
  // clang-format off
  const std::vector<FieldCase> cases = {
    {"a wide character that would not fit is dropped", "", T(wide + wide + wide) + T("a") + T("b") + kEnter,
     {.beepAtEnd = true, .width = 5}, wide + wide + "a", 1},
    {"insert into a full field drops", "abcde", T(wide) + T("x") + kEnter,
     {.startPos = 2, .insert = true, .beepAtEnd = true, .width = 5}, "abcde"},
    {"at the field end the bell follows beepAtEnd", "abcde", T("x") + kEnter,
     {.insert = true, .beepAtEnd = true, .width = 5}, "abcde", 1},
    {"overwrite at the text end appends", "ab", T(wide) + kEnter, {.width = 5}, "ab" + wide},
    {"an overwrite that would not fit is dropped", "abcde", T(wide) + kEnter,
     {.startPos = 1, .width = 5}, "abcde"},
    {"mustFill counts columns", "", T(wide) + kEnter + T(wide) + kEnter,
     {.beepOnInvalid = true, .mustFill = 1, .width = 4}, wide + wide, 1},
    {"exitWhenFull counts columns", "", T(wide + wide), {.exitWhenFull = true, .width = 4},
     wide + wide, 0, 0},
    {"a longer text is cut to whole characters", "abc" + wide, kEnter, {.width = 4}, "abc"},
    {"a CP437 field counts bytes", "\x82\x82", T("\xC3\xA9") + kEnter,
     {.width = 3, .encoding = Encoding::kCp437}, "\x82\x82\x82"},
  };
  // clang-format on
  RunCases(cases);
}

// A character the terminal sends as text is typed, never taken for the control key of its
// CP437 code: pasting "← nice" after an edit neither ends it nor answers anything.
TEST_F(FieldEditTest, TextKeysAreTypedNeverObeyed) {
  // clang-format off
  const std::vector<FieldCase> cases = {
    {"CP437 glyphs of control codes", "",
     T("\u2190\u25D8\u25CB\u263A nice") + kEnter, {.width = 20, .encoding = Encoding::kCp437},
     "\x1B\x08\x09\x01 nice"},
    {"CP437 has no €, ♪ nor ◙: always the bell", "", T("a\u20AC\u266A\u25D9" "b") + kEnter,
     {.encoding = Encoding::kCp437}, "ab", 3},
    {"UTF-8 takes them all as themselves", "", T("\u2190\u266A\u20AC\U0001F600") + kEnter,
     {.width = 20}, "\u2190\u266A\u20AC\U0001F600"},
    {"UTF-8 refuses a line end typed as text", "", T("a\nb\rc") + kEnter, {}, "abc", 2},
    {"a field of letters and digits refuses glyphs", "", T("a\u2190\u263A" "1") + kEnter,
     {.classes = kClassLetters | kClassDigits, .encoding = Encoding::kCp437}, "a1"},
    {"...with the bell when asked", "", T("a\u2190" "1") + kEnter,
     {.beepOnInvalid = true, .classes = 3, .encoding = Encoding::kCp437}, "a1", 1},
    {"Ctrl+Q then a text s types it", "", C('\x11') + T("s") + kEnter, {}, "s"},
  };
  // clang-format on
  RunCases(cases);
}

TEST_F(FieldEditTest, AltKeysNeverEndTheEdit) {
  // exitOnExtended is on, yet the four Alt keys are refused with a bell each, and F1 is the key
  // that ends the edit.
  const FieldResult r =
      Edit("ab", E(kScanAltZ + 1) + E(kScanAltQ) + E(kScanAltA + 8) + E(kScanAlt1 + 9) + E(kScanF1),
           {.beepOnInvalid = true, .exitOnExtended = true});
  EXPECT_EQ(r.exitKey, -kScanF1);
  EXPECT_EQ(r.bells, 4);
  EXPECT_EQ(r.text, "ab");
}

TEST_F(FieldEditTest, DrawsCharactersThenTheFill) {
  const FieldResult r = Edit("Caf\xC3\xA9 \xE4\xB8\xAD", kEnter, {.width = 9});
  // "Café " takes 5 columns and the wide character 2, so two fill characters complete the 9. The
  // cursor waits in column 7, right behind the text.
  EXPECT_EQ(r.shown, "Caf\xC3\xA9 \xE4\xB8\xAD__");
  EXPECT_EQ(r.cursorColumns, (std::vector<int>{7}));
  EXPECT_EQ(RowAttrs(kRow, kCol, kCol + 8), "1F 1F 1F 1F 1F 1F 1F 1F 1F");
}

TEST_F(FieldEditTest, ANarrowestFieldReturnsAtOnce) {
  // This key is there to be left alone: with no column to edit, the call must return before it
  // waits.
  device.Keys("x");
  FieldEdit edit{.text = "keep", .width = 0, .exitKey = 99};
  EditField(edit);
  EXPECT_EQ(edit.exitKey, 0);
  EXPECT_EQ(edit.text, "keep");
  EXPECT_TRUE(device.cursors.empty());
}

// A text longer than its field scrolls sideways: the marks show where it goes on.
TEST_F(FieldEditTest, LongTextsScrollWithMarksAtTheEdges) {
  // 30 letters and digits for a field of 10 columns.
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
  // The marks take cells of the field itself, so fewer columns are left for text while one of them
  // shows.
  const std::string left = "\xE2\x97\x84", right = "\xE2\x96\xBA";  // ◄ ►
  struct Case {
    const char* what;
    Keys keys;
    int startPos;
    std::string shown;
    int cursor;
  };
  // At the end the left mark takes column 0, the last 8 characters columns 1 to 8, and the cursor
  // needs a free cell behind them in 9. Nine steps right from "a" reach "j", which stands in
  // column 8 because 9 holds the right mark. Nine steps left from the end reach "v", shown in
  // column 1 beside the left mark.
  const Case cases[] = {
      {"at the end", {}, 0, left + "wxyz0123_", 9},
      {"at the start", {}, 1, "abcdefghi" + right, 0},
      {"Home", E(kScanHome), 0, "abcdefghi" + right, 0},
      {"End", E(kScanEnd), 1, left + "wxyz0123_", 9},
      {"right past the edge", Repeat(E(kScanRight), 9), 1, left + "cdefghij" + right, 8},
      {"left past the edge", Repeat(E(kScanLeft), 9), 0, left + "vwxyz0123", 1},
      {"back to the first", Repeat(E(kScanLeft), 30), 0, "abcdefghi" + right, 0},
      {"Ctrl+End leaves what fits", E(kScanHome) + Repeat(E(kScanRight), 12) + E(kScanCtrlEnd), 1,
       left + "efghijkl_", 9},
  };
  for (const Case& c : cases) {
    // Enter is added here, so the last recorded column is the one where the moves left the cursor.
    const FieldResult r = Edit(text, c.keys + kEnter, {.startPos = c.startPos, .scrolls = true});
    EXPECT_EQ(r.shown, c.shown) << c.what;
    ASSERT_FALSE(r.cursorColumns.empty());
    EXPECT_EQ(r.cursorColumns.back(), c.cursor) << c.what;
  }
}

TEST_F(FieldEditTest, WideCharactersScrollWhole) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += "\xE4\xB8\xAD";  // 40 columns
  // 12 bytes are 4 characters and take 8 columns.
  const std::string four = text.substr(0, 12);
  const std::string left = "\xE2\x97\x84", right = "\xE2\x96\xBA";
  EXPECT_EQ(Edit(text, kEnter, {.scrolls = true}).shown, left + four + "_");
  // A fifth character would need columns 8 and 9, but the right mark stands in 9, so column 8
  // stays blank and no character is cut in half.
  EXPECT_EQ(Edit(text, kEnter, {.startPos = 1, .scrolls = true}).shown, four + " " + right);
  const FieldResult r = Edit(text, Repeat(E(kScanLeft), 4) + kEnter, {.scrolls = true});
  // Five waits, for the four steps and Enter, with the cursor moving 2 columns per character.
  EXPECT_EQ(r.cursorColumns, (std::vector<int>{9, 7, 5, 3, 1}));
}

TEST_F(FieldEditTest, AFieldPastTheLastColumnScrollsWithinTheScreen) {
  // From column 76 the screen leaves 5 of the 10 columns, and the field scrolls within those: the
  // left mark, "hij" and a free cell for the cursor in 80.
  SetCursorPosition(3, 76);
  device.Keys("\r");
  FieldEdit edit{.text = "abcdefghij", .width = 10, .scrolls = true, .exitKey = 99};
  EditField(edit);
  EXPECT_EQ(RowUtf8(3, 76, 80), "\xE2\x97\x84hij_");
  EXPECT_EQ(device.cursors.back().col, 80);
  EXPECT_EQ(RowText(4, 1, 5), "     ") << "nothing spills into the next row";
}

// Nothing the user did not delete is cut: an 80-column saying in a 50-column field, edited at
// its end, keeps all of it.
TEST_F(FieldEditTest, AScrollingFieldKeepsTheWholeText) {
  std::string saying;
  for (int k = 0; k < 80; ++k) saying += static_cast<char>('a' + k % 26);
  // The "!" goes in at the end and the "[" at the start, so both ends of the text are edited while
  // the other is out of view.
  const FieldResult r = Edit(saying, T("!") + E(kScanHome) + T("[") + kEnter,
                             {.insert = true, .width = 50, .scrolls = true});
  EXPECT_EQ(r.text, "[" + saying + "!");
  std::string accents = "x";
  for (int k = 0; k < 30; ++k) accents += "\xC3\xA9";
  // The text takes 31 columns in 61 bytes, more than the 25 of the field by either count, and must
  // still be kept whole.
  EXPECT_EQ(Edit(accents, T("\xC3\xA9") + kEnter, {.width = 25, .scrolls = true}).text,
            accents + "\xC3\xA9");
}

TEST_F(FieldEditTest, AMegabyteLineEditsWhole) {
  // 1 << 20 is 1,048,576 letters without a blank, so the line is one single word.
  std::string line(1 << 20, 'a');
  line += "\xC3\xA9";
  // Traced: X goes in front, Backspace takes the é and Y follows the last "a". Three steps left
  // from the end stand on an "a", which Del removes. From the start, Ctrl+Right finds no second
  // word and goes to the end of the text, where Z is added.
  const Keys keys = E(kScanHome) + T("X") + E(kScanEnd) + kBack + T("Y") + Repeat(E(kScanLeft), 3) +
                    E(kScanDel) + E(kScanHome) + E(kScanCtrlRight) + T("Z") + kEnter;
  const FieldResult r = Edit(line, keys, {.insert = true, .width = 50, .scrolls = true});
  std::string expected = "X" + std::string(1 << 20, 'a') + "Y";
  // Erases one "a" near the end; since the letters are equal, it does not matter which of them
  // goes.
  expected.erase(expected.size() - 4, 1);
  expected += "Z";
  EXPECT_EQ(r.text.size(), expected.size());
  // Compared as a plain condition, so a failure does not print two strings of a megabyte each; the
  // size check before it gives the first hint.
  EXPECT_TRUE(r.text == expected);
}

}  // namespace
