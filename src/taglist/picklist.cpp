#include "taglist/picklist.h"

#include <algorithm>
#include <array>

#include "mouse/mouse.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/strings.h"
#include "services/timing.h"
#include "window/window.h"

namespace {

constexpr char kMouseKeyDelimiter[] = "\xFF";
constexpr char kGaugeFill = '\xB1';
constexpr char kArrowUp = 24;
constexpr char kArrowDown = 25;
constexpr uint8_t kSpace = 32;

// A key as the list handles it: its character code (0 for an extended key), its scan code (0
// for an ordinary key) and its text (one character, or NUL followed by the scan code).
struct Key {
  uint8_t charCode = 0;
  uint8_t scanCode = 0;
  std::string text;
};

Key Ordinary(char ch) {
  return {static_cast<uint8_t>(ch), 0, std::string(1, ch)};
}

Key Extended(uint8_t scanCode) {
  return {0, scanCode, std::string{'\0', static_cast<char>(scanCode)}};
}

// A mouse key longer than one character stands for the extended key of its last character.
Key FromMouseKey(const std::string& field) {
  if (field.size() > 1) return Extended(static_cast<uint8_t>(field.back()));
  return Ordinary(field.empty() ? '\0' : field[0]);
}

// The empty gauge cell is the frame's own vertical line; frames without one leave it undrawn.
char EmptyGaugeGlyph(int frameStyle) {
  switch (frameStyle) {
    case 1:
    case 4:
      return '\xB3';
    case 2:
    case 3:
      return '\xBA';
    default:
      return '\0';
  }
}

// The state of one modal selection: what the caller passed and the working values derived from
// it. Results go straight into the caller's variables held here.
struct PickList {
  bool mouse;
  const PickItems& items;
  std::span<int16_t> tagged;
  int tagLimit;
  int64_t& tagCount;
  int topRow, leftCol, width;
  int windowAttr, textAttr, cursorAttr, taggedAttr, taggedCursorAttr;
  const std::string& hotKeys;
  bool closeOnLimit, numbering, gauge;

  int64_t n = 0;
  int visibleRows = 0;
  int rightCol = 0, bottomRow = 0;
  int64_t topItem = 0;
  int cursorRow = 0;
  int counterAttr = 0;
  char emptyGlyph = '\0';
  std::array<Key, 3> mouseKeys{};
  std::string rowText{};  // reused, so a redraw allocates nothing

  int64_t CursorEntry() const { return topItem + cursorRow - 1; }
  bool InList(int64_t k) const { return k >= 1 && k <= n; }
  // A flag array shorter than the list leaves the rest untagged and untaggable.
  bool HasFlag(int64_t k) const { return k >= 1 && k <= static_cast<int64_t>(tagged.size()); }
  bool IsTagged(int64_t k) const { return HasFlag(k) && tagged[k - 1] != 0; }

