/*
 * Runs a pick list against an in-memory console and checks what it draws, what it tags and how it
 * ends. Each test fills in a Picker, queues input for it and then calls Run, which plays the
 * queued script through the list and takes the results back into the same Picker. Actions queued
 * between inputs sample the screen while the list is open; the other checks read the screen and
 * the Picker's fields after Run. Positions count from 1: topItem is the entry in the top row and
 * cursorRow a row of the page, so the entry under the bar is topItem + cursorRow - 1. A tagged
 * entry has the flag -1, an untagged one 0.
 */
#include "ui/picklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/memory_device.h"
#include "console/screen.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace {

using namespace std::string_literals;

constexpr int kWindowAttr = 0x71;  // foreground 1 on background 7
// The four row colours must stay different from one another: the tests tell a row's state, and
// where the bar is, from the colour alone. Background 4 marks the bar and foreground A a tag, so
// 0x4A is a tagged entry under the bar.
constexpr int kTextAttr = 0x1E;
constexpr int kCursorAttr = 0x4F;
constexpr int kTaggedAttr = 0x1A;
constexpr int kTaggedCursorAttr = 0x4A;
constexpr int kTitleColor = 15;
// Goes with kWindowAttr: its colours are 1 and 7, so the arrows are 7 on 1. A change to one
// constant needs a change to the other.
constexpr int kArrowAttr = 0x17;  // the larger colour on the smaller

constexpr PcKey kEsc = PlainKey(kEscChar);
constexpr PcKey kSpace = PlainKey(' ');

// What the list shows: the entry in its top row and the entry under the bar.
struct View {
  std::string top;
  std::string bar;
  bool operator==(const View&) const = default;
};

// Lets a failed comparison print the two entry names instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const View& v) {
  return os << "{top " << v.top << ", bar " << v.bar << "}";
}

// topItem and cursorRow, in a form that prints.
std::pair<int64_t, int> Pos(const ListPosition& p) {
  return {p.topItem, p.cursorRow};
}

// For a string of blanks, or an empty one, find_last_not_of gives npos, and npos + 1 wraps to 0,
// so the whole string is erased.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// One pick list on a memory device: every argument with a plain default, the entries, and a
// script of input steps to run it with.
struct Picker {
  // Declared before the scope that refers to it, so it is built first and destroyed last.
  MemoryDevice device;
  ConsoleScope scope{device};

  // Owns the characters that items only points at. Changing texts without rebuilding items would
  // leave dangling views, so entries are set through SetEntries.
  std::vector<std::string> texts;
  std::vector<std::string_view> items;
  // One flag for each entry, at the same index. SetEntries resets it, so a test sets its flags
  // after its entries.
  std::vector<int16_t> tagged;

  int mouse = 0;
  int tagLimit = 0;
  int64_t tagCount = 0;
  // The columns are those of the text alone; the frame lies one cell outside. With these defaults
  // the entries fill columns 16 to 35 and the frame stands in columns 15 and 36.
  int topRow = 3, leftCol = 16, width = 20, maxRows = 10;
  int frameStyle = 1;
  int explode = 0, shadow = 0;
  std::string title = "List";
  // A value no run produces here, so a test can tell a list that returned without writing a result
  // from one that wrote an empty string.
  std::string resultKey = "unset";
  std::string hotKeys = "\r\x1B";
  std::vector<std::string> exactKeys;
  // A field for the left button and one for the right, each ended by \xFF: left stands for Enter,
  // right for Esc.
  std::string mouseKeys = "\r\xFF\x1B\xFF";
  // Left at {0, 0}, the list opens on its first entry and reports {1, 1}.
  ListPosition position;
  int closeOnLimit = 0, numbering = 0, gauge = 0;
  bool markRight = false;
  bool jumpToInitial = false;
  Encoding encoding = Encoding::kCp437;

  // Entries "E01", "E02", ...
  void Entries(int n) {
    std::vector<std::string> t;
    for (int k = 1; k <= n; ++k) {
      char name[16];
      // %02d sets a least width, not a greatest one: entry 7 is "E07" and entry 12345 is "E12345",
      // which still fits the buffer.
      std::snprintf(name, sizeof name, "E%02d", k);
      t.push_back(name);
    }
    SetEntries(t);
  }
  // The strings are copied first and the views taken from the copies, so the argument may be a
  // temporary. All flags start at 0.
  void SetEntries(const std::vector<std::string>& t) {
    texts = t;
    items.assign(texts.begin(), texts.end());
    tagged.assign(texts.size(), 0);
  }

  // The height of the page: 4 entries with maxRows 10 give 4 rows. An empty list gives 0, which
  // puts BottomRow one above topRow, so the loops over the rows do not run.
  int Rows() const { return std::min<int>(maxRows, static_cast<int>(items.size())); }
  int RightCol() const { return leftCol + width - 1; }
  int BottomRow() const { return topRow + Rows() - 1; }

  // Each key gets a step of its own, so an action queued with Then can run between two keys. Keys
  // that must arrive in one poll go into a single step, as Clicks does it.
  void Press(PcKey key) {
    MemoryDevice::Step step;
    step.keys.push_back(key);
    device.Add(step);
  }
  void Press(const std::vector<PcKey>& keys) {
    for (PcKey k : keys) Press(k);
  }
  // Runs between two inputs, when the list has handled everything before it.
  void Then(std::function<void()> action) { device.Do(std::move(action)); }

  // Finds the bar by the colour of each row's first column, as the text does not show it. If no
  // row has a bar colour, bar stays empty.
  View Shown() const {
    View v{Trimmed(RowText(topRow, leftCol, RightCol())), ""};
    for (int row = topRow; row <= BottomRow(); ++row) {
      int attr = CellAttr(row, leftCol);
      if (attr == kCursorAttr || attr == kTaggedCursorAttr) {
        v.bar = Trimmed(RowText(row, leftCol, RightCol()));
      }
    }
    return v;
  }
  // The track of the gauge from the top list row to the bottom one.
  std::string GaugeColumn() const {
    // Reads the column right of the text, where the frame's side stands when there is no gauge.
    // The bytes are CP437 codes, so expected columns are written as escapes such as \xB1.
    std::string s;
    for (int row = topRow; row <= BottomRow(); ++row)
      s += static_cast<char>(CellChar(row, RightCol() + 1));
    return s;
  }