  void DrawEntries();
  void DrawGauge();
  void DrawTagCounter();
  void Redraw();
  bool ReadInput(Key& key);
  bool Move(uint8_t scanCode);
  enum class Effect { kNone, kRedraw, kClose };
  Effect ToggleTag();
  void UntagAll();
};

void PickList::DrawEntries() {
  if (width <= 0) return;
  for (int i = 1; i <= visibleRows; ++i) {
    int64_t k = topItem + i - 1;
    // Rows of a position beyond the list stay as the window left them.
    if (!InList(k)) continue;
    std::string_view entry = items.get(k);
    rowText.assign(entry.substr(0, static_cast<std::size_t>(width)));
    rowText.resize(static_cast<std::size_t>(width), ' ');
    bool cursor = i == cursorRow;
    int attr =
        IsTagged(k) ? (cursor ? taggedCursorAttr : taggedAttr) : (cursor ? cursorAttr : textAttr);
    PrintAt(rowText, topRow + i - 1, leftCol, attr);
  }
}

// Fills the track from the top in proportion to the cursor entry's place in the whole list.
void PickList::DrawGauge() {
  int trackLength = visibleRows - 2;
  if (trackLength <= 0) return;
  int64_t fill = n > 0 ? CursorEntry() * trackLength / n : 0;
  // A position beyond the list must not spill the fill over the down arrow.
  int filled = static_cast<int>(std::clamp<int64_t>(fill, 0, trackLength));
  int col = rightCol + 1;
  for (int r = 1; r <= filled; ++r) {
    PrintAt(std::string(1, kGaugeFill), topRow + r, col, windowAttr);
  }
  if (emptyGlyph == '\0') return;
  for (int r = filled + 1; r <= trackLength; ++r) {
    PrintAt(std::string(1, emptyGlyph), topRow + r, col, windowAttr);
  }
}

void PickList::DrawTagCounter() {
  std::string counter = "[Tags:" + RightOf("   " + IntToStr(static_cast<int>(tagCount)), 3) + "]";
  PrintAt(counter, bottomRow + 1, rightCol - StrLen(counter), windowAttr);
}

void PickList::Redraw() {
  if (numbering && visibleRows >= 1) {
    std::string number = "[" + RightOf("000" + IntToStr(static_cast<int>(CursorEntry())), 4) + "]";
    PrintAt(number, bottomRow + 1, rightCol - 6, counterAttr);
  }
  DrawEntries();
  if (gauge) DrawGauge();
  if (tagLimit > 1 && !numbering) DrawTagCounter();
}

// One poll of the keyboard and the mouse; false when nothing that counts as a key arrived.
bool PickList::ReadInput(Key& key) {
  int ch = 0, scan = 0, left = 0, right = 0;
  PollInput(mouse ? -1 : 0, ch, scan, left, right);
  if (left != 0 || right != 0) {
    // A second look one tick later catches the other button of a two-button press.
    WaitTicks(1);
    int moreLeft = 0, moreRight = 0;
    MouseReleases(moreLeft, moreRight);
    int index = (left != 0 || moreLeft != 0 ? 1 : 0) + (right != 0 || moreRight != 0 ? 2 : 0);
    key = mouseKeys[static_cast<std::size_t>(index - 1)];
    return true;
  }
  if (ch != 0) {
    key = Ordinary(static_cast<char>(ch));
    return true;
  }
  if (scan != 0) {
    key = Extended(static_cast<uint8_t>(scan));
    return true;
  }
  if (!mouse) return false;
  int row = 0, col = 0;
  MouseGetPosition(row, col);
  if (row == topRow) return false;
  key = Extended(row > topRow ? kScanDown : kScanUp);
  MouseSetPosition(topRow, leftCol);
  return true;
}

// Applies a cursor key; true when it is one. The caller redraws only when the position changed.
bool PickList::Move(uint8_t scanCode) {
  switch (scanCode) {
    case kScanUp:
      if (cursorRow > 1) {
        --cursorRow;
      } else if (topItem > 1) {
        --topItem;
      }
      return true;
    case kScanDown:
      if (CursorEntry() < n) {
        if (cursorRow < visibleRows) {
          ++cursorRow;
        } else {
          ++topItem;
        }
      }
      return true;
    case kScanPgUp:
      if (topItem > visibleRows) {
        topItem -= visibleRows;
      } else if (topItem > 1) {
        topItem = 1;
      } else {
        cursorRow = 1;
      }
      return true;
    case kScanPgDn:
      if (topItem + visibleRows - 1 == n) {
        cursorRow = visibleRows;
      } else {
        topItem += visibleRows;
        cursorRow = 1;
      }
      if (topItem + visibleRows - 1 > n) {
        topItem = n - visibleRows + 1;
        cursorRow = 1;
      }
      return true;
    case kScanCtrlHome:
      topItem = 1;
      cursorRow = n == 0 ? 0 : 1;
      return true;
    case kScanCtrlEnd:
      topItem = std::max<int64_t>(n - visibleRows + 1, 1);
      cursorRow = visibleRows;
      return true;
    case kScanHome:
      cursorRow = 1;
      return true;
    case kScanEnd:
      cursorRow = visibleRows;
      return true;
    default:
      return false;
  }
}

PickList::Effect PickList::ToggleTag() {
  int64_t k = CursorEntry();
  if (!InList(k) || !HasFlag(k)) return Effect::kNone;
  int16_t& flag = tagged[static_cast<std::size_t>(k - 1)];
  if (tagLimit == -1 && flag != 0) {
    flag = 0;
    --tagCount;
    return Effect::kRedraw;
  }
  // A count already past the limit (the caller's) still allows no further tag.
  if (flag == 0 && tagLimit > 0 && tagCount >= tagLimit) return Effect::kNone;
  if (flag != 0) {
    flag = 0;
    --tagCount;
  } else {
    flag = -1;
    ++tagCount;
  }
  if (closeOnLimit && tagLimit > 0 && tagCount == tagLimit) return Effect::kClose;
  return Effect::kRedraw;
}

void PickList::UntagAll() {
  tagCount = 0;
  std::size_t count = std::min(static_cast<std::size_t>(n), tagged.size());
  std::fill(tagged.begin(), tagged.begin() + static_cast<std::ptrdiff_t>(count), int16_t{0});
}

}  // namespace