  // Runs the list with the settings above and takes back what it wrote.
  void Run() {
    // The int settings turn into bools here, so the -1 that the tests write counts as on.
    PickList list{.mousePresent = mouse != 0,
                  .tagLimit = tagLimit,
                  .tagCount = tagCount,
                  .topRow = topRow,
                  .leftCol = leftCol,
                  .width = width,
                  .maxRows = maxRows,
                  .frameStyle = frameStyle,
                  .windowAttr = kWindowAttr,
                  .textAttr = kTextAttr,
                  .cursorAttr = kCursorAttr,
                  .taggedAttr = kTaggedAttr,
                  .taggedCursorAttr = kTaggedCursorAttr,
                  .explode = explode,
                  .shadow = shadow,
                  .titleColor = kTitleColor,
                  .title = title,
                  .resultKey = resultKey,
                  .hotKeys = hotKeys,
                  .exactKeys = exactKeys,
                  .mouseKeys = mouseKeys,
                  .position = position,
                  .closeOnLimit = closeOnLimit != 0,
                  .blinkMode = true,
                  .numbering = numbering != 0,
                  .gauge = gauge != 0,
                  .markRight = markRight,
                  .jumpToInitial = jumpToInitial};
    // The flags are handed over directly and change in place. The fields below are held in the
    // list itself, so they have to be copied back before it goes out of scope.
    RunPickList(list, ItemsOf(items, encoding), tagged);
    tagCount = list.tagCount;
    frameStyle = list.frameStyle;
    explode = list.explode;
    shadow = list.shadow;
    title = list.title;
    resultKey = list.resultKey;
    position = list.position;
  }
};

// One start position, the keys pressed from it and what must be seen. views needs as many elements
// as keys, since a view is taken after each key.
struct NavCase {
  const char* name;
  int n;
  int maxRows;
  ListPosition start;
  std::vector<PcKey> keys;
  std::vector<View> views;  // after each key
  ListPosition end;
};

TEST(PickList, CursorKeysMoveTheBarAndThePage) {
  const PcKey pgDn = ExtendedKey(kScanPgDn), pgUp = ExtendedKey(kScanPgUp),
              up = ExtendedKey(kScanUp), down = ExtendedKey(kScanDown);
  // In the first case the last full page starts at 25 - 10 + 1 = 16. The first PgDn goes from
  // entry 1 to 11, the second would reach 21 and is held at 16, and the third finds the page
  // already last and drops the bar to row 10, entry 25. PgUp mirrors this: from {15, 3} the top
  // goes to 5 and the bar keeps row 3, which is entry 7.
  const std::vector<NavCase> cases = {
      {"PgDn through 25 entries in 10 rows",
       25,
       10,
       {0, 0},
       {pgDn, pgDn, pgDn},
       {{"E11", "E11"}, {"E16", "E16"}, {"E16", "E25"}},
       {16, 10}},
      {"PgUp from entry 11 keeps the bar's row, then goes to the first row",
       25,
       10,
       {11, 4},
       {pgUp, pgUp},
       {{"E01", "E04"}, {"E01", "E01"}},
       {1, 1}},
      {"PgUp by a page", 25, 10, {15, 3}, {pgUp}, {{"E05", "E07"}}, {5, 3}},
      {"Home and End stay within the page",
       25,
       10,
       {5, 4},
       {ExtendedKey(kScanEnd), ExtendedKey(kScanHome)},
       {{"E05", "E14"}, {"E05", "E05"}},
       {5, 1}},
      {"Ctrl+End and Ctrl+Home go to the last and first entry",
       25,
       10,
       {5, 4},
       {ExtendedKey(kScanCtrlEnd), ExtendedKey(kScanCtrlHome)},
       {{"E16", "E25"}, {"E01", "E01"}},
       {1, 1}},
      {"six entries in six rows",
       6,
       6,
       {0, 0},
       {pgDn, pgUp},
       {{"E01", "E06"}, {"E01", "E01"}},
       {1, 1}},
      {"a short list ends at its last entry",
       4,
       10,
       {0, 0},
       {ExtendedKey(kScanEnd), down, pgDn, ExtendedKey(kScanCtrlEnd)},
       {{"E01", "E04"}, {"E01", "E04"}, {"E01", "E04"}, {"E01", "E04"}},
       {1, 4}},
      {"Down and Up scroll at the page's edges and stop at the first entry",
       25,
       10,
       {1, 10},
       {down, up, ExtendedKey(kScanHome), up, up},
       {{"E02", "E11"}, {"E02", "E10"}, {"E02", "E02"}, {"E01", "E01"}, {"E01", "E01"}},
       {1, 1}},
      {"Down stops at the last entry", 25, 10, {16, 10}, {down}, {{"E16", "E25"}}, {16, 10}},
      {"typed characters with the codes of cursor keys do not move",
       25,
       10,
       {5, 4},
       {PlainKey('H'), PlainKey('P'), PlainKey('Q'), PlainKey('O'), PlainKey('w')},
       {{"E05", "E08"}, {"E05", "E08"}, {"E05", "E08"}, {"E05", "E08"}, {"E05", "E08"}},
       {5, 4}},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(c.n);
    p.maxRows = c.maxRows;
    p.position = c.start;
    std::vector<View> seen;
    for (PcKey k : c.keys) {
      p.Press(k);
      // Queued right behind its key, so it sees the screen after that key and before the next one.
      // It runs inside Run, while p and seen are still alive.
      p.Then([&] { seen.push_back(p.Shown()); });
    }
    // Ends the list. Without a closing key at the end of the script the run would have nothing to
    // finish it.
    p.Press(kEsc);
    p.Run();
    EXPECT_EQ(seen, c.views);
    EXPECT_EQ(Pos(p.position), Pos(c.end));
    EXPECT_EQ(p.resultKey, "\x1B");
  }
}

TEST(PickList, EntriesAreCutAndPaddedToTheWidthInTheirRowsColours) {
  Picker p;
  p.width = 8;
  p.SetEntries({"ABCDEFGHIJK", "AB", "ABCDEFGH"});
  // Set after SetEntries, which would clear it. The third entry is tagged and away from the bar.
  p.tagged = {0, 0, -1};
  p.Press(kEsc);
  p.Run();
  int top = p.topRow, left = p.leftCol, right = p.RightCol();
  // The frame characters are separate literals because A to F are hex digits: written in one
  // piece, \xB3 would swallow the letters after it.
  EXPECT_EQ(RowText(top, left - 1, right + 1),
            "\xB3"
            "ABCDEFGH"
            "\xB3");
  EXPECT_EQ(RowText(top + 1, left, right), "AB      ");
  // The bar covers the full width, and so does the padding of the short entry below: the blanks
  // after "AB" have the row's colour too.
  EXPECT_EQ(RowAttrs(top, left, right), "4F 4F 4F 4F 4F 4F 4F 4F");
  EXPECT_EQ(RowAttrs(top + 1, left, right), "1E 1E 1E 1E 1E 1E 1E 1E");
  EXPECT_EQ(RowAttrs(top + 2, left, right), "1A 1A 1A 1A 1A 1A 1A 1A");
  // A list shorter than maxRows has a window exactly its length high.
  EXPECT_EQ(CellChar(top + 3, left - 1), 0xC0);
}

TEST(PickList, TaggedEntriesUnderAndAwayFromTheBarTakeTheirColours) {
  Picker p;
  p.Entries(4);
  p.tagged = {-1, 0, -1, 0};
  // The bar starts on entry 3, which is tagged. Down takes it to entry 4, which is not, so the two
  // samples cover all four colours.
  p.position = {1, 3};
  std::vector<int> before, after;
  auto attrs = [&] {
    std::vector<int> a;
    for (int row = p.topRow; row <= p.BottomRow(); ++row) a.push_back(CellAttr(row, p.leftCol));
    return a;
  };
  // Queued ahead of the first key, so it samples the list as it was first drawn.
  p.Then([&] { before = attrs(); });
  p.Press(ExtendedKey(kScanDown));
  p.Then([&] { after = attrs(); });
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(before, (std::vector<int>{kTaggedAttr, kTextAttr, kTaggedCursorAttr, kTextAttr}));
  EXPECT_EQ(after, (std::vector<int>{kTaggedAttr, kTextAttr, kTaggedAttr, kCursorAttr}));
}

// A limit of -1 means any number of tags and 0 means no tagging. The keys hold a Down wherever the
// bar should move, because Space leaves it where it is.
struct TagCase {
  const char* name;
  int tagLimit;
  int closeOnLimit;
  std::vector<PcKey> keys;  // followed by Esc
  std::vector<int16_t> tagged;
  int64_t count;
  std::string resultKey;
  std::string counter;  // the ten bottom-frame cells left of the cell before the corner
  bool escLeft;         // the list closed before reading the Esc
};

TEST(PickList, SpaceTagsWithinTheLimit) {
  const PcKey down = ExtendedKey(kScanDown);
  // What the ten cells hold when there is no counter: plain frame line. The counter shows just for
  // limits above 1.
  const std::string frame(10, '\xC4');
  // In the second case the list closes on the tag that reaches the limit, before it draws again.
  // So the count is 2 while the frame still reads 1, the result is empty and the Esc stays unread.
  const std::vector<TagCase> cases = {
      {"limit 2: a third tag is refused",
       2,
       0,
       {kSpace, down, kSpace, down, kSpace},
       {-1, -1, 0, 0, 0},
       2,
       "\x1B",
       "[Tags:  2]",
       false},
      {"limit 2 with closeOnLimit closes on the second tag",
       2,
       -1,
       {kSpace, down, kSpace},
       {-1, -1, 0, 0, 0},
       2,
       "",
       "[Tags:  1]",
       true},
      {"limit 2: untagging frees a tag",
       2,
       0,
       {kSpace, kSpace, down, kSpace},
       {0, -1, 0, 0, 0},
       1,
       "\x1B",
       "[Tags:  1]",
       false},
      {"unlimited tagging toggles freely",
       -1,
       0,
       {kSpace, kSpace, down, kSpace, down, kSpace, down, kSpace},
       {0, -1, -1, -1, 0},
       3,
       "\x1B",
       frame,
       false},
      {"limit 1 shows no counter",
       1,
       0,
       {kSpace, down, kSpace},
       {-1, 0, 0, 0, 0},
       1,
       "\x1B",
       frame,
       false},
      {"no tagging", 0, 0, {kSpace, down, kSpace}, {0, 0, 0, 0, 0}, 0, "\x1B", frame, false},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(5);
    p.tagLimit = c.tagLimit;
    p.closeOnLimit = c.closeOnLimit;
    p.Press(c.keys);
    p.Press(kEsc);
    p.Run();
    EXPECT_EQ(p.tagged, c.tagged);
    EXPECT_EQ(p.tagCount, c.count);
    EXPECT_EQ(p.resultKey, c.resultKey);
    // RightCol + 1 is the corner and RightCol the cell before it, so the ten cells end at RightCol
    // - 1.
    EXPECT_EQ(RowText(p.BottomRow() + 1, p.RightCol() - 10, p.RightCol() - 1), c.counter);
    // The script is done only if the list read the Esc too, which tells a list that closed by
    // itself from one that was closed by the key.
    EXPECT_EQ(p.device.ScriptDone(), !c.escLeft);
  }
}