PickItems ItemsOf(std::span<const std::string_view> texts, Encoding encoding) {
  return {static_cast<int64_t>(texts.size()),
          [texts](int64_t k) { return texts[static_cast<std::size_t>(k - 1)]; }, encoding};
}

void RunPickList(int mousePresent, const PickItems& items, std::span<int16_t> tagged, int tagLimit,
                 int64_t& tagCount, int topRow, int leftCol, int width, int maxRows,
                 int& frameStyle, int windowAttr, int textAttr, int cursorAttr, int taggedAttr,
                 int taggedCursorAttr, int& explode, int& shadow, int titleColor,
                 std::string& title, std::string& resultKey, const std::string& hotKeys,
                 const std::string& mouseKeys, ListPosition& position, int closeOnLimit,
                 int blinkMode, int numbering, int gauge) {
  PickList list{.mouse = mousePresent != 0,
                .items = items,
                .tagged = tagged,
                .tagLimit = tagLimit,
                .tagCount = tagCount,
                .topRow = topRow,
                .leftCol = leftCol,
                .width = width,
                .windowAttr = windowAttr,
                .textAttr = textAttr,
                .cursorAttr = cursorAttr,
                .taggedAttr = taggedAttr,
                .taggedCursorAttr = taggedCursorAttr,
                .hotKeys = hotKeys,
                .closeOnLimit = closeOnLimit != 0,
                .numbering = numbering != 0,
                .gauge = gauge != 0};

  FlushKeyboard();
  if (list.mouse) {
    int left = 0, right = 0;
    MouseReleases(left, right);
    MouseSetLimits(topRow - 1, leftCol, topRow + 1, leftCol);
    MouseSetPosition(topRow, leftCol);
    for (int field = 1; field <= 3; ++field) {
      int start = 0, len = 0;
      FieldBounds(mouseKeys, kMouseKeyDelimiter, field, start, len);
      std::string text = len > 0 ? mouseKeys.substr(static_cast<std::size_t>(start - 1),
                                                    static_cast<std::size_t>(len))
                                 : std::string(1, '\0');
      list.mouseKeys[static_cast<std::size_t>(field - 1)] = FromMouseKey(text);
    }
  }

  list.n = items.count;
  if (list.closeOnLimit && tagLimit > 0 && tagCount >= tagLimit) return;

  list.visibleRows = static_cast<int>(std::min<int64_t>(maxRows, list.n));
  list.rightCol = leftCol + width - 1;
  list.bottomRow = topRow + list.visibleRows - 1;
  if (position.topItem != 0) {
    list.topItem = position.topItem;
    list.cursorRow = position.cursorRow;
  } else {
    list.topItem = 1;
    list.cursorRow = list.n == 0 ? 0 : 1;
  }

  int foreground = 0, background = 0;
  SplitAttr(windowAttr, foreground, background, blinkMode);
  list.counterAttr = MakeAttr(titleColor, background);
  DrawWindow(topRow, leftCol, list.bottomRow, list.rightCol, frameStyle, "", foreground, background,
             explode, shadow, titleColor, title);
  list.emptyGlyph = EmptyGaugeGlyph(frameStyle);
  // An empty list has no rows for the arrows to stand beside; they would cover the corners.
  if (list.gauge && list.visibleRows >= 1) {
    int arrowAttr = MakeAttr(std::max(foreground, background), std::min(foreground, background));
    PrintAt(std::string(1, kArrowUp), topRow, list.rightCol + 1, arrowAttr);
    PrintAt(std::string(1, kArrowDown), list.bottomRow, list.rightCol + 1, arrowAttr);
  }
  list.Redraw();

  Key key;
  bool hotKey = false;
  for (;;) {
    if (!list.ReadInput(key)) continue;
    if (key.charCode == kSpace && (tagLimit > 0 || tagLimit == -1)) {
      PickList::Effect effect = list.ToggleTag();
      if (effect == PickList::Effect::kClose) break;
      if (effect == PickList::Effect::kRedraw) list.Redraw();
      continue;
    }
    if (key.charCode == 'U' || key.charCode == 'u') {
      list.UntagAll();
      list.Redraw();
      continue;
    }
    int64_t oldTop = list.topItem;
    int oldRow = list.cursorRow;
    if (key.charCode == 0 && list.Move(key.scanCode)) {
      if (list.topItem != oldTop || list.cursorRow != oldRow) list.Redraw();
      continue;
    }
    UpperCaseInPlace(key.text);
    if (FindWild(1, hotKeys, key.text) != 0) {
      hotKey = true;
      break;
    }
  }

  if (list.mouse) MouseSetLimits(1, 1, 25, 80);
  position.topItem = list.topItem;
  position.cursorRow = list.cursorRow;
  resultKey = hotKey ? key.text : "";
}