TEST(PickList, ReachedLimitWithCloseOnLimitReturnsAtOnce) {
  Picker p;
  p.Entries(5);
  p.tagLimit = 2;
  // The limit is already reached when the list is called, so it returns before it draws or reads
  // anything: the result keeps its "unset" and the position is untouched.
  p.tagCount = 2;
  p.closeOnLimit = -1;
  p.position = {2, 3};
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(p.resultKey, "unset");
  EXPECT_EQ(Pos(p.position), Pos((ListPosition{2, 3})));
  EXPECT_FALSE(p.device.ScriptDone());
  // The row of the top frame, 20 columns of text and 2 of frame, is still blank, so no window was
  // opened.
  EXPECT_EQ(RowText(p.topRow - 1, p.leftCol - 1, p.RightCol() + 1), std::string(22, ' '));
}

TEST(PickList, UntagAllClearsEveryFlagAndKeepsTheListOpen) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    bool untags;
  };
  // Scan code 117 of Ctrl+End is the letter u and 85 is U, so a list that looked at the code
  // without asking whether the key is extended would untag here. tagLimit stays 0 in all the
  // cases: untagging does not depend on tagging being allowed.
  const std::vector<Case> cases = {
      {"U", {PlainKey('U')}, true},
      {"u in a list without tagging", {PlainKey('u')}, true},
      {"Ctrl+End and extended 85 are not U", {ExtendedKey(kScanCtrlEnd), ExtendedKey(85)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(25);
    p.tagged[0] = p.tagged[11] = p.tagged[24] = -1;  // entries 12 and 25 lie off the first page
    p.tagCount = 3;
    p.Press(c.keys);
    p.Press(kEsc);
    p.Run();
    EXPECT_EQ(p.resultKey, "\x1B");
    EXPECT_EQ(p.tagCount, c.untags ? 0 : 3);
    // Counts over the whole array, so flags of entries that are not on the page must be cleared as
    // well.
    EXPECT_EQ(std::count(p.tagged.begin(), p.tagged.end(), int16_t{-1}), c.untags ? 0 : 3);
  }
}

struct HotCase {
  const char* name;
  std::string hotKeys;
  int tagLimit;
  std::vector<PcKey> keys;
  std::string result;
};

TEST(PickList, HotKeysEndTheListUpperCased) {
  // The s suffix keeps the NUL inside the string; a plain literal would end there. An extended key
  // is written as NUL and its scan code, and that of F2 is 60, the character '<'.
  const std::string withF2 = "\x1B\0<"s;
  // The result is the key as typed but in upper case: 'e' gives "E", and '?' gives "?" although
  // the hot keys do not hold it. Space belongs to tagging when that is on, so with a limit of -1
  // it never reaches the hot keys.
  const std::vector<HotCase> cases = {
      {"lower case finds its capital", "E\x1B", 0, {PlainKey('e')}, "E"},
      {"a question mark matches any hot key", "\x1B", 0, {PlainKey('?')}, "?"},
      {"a character matches the scan byte of F2", withF2, 0, {PlainKey('<')}, "<"},
      {"F2 itself", withF2, 0, {ExtendedKey(kScanF2)}, "\0<"s},
      {"an extended key needs its NUL in the hot keys",
       "<\x1B",
       0,
       {ExtendedKey(kScanF2), kEsc},
       "\x1B"},
      {"keys that are not hot are ignored",
       "E\x1B",
       0,
       {PlainKey('x'), ExtendedKey(kScanF1), kEsc},
       "\x1B"},
      {"Space without tagging is looked up", " \x1B", 0, {kSpace}, " "},
      {"Space with tagging is not", " \x1B", -1, {kSpace, kEsc}, "\x1B"},
  };
  for (const HotCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(5);
    p.hotKeys = c.hotKeys;
    p.tagLimit = c.tagLimit;
    p.Press(c.keys);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    // The last key of each script is the one that must end the list. An earlier end would leave
    // steps unread.
    EXPECT_TRUE(p.device.ScriptDone());
  }
}

// A key added beside the hot keys ends the list only as itself: the character of its scan code
// and the "?" that matches any hot key never reach it, and it matches whatever the hot keys are.
TEST(PickList, ExactKeysEndTheListOnlyAsThemselves) {
  struct Case {
    const char* name;
    std::string hotKeys;
    std::vector<PcKey> keys;
    std::string result;
  };
  // The scan code of F1 is 59, the character ';', and that of F9 is 67, the letter C. Each pair
  // shares a byte, so the cases check that an exact key compares the kind of key as well as the
  // code.
  const std::vector<Case> cases = {
      {"F1 itself", "E\x1B", {ExtendedKey(kScanF1)}, "\0;"s},
      {"the character of F1's scan code does not reach it", "E\x1B", {PlainKey(';'), kEsc}, "\x1B"},
      {"a question mark does not reach it", "", {PlainKey('?'), ExtendedKey(kScanF1)}, "\0;"s},
      {"a question mark still matches the hot keys", "E\x1B", {PlainKey('?')}, "?"},
      {"a letter matches either case", "\x1B", {PlainKey('c')}, "C"},
      {"F9, whose scan code is the letter's, does not", "\x1B", {ExtendedKey('C'), kEsc}, "\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(5);
    p.hotKeys = c.hotKeys;
    p.exactKeys = {"\0;"s, "C"};
    p.Press(c.keys);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    EXPECT_TRUE(p.device.ScriptDone());
  }
}

// Releases with the pointer reported at (row, col): by default the first row of the Picker's
// list.
MemoryDevice::Step Clicks(int left, int right, std::vector<PcKey> keys = {}, int row = 3,
                          int col = 16) {
  MemoryDevice::Step step;
  step.leftReleases = left;
  step.rightReleases = right;
  step.keys = std::move(keys);
  step.pointerRow = row;
  step.pointerCol = col;
  return step;
}

struct ClickCase {
  const char* name;
  std::string mouseKeys;
  std::string hotKeys;
  std::vector<MemoryDevice::Step> steps;
  std::string result;
  ListPosition end;
};

TEST(PickList, ClicksStandForTheMouseKeys) {
  const std::string program = "\r\xFF\x1B\xFF";
  // In the case with the longer mouse key the left button stands for Down, and a click first puts
  // the bar on the clicked row. The click on row 3 selects entry 1 and moves to 2; the click on
  // row 4 selects entry 2 and moves to 3. Down is no hot key, so the list goes on until the right
  // click.
  const std::vector<ClickCase> cases = {
      {"left click", program, "\r\x1B", {Clicks(1, 0)}, "\r", {1, 1}},
      {"right click", program, "\r\x1B", {Clicks(0, 1)}, "\x1B", {1, 1}},
      {"two left releases are one left click", program, "\r\x1B", {Clicks(2, 0)}, "\r", {1, 1}},
      {"both buttons give NUL", program, "\r\x1B\0<"s, {Clicks(1, 1)}, "\0"s, {1, 1}},
      {"NUL is no hot key without one",
       program,
       "\r\x1B",
       {Clicks(1, 1), Clicks(0, 1)},
       "\x1B",
       {1, 1}},
      {"a click beats a key of the same poll",
       program,
       "\rE\x1B",
       {Clicks(1, 0, {PlainKey('E')})},
       "\r",
       {1, 1}},
      {"a longer mouse key is an extended key",
       "\0P\xFF\x1B"s,
       "\r\x1B",
       {Clicks(1, 0), Clicks(1, 0, {}, 4), Clicks(0, 1)},
       "\x1B",
       {1, 3}},
      {"a missing field is NUL", "", "\x1B\0"s, {Clicks(0, 1)}, "\0"s, {1, 1}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(5);
    p.mouse = -1;
    p.mouseKeys = c.mouseKeys;
    p.hotKeys = c.hotKeys;
    for (const MemoryDevice::Step& s : c.steps) p.device.Add(s);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    EXPECT_EQ(Pos(p.position), Pos(c.end));
    EXPECT_TRUE(p.device.ScriptDone());
  }
}

struct PointCase {
  const char* name;
  ListPosition start;
  std::vector<MemoryDevice::Step> steps;
  std::string result;
  ListPosition end;
};

// The terminal reports where the pointer is: a left click acts on the row under it, whatever
// the bar's row or the pointer's way there; a left click off the rows does nothing.
TEST(PickList, ALeftClickActsOnTheRowUnderThePointer) {
  // 25 entries in rows 3 to 12, columns 16 to 35.
  const std::vector<PointCase> cases = {
      {"a row below the bar", {0, 0}, {Clicks(1, 0, {}, 7, 20)}, "\r", {1, 5}},
      {"the last column of the top row", {1, 6}, {Clicks(1, 0, {}, 3, 35)}, "\r", {1, 1}},
      {"the bar's own row", {4, 2}, {Clicks(1, 0, {}, 4, 16)}, "\r", {4, 2}},
      {"a row of a scrolled list", {11, 1}, {Clicks(1, 0, {}, 12, 30)}, "\r", {11, 10}},
      {"jumping between rows: the last click counts",
       {0, 0},
       {Clicks(0, 0, {}, 10, 20), Clicks(0, 0, {}, 5, 17), Clicks(1, 0, {}, 9, 18)},
       "\r",
       {1, 7}},
      {"off the rows: the frame, beside, below, above",
       {0, 0},
       {Clicks(1, 0, {}, 2, 20), Clicks(1, 0, {}, 6, 15), Clicks(1, 0, {}, 6, 36),
        Clicks(1, 0, {}, 13, 20), Clicks(1, 0, {}, 1, 1), Clicks(0, 1, {}, 30, 70)},
       "\x1B",
       {1, 1}},
      {"a right click is Esc wherever it is", {0, 0}, {Clicks(0, 1, {}, 8, 20)}, "\x1B", {1, 1}},
      {"a click of both buttons is not moved by the pointer",
       {0, 0},
       {Clicks(1, 1, {}, 8, 20), Clicks(0, 1)},
       "\x1B",
       {1, 1}},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(25);
    p.mouse = -1;
    p.position = c.start;
    for (const MemoryDevice::Step& s : c.steps) p.device.Add(s);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    EXPECT_EQ(Pos(p.position), Pos(c.end));
    EXPECT_TRUE(p.device.ScriptDone());
  }
}

// With jumpToInitial a letter or digit moves the bar to the next entry it begins, unless it is a
// hot key; without it, such keys are ignored as before.
TEST(PickList, ATypedInitialJumpsToTheNextEntryUnlessItIsAHotKey) {
  struct Case {
    const char* name;
    bool jump;
    std::vector<PcKey> keys;
    std::string result;
    ListPosition end;
  };
  // From entry 1, 'c' finds "cherry" at 3, then "Cress" at 4, then goes round to 3 again. 'u' goes
  // to "Umbra" at 6, so with jumps on it is a letter like the others and no longer untags.
  const std::vector<Case> cases = {
      {"next and round", true, {PlainKey('c'), PlainKey('c'), PlainKey('c'), kEsc}, "\x1B", {1, 3}},
      {"a hot key stays one", true, {PlainKey('b')}, "B", {1, 1}},
      {"no entry begins with it", true, {PlainKey('z'), kEsc}, "\x1B", {1, 1}},
      {"a digit", true, {PlainKey('9'), kEsc}, "\x1B", {1, 5}},
      {"U jumps and untags nothing", true, {PlainKey('u'), kEsc}, "\x1B", {1, 6}},
      {"without jumps", false, {PlainKey('c'), kEsc}, "\x1B", {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.SetEntries({"apple", "Banana", "cherry", "Cress", "9lives", "Umbra"});
    // A tag that has to survive the run: if 'u' still untagged, the count would fall to 0.
    p.tagged[4] = -1;
    p.tagCount = 1;
    // Split in two because B is a hex digit: in one piece, \x1BB would be read as a single escape.
    p.hotKeys =
        "\r\x1B"
        "B";
    p.jumpToInitial = c.jump;
    p.Press(c.keys);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    EXPECT_EQ(Pos(p.position), Pos(c.end));
    EXPECT_EQ(p.tagCount, 1);
  }
}

// A letter CP437 lacks reaches the list only as text: it jumps as any letter does (case folded),
// and a character that is no letter or digit does nothing, nor ends the list.
TEST(PickList, ALetterOfAnyScriptJumpsToTheNextEntryItBegins) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    ListPosition end;
  };
  // Character code and scan code are 0, so the key can be told only by its text.
  const PcKey nichi{0, 0, U'\u65E5'}, alpha{0, 0, U'\u03B1'}, omega{0, 0, U'\u03C9'},
      euro{0, 0, U'\u20AC'};
  // The first letter begins entries 2 and 5, so the second press moves on from 2 to 5. The small
  // omega finds the capital that begins entry 4. The euro sign leaves the bar on entry 1, and the
  // Esc after it still has to be read.
  const std::vector<Case> cases = {
      {"a CJK letter, then the next entry it begins", {nichi, nichi, kEsc}, {1, 5}},
      {"a Greek letter", {alpha, kEsc}, {1, 3}},
      {"a small letter finds a capital", {omega, kEsc}, {1, 4}},
      {"a sign is no initial", {euro, kEsc}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.encoding = Encoding::kUtf8;
    p.SetEntries(
        {"apple", "\u65E5\u672C\u8A9E", "\u03B1\u03B2\u03B3", "\u03A9mega", "\u65E5\u8A18"});
    p.hotKeys = "\r\x1B";
    p.jumpToInitial = true;
    p.Press(c.keys);
    p.Run();
    EXPECT_EQ(p.resultKey, "\x1B");
    EXPECT_EQ(Pos(p.position), Pos(c.end));
  }
}

TEST(PickList, AClickOnARowShowsTheBarThereBeforeItActs) {
  Picker p;
  p.Entries(5);
  p.mouse = -1;
  p.hotKeys = "\x1B";  // Enter is no hot key here: the click moves the bar and the list stays
  // Row 6 is the fourth row of the page.
  p.device.Add(Clicks(1, 0, {}, 6, 20));
  View seen;
  p.Then([&] { seen = p.Shown(); });
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(seen, (View{"E01", "E04"}));
  EXPECT_EQ(Pos(p.position), Pos((ListPosition{1, 4})));
}

TEST(PickList, TheWheelMovesTheBarAStepAtATimeAndPointerReportsAloneDoNot) {
  Picker p;
  p.Entries(25);
  p.mouse = -1;
  std::vector<View> seen;
  auto look = [&] { seen.push_back(p.Shown()); };
  // A positive step goes down. The second -1 finds the bar on the first entry and changes nothing;
  // the 5 then moves it from entry 2 to 7 in one go.
  for (int steps : {1, -1, -1, 1, 5}) {
    p.device.Wheel(steps);
    p.Then(look);
  }
  p.device.PointAt(9, 20);  // a button pressed and not released: no click
  p.Then(look);
  p.Press(kEsc);
  p.Run();
  const std::vector<View> views = {{"E01", "E02"}, {"E01", "E01"}, {"E01", "E01"},
                                   {"E01", "E02"}, {"E01", "E07"}, {"E01", "E07"}};
  EXPECT_EQ(seen, views);
}

TEST(PickList, WithoutAMouseClicksAndTheWheelAreNotRead) {
  Picker p;
  p.Entries(5);
  // With mouse left at 0, neither this click nor the wheel step after it may move the bar or end
  // the list.
  p.device.Add(Clicks(1, 0, {}, 5, 20));
  p.device.Wheel(1);
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(p.resultKey, "\x1B");
  EXPECT_EQ(Pos(p.position), Pos((ListPosition{1, 1})));
  // The release is still waiting, so the list left it unread instead of reading it and throwing it
  // away.
  EXPECT_EQ(TheConsole().input.releases[0], 1);
}

// Keys typed ahead act in order once the list opens; clicks and pointer moves made before it
// showed are dropped (the click would be Enter, and would win over the keys).
TEST(PickList, KeysWaitingWhenTheListOpensActInOrder) {
  Picker p;
  p.Entries(5);
  p.mouse = -1;
  p.hotKeys = "E\r\x1B";
  // Put straight into the console's input, ahead of the script, so it is waiting before the list
  // opens. Down moves to entry 2 and 'E' then ends the list there.
  TheConsole().input.keys.push_back(ExtendedKey(kScanDown));
  TheConsole().input.keys.push_back(PlainKey('E'));
  // Had this click counted, the result would be Enter on entry 3, which is row 5; the wheel step
  // would move the bar as well.
  TheConsole().input.releases = {1, 0};
  TheConsole().input.pointerRow = 5;
  TheConsole().input.pointerCol = 20;
  TheConsole().input.wheelSteps = 1;
  // Closes the list if the waiting 'E' gets lost, so the test fails on its checks instead of
  // running on.
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(p.resultKey, "E");
  EXPECT_EQ(Pos(p.position), Pos((ListPosition{1, 2})));
}

struct GaugeCase {
  const char* name;
  int style;
  int n;
  ListPosition start;
  std::string column;  // from the top list row to the bottom one
};

TEST(PickList, GaugeFillsInProportionToTheCursorEntry) {
  const std::string up = "\x18", down = "\x19";
  // With 18 rows the arrows take the first and the last, which leaves 16 cells to fill. {41, 10}
  // is entry 41 + 10 - 1 = 50, half of 100, so 8 cells are filled; the others show the side of the
  // frame, whichever style that has.
  const std::vector<GaugeCase> cases = {
      {"entry 1 of 100: empty", 1, 100, {0, 0}, up + std::string(16, '\xB3') + down},
      {"entry 100 of 100: full", 1, 100, {83, 18}, up + std::string(16, '\xB1') + down},
      {"entry 50 of 100, double frame",
       2,
       100,
       {41, 10},
       up + std::string(8, '\xB1') + std::string(8, '\xBA') + down},
      {"entry 50 of 100, frame without a line",
       0,
       100,
       {41, 10},
       up + std::string(8, '\xB1') + std::string(8, ' ') + down},
      {"two rows: only the arrows", 1, 2, {0, 0}, up + down},
      {"one row: the down arrow replaces the up", 1, 1, {0, 0}, down},
  };
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(c.n);
    p.maxRows = 18;
    p.gauge = -1;
    p.frameStyle = c.style;
    p.position = c.start;
    p.Press(kEsc);
    p.Run();
    EXPECT_EQ(p.GaugeColumn(), c.column);
    EXPECT_EQ(CellAttr(p.topRow, p.RightCol() + 1), kArrowAttr);
    EXPECT_EQ(CellAttr(p.BottomRow(), p.RightCol() + 1), kArrowAttr);
    // With one or two rows the arrows take up the whole column, and there is no track cell whose
    // colour could be checked.
    if (p.Rows() > 2) {
      EXPECT_EQ(CellAttr(p.topRow + 1, p.RightCol() + 1), kWindowAttr);
    }
  }
}

TEST(PickList, NumberCounterFollowsTheCursorEntry) {
  Picker p;
  // More entries than four digits can count: the last one, 12345, shows as [2345].
  p.Entries(12345);
  p.numbering = -1;
  p.tagLimit = 5;  // numbering takes the place of the tag counter
  std::vector<std::string> seen;
  auto look = [&] {
    // Nine cells: a piece of line, the six of the counter, another piece of line and the corner.
    seen.push_back(RowText(p.BottomRow() + 1, p.RightCol() - 7, p.RightCol() + 1));
  };
  p.Then(look);
  p.Press(ExtendedKey(kScanDown));
  p.Then(look);
  p.Press(ExtendedKey(kScanCtrlEnd));
  p.Then(look);
  p.Press(kEsc);
  p.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"\xC4[0001]\xC4\xD9", "\xC4[0002]\xC4\xD9",
                                            "\xC4[2345]\xC4\xD9"}));
  // The title colour on the window's background.
  EXPECT_EQ(RowAttrs(p.BottomRow() + 1, p.RightCol() - 6, p.RightCol() - 1), "7F 7F 7F 7F 7F 7F");
}

TEST(PickList, KeyThatChangesNothingDoesNotRedraw) {
  struct Case {
    const char* name;
    ListPosition start;
    PcKey key;
  };
  const std::vector<Case> cases = {
      {"Up on the first entry", {1, 1}, ExtendedKey(kScanUp)},
      {"Down on the last entry", {16, 10}, ExtendedKey(kScanDown)},
      {"PgUp on the first entry", {1, 1}, ExtendedKey(kScanPgUp)},
      {"an ignored key", {5, 5}, PlainKey('x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(25);
    p.position = c.start;
    std::vector<bool> marked;
    auto look = [&] { marked.push_back(CellChar(p.topRow, p.leftCol + 5) == '#'); };
    // Runs after the list has been drawn and before its first key. The names are three characters
    // long, so the mark stands on a padding blank that any redraw of the row wipes out.
    p.Then([&] { PrintAt("#", p.topRow, p.leftCol + 5, kTextAttr); });
    p.Press(c.key);
    p.Then(look);
    // Redraws even though nothing is tagged. It proves that the mark can vanish, so that its
    // survival after the first key means something.
    p.Press(PlainKey('U'));
    p.Then(look);
    p.Press(kEsc);
    p.Run();
    // The marker survives the key and goes with the redraw that U makes.
    EXPECT_EQ(marked, (std::vector<bool>{true, false}));
  }
}

TEST(PickList, EmptyListOpensAndClosesSafely) {
  Picker p;
  p.SetEntries({});
  p.gauge = p.numbering = -1;
  p.tagLimit = -1;
  // Keys that tag, move the bar or untag, none of which has an entry to work on. The bar stays on
  // row 0 and no tag is counted.
  p.Press({kSpace, ExtendedKey(kScanDown), ExtendedKey(kScanPgDn), ExtendedKey(kScanCtrlEnd),
           ExtendedKey(kScanEnd), PlainKey('U'), kEsc});
  p.Run();
  EXPECT_EQ(p.resultKey, "\x1B");
  EXPECT_EQ(Pos(p.position), Pos((ListPosition{1, 0})));
  EXPECT_EQ(p.tagCount, 0);
  // The window is a frame of two lines; the gauge's arrows do not cover its corners.
  EXPECT_EQ(CellChar(p.topRow - 1, p.RightCol() + 1), 0xBF);
  // With no rows between them the two frame lines touch, so the bottom corner lies on topRow.
  EXPECT_EQ(CellChar(p.topRow, p.RightCol() + 1), 0xD9);
}

TEST(PickList, PositionAndFlagsBeyondTheListAreLeftAlone) {
  struct Case {
    const char* name;
    int n;
    std::size_t flags;
    ListPosition start;
    std::string firstRow;
  };
  // The first position asks for entry 20 + 5 - 1 = 24 of 10, so the top row is blank. In the
  // second the bar is on entry 4, which exists but has no flag, so Space must not tag it or write
  // past the array.
  const std::vector<Case> cases = {
      {"a position past the end", 10, 10, {20, 5}, ""},
      {"a flag array shorter than the list", 5, 2, {1, 4}, "E01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(c.n);
    // After Entries, which would make the array as long as the list again.
    p.tagged.assign(c.flags, 0);
    p.tagLimit = -1;
    p.gauge = -1;
    p.position = c.start;
    p.Press({kSpace, kEsc});
    p.Run();
    EXPECT_EQ(p.tagCount, 0);
    EXPECT_EQ(std::count(p.tagged.begin(), p.tagged.end(), int16_t{0}),
              static_cast<std::ptrdiff_t>(c.flags));
    EXPECT_EQ(Trimmed(RowText(p.topRow, p.leftCol, p.RightCol())), c.firstRow);
    // The gauge's fill stops above the down arrow.
    EXPECT_EQ(CellChar(p.BottomRow(), p.RightCol() + 1), 0x19);
  }
}

TEST(PickList, EntriesOfEitherEncodingFillTheirColumnsWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    Encoding encoding;
    int width;
    bool markRight;
    std::string entry;
    std::string shown;  // the row's cells as they show, in UTF-8
  };
  // The width counts columns, not bytes or characters: a wide character takes two and a combining
  // mark none. With the mark on, an entry that is too long keeps width - 1 columns for its text.
  // At width 8 that is 7: three wide characters fill 6, the fourth does not fit, and a blank
  // stands before the mark.
  const std::vector<Case> cases = {
      {"an accented letter takes one column", Encoding::kUtf8, 8, false, "Caf\u00E9",
       "Caf\u00E9    "},
      {"a mark joins its base", Encoding::kUtf8, 8, false, "e\u0301tude", "e\u0301tude   "},
      {"a wide character that would cross the edge is left out", Encoding::kUtf8, 7, false,
       "\u65E5\u672C\u8A9E\u30C6\u30AD", "\u65E5\u672C\u8A9E "},
      {"wide characters that end at the edge", Encoding::kUtf8, 8, false,
       "\u65E5\u672C\u8A9E\u30C6", "\u65E5\u672C\u8A9E\u30C6"},
      {"the mark where an entry goes on", Encoding::kUtf8, 8, true, "Caf\u00E9 au lait",
       "Caf\u00E9 au\u25BA"},
      {"the mark beside a wide character", Encoding::kUtf8, 7, true, "\u65E5\u672C\u8A9E\u30C6",
       "\u65E5\u672C\u8A9E\u25BA"},
      {"the mark takes the place of half a wide character", Encoding::kUtf8, 8, true,
       "\u65E5\u672C\u8A9E\u30C6\u30AD", "\u65E5\u672C\u8A9E \u25BA"},
      {"no mark on an entry that fits exactly", Encoding::kUtf8, 8, true, "12345678", "12345678"},
      {"a CP437 entry shows its glyphs byte by byte", Encoding::kCp437, 8, true, "Caf\x82 au lait",
       "Caf\u00E9 au\u25BA"},
      {"the menu's rows carry no mark", Encoding::kCp437, 8, false, "ABCDEFGHIJK", "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.width = c.width;
    p.encoding = c.encoding;
    p.markRight = c.markRight;
    // The second entry gives the bar a row of its own, so the row under test shows in the plain
    // text colour.
    p.SetEntries({c.entry, "x"});
    p.position = {1, 2};
    p.Press(kEsc);
    p.Run();
    EXPECT_EQ(RowUtf8(p.topRow, p.leftCol, p.RightCol()), c.shown);
    for (int col = p.leftCol; col <= p.RightCol(); ++col) {
      EXPECT_EQ(CellAttr(p.topRow, col), kTextAttr) << "every column in the row's colour: " << col;
    }
    // A wide character drawn across the edge would damage this cell.
    EXPECT_EQ(CellChar(p.topRow, p.RightCol() + 1), 0xB3) << "the frame stays whole";
  }
}

TEST(PickList, TypedTextIsTheCharacterItIsAndAltKeysAreOnlyHotKeys) {
  // Alt+E is two scan codes after Alt+Q, following the keyboard row Q, W, E.
  const PcKey altE = ExtendedKey(kScanAltQ + 2), alt1 = ExtendedKey(kScanAlt1);
  const std::string menuKeys = "ECRDSQ0123456789\r\x1B\0<"s;
  struct Case {
    const char* name;
    std::string hotKeys;
    std::string typed;        // as text, before the keys
    std::vector<PcKey> keys;  // pressed after it
    std::string result;
  };
  // The arrow and the note have the CP437 codes 27 and 13, the same numbers as Esc and Enter, so
  // typed text must not be compared by code alone. In the last case Alt+1 has scan code 0x78, the
  // letter x. Putting it in upper case would give 0x58, X, the code of Shift+F5, so the case
  // change must leave extended keys alone.
  const std::vector<Case> cases = {
      {"a typed arrow of code 27 is not Esc", "\r\x1B", "\u2190", {PlainKey('\r')}, "\r"},
      {"a typed note of code 13 is not Enter", "\r\x1B", "\u266A", {kEsc}, "\x1B"},
      {"a typed letter is the hot key of its capital", "E\x1B", "e", {}, "E"},
      {"a typed CP437 letter is no ASCII hot key", "E\x1B", "\u00E9", {kEsc}, "\x1B"},
      {"Alt+E is ignored by the menu", menuKeys, "", {altE, PlainKey('Q')}, "Q"},
      {"Alt+E ends a list that holds it", "\x1B\0\x12"s, "", {altE}, "\0\x12"s},
      {"Alt+1 does not become the key of Shift+F5", "\x1B\0X"s, "", {alt1, kEsc}, "\x1B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    p.Entries(5);
    p.hotKeys = c.hotKeys;
    // Queued first, so the typed text reaches the list before the keys.
    p.device.Text(c.typed);
    p.Press(c.keys);
    p.Run();
    EXPECT_EQ(p.resultKey, c.result);
    EXPECT_TRUE(p.device.ScriptDone()) << "the list ended on the last key";
    EXPECT_EQ(Pos(p.position), Pos((ListPosition{1, 1})));
  }
}

TEST(PickList, TheWindowOptionsAreConsumed) {
  Picker p;
  p.Entries(3);
  // Not one of the line styles. The frame is drawn blank, which is why the corner before the title
  // is a space below.
  p.frameStyle = 9;
  p.explode = -1;
  p.shadow = -2;
  p.title = "Files";
  p.Press(kEsc);
  p.Run();
  // The run sets the options back to zero and empties the title, so a caller that wants the same
  // window again has to set them again.
  EXPECT_EQ(p.frameStyle, 0);
  EXPECT_EQ(p.explode, 0);
  EXPECT_EQ(p.shadow, 0);
  EXPECT_EQ(p.title, "");
  EXPECT_EQ(RowText(p.topRow - 1, p.leftCol - 1, p.leftCol + 6), " [Files]");
}

}  // namespace
