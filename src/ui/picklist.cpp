#include "ui/picklist.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "console/timing.h"
#include "text/cp437.h"
#include "text/strings.h"
#include "ui/window.h"

namespace {

constexpr char kMouseKeyDelimiter[] = "\xFF";
constexpr char kGaugeFill = '\xB1';
constexpr char kArrowUp = 24;
constexpr char kArrowDown = 25;
constexpr uint8_t kSpace = 32;

// A key as the list handles it: its character code (0 for an extended key), its scan code (0
// for an ordinary key) and its text (one character, or NUL followed by the scan code). `typed`
// is the code point of a key the terminal sent as text; a letter CP437 lacks has only that.
struct Key {
  uint8_t charCode = 0;
  uint8_t scanCode = 0;
  std::string text;
  char32_t typed = 0;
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

// The state of one modal selection: the caller's record, its items and flags, and the working
// values derived from them. Results go straight into the caller's record.
struct Selection {
  PickList& call;
  const PickItems& items;
  std::span<int16_t> tagged;

  int64_t n = 0;
  int visibleRows = 0;
  int rightCol = 0, bottomRow = 0;
  int64_t topItem = 0;
  int cursorRow = 0;
  int counterAttr = 0;
  char emptyGlyph = '\0';
  std::array<Key, 3> mouseKeys{};
  int wheelSteps = 0;     // read from the mouse and not yet acted on
  std::string rowText{};  // reused, so a redraw allocates nothing

  int64_t CursorEntry() const { return topItem + cursorRow - 1; }
  bool InList(int64_t k) const { return k >= 1 && k <= n; }
  // A flag array shorter than the list leaves the rest untagged and untaggable.
  bool HasFlag(int64_t k) const { return k >= 1 && k <= static_cast<int64_t>(tagged.size()); }
  bool IsTagged(int64_t k) const { return HasFlag(k) && tagged[k - 1] != 0; }

  void TakeMouseKeys();
  void DrawFrame();
  void DrawEntries();
  void DrawGauge();
  void DrawTagCounter();
  void Redraw();
  bool ReadInput(Key& key);
  bool PointAtClickedRow();
  bool IsHotKey(Key& key) const;
  char32_t Initial(int64_t k) const;
  bool JumpTo(char32_t initial);
  bool Move(uint8_t scanCode);
  enum class Effect { kNone, kRedraw, kClose };
  Effect ToggleTag();
  void UntagAll();
};

void Selection::TakeMouseKeys() {
  for (int field = 1; field <= 3; ++field) {
    int start = 0, len = 0;
    FieldBounds(call.mouseKeys, kMouseKeyDelimiter, field, start, len);
    std::string text = len > 0 ? call.mouseKeys.substr(static_cast<std::size_t>(start - 1),
                                                       static_cast<std::size_t>(len))
                               : std::string(1, '\0');
    mouseKeys[static_cast<std::size_t>(field - 1)] = FromMouseKey(text);
  }
}

void Selection::DrawFrame() {
  int foreground = 0, background = 0;
  SplitAttr(call.windowAttr, foreground, background, call.blinkMode ? -1 : 0);
  counterAttr = MakeAttr(call.titleColor, background);
  Window window{.top = call.topRow,
                .left = call.leftCol,
                .bottom = bottomRow,
                .right = rightCol,
                .frameStyle = call.frameStyle,
                .foreground = foreground,
                .background = background,
                .explode = call.explode,
                .shadow = call.shadow,
                .titleColor = call.titleColor,
                .title = std::move(call.title),
                .titleEncoding = call.titleEncoding};
  DrawWindow(window);
  call.frameStyle = window.frameStyle;
  call.explode = window.explode;
  call.shadow = window.shadow;
  call.title = std::move(window.title);
  emptyGlyph = EmptyGaugeGlyph(call.frameStyle);
  // An empty list has no rows for the arrows to stand beside; they would cover the corners.
  if (call.gauge && visibleRows >= 1) {
    int arrowAttr = MakeAttr(std::max(foreground, background), std::min(foreground, background));
    PrintAt(std::string(1, kArrowUp), call.topRow, rightCol + 1, arrowAttr);
    PrintAt(std::string(1, kArrowDown), bottomRow, rightCol + 1, arrowAttr);
  }
}

void Selection::DrawEntries() {
  if (call.width <= 0) return;
  for (int i = 1; i <= visibleRows; ++i) {
    int64_t k = topItem + i - 1;
    // Rows of a position beyond the list stay as the window left them.
    if (!InList(k)) continue;
    bool cursor = i == cursorRow;
    int attr = IsTagged(k) ? (cursor ? call.taggedCursorAttr : call.taggedAttr)
                           : (cursor ? call.cursorAttr : call.textAttr);
    const std::string_view entry = items.get(k);
    const int row = call.topRow + i - 1;
    if (items.encoding == Encoding::kUtf8) {
      PrintText({.text = entry,
                 .encoding = Encoding::kUtf8,
                 .row = row,
                 .col = call.leftCol,
                 .columns = call.width,
                 .attr = attr,
                 .markRight = call.markRight});
      continue;
    }
    // A CP437 entry is a byte a column: the row is cut and padded in place, which keeps a key
    // in a long list as quick as one whole-row write.
    const auto width = static_cast<std::size_t>(call.width);
    rowText.assign(entry.substr(0, width));
    rowText.resize(width, ' ');
    if (call.markRight && entry.size() > width) rowText.back() = static_cast<char>(kMoreRightMark);
    PrintAt(rowText, row, call.leftCol, attr);
  }
}

// Fills the track from the top in proportion to the cursor entry's place in the whole list.
void Selection::DrawGauge() {
  int trackLength = visibleRows - 2;
  if (trackLength <= 0) return;
  int64_t fill = n > 0 ? CursorEntry() * trackLength / n : 0;
  // A position beyond the list must not spill the fill over the down arrow.
  int filled = static_cast<int>(std::clamp<int64_t>(fill, 0, trackLength));
  int col = rightCol + 1;
  for (int r = 1; r <= filled; ++r) {
    PrintAt(std::string(1, kGaugeFill), call.topRow + r, col, call.windowAttr);
  }
  if (emptyGlyph == '\0') return;
  for (int r = filled + 1; r <= trackLength; ++r) {
    PrintAt(std::string(1, emptyGlyph), call.topRow + r, col, call.windowAttr);
  }
}

void Selection::DrawTagCounter() {
  std::string counter =
      "[Tags:" + RightOf("   " + IntToStr(static_cast<int>(call.tagCount)), 3) + "]";
  PrintAt(counter, bottomRow + 1, rightCol - StrLen(counter), call.windowAttr);
}

void Selection::Redraw() {
  if (call.numbering && visibleRows >= 1) {
    const int64_t entry = items.numberOf ? items.numberOf(CursorEntry()) : CursorEntry();
    std::string number = "[" + RightOf("000" + IntToStr(static_cast<int>(entry)), 4) + "]";
    PrintAt(number, bottomRow + 1, rightCol - 6, counterAttr);
  }
  DrawEntries();
  if (call.gauge) DrawGauge();
  if (call.tagLimit > 1 && !call.numbering) DrawTagCounter();
}

// A left click counts only on a list row: the bar moves to the row under the pointer first.
// False when the pointer is outside every row.
bool Selection::PointAtClickedRow() {
  int row = 0, col = 0;
  MouseGetPosition(row, col);
  if (row < call.topRow || row > bottomRow || col < call.leftCol || col > rightCol) return false;
  const int clickedRow = row - call.topRow + 1;
  if (!InList(topItem + clickedRow - 1)) return false;
  if (clickedRow != cursorRow) {
    cursorRow = clickedRow;
    Redraw();
  }
  return true;
}

// One poll of the keyboard and the mouse; false when nothing that counts as a key arrived.
bool Selection::ReadInput(Key& key) {
  if (wheelSteps != 0) {
    key = Extended(wheelSteps > 0 ? kScanDown : kScanUp);
    wheelSteps += wheelSteps > 0 ? -1 : 1;
    return true;
  }
  const PolledInput polled = PollInput(call.mousePresent ? -1 : 0);
  const int ch = polled.key, scan = polled.extKey, left = polled.leftClicks,
            right = polled.rightClicks;
  if (left != 0 || right != 0) {
    // A second look one tick later catches the other button of a two-button press.
    WaitTicks(1);
    int moreLeft = 0, moreRight = 0;
    MouseReleases(moreLeft, moreRight);
    int index = (left != 0 || moreLeft != 0 ? 1 : 0) + (right != 0 || moreRight != 0 ? 2 : 0);
    if (index == 1 && !PointAtClickedRow()) return false;
    key = mouseKeys[static_cast<std::size_t>(index - 1)];
    return true;
  }
  if (ch != 0) {
    key = Ordinary(static_cast<char>(ch));
    key.typed = polled.text;
    return true;
  }
  if (scan != 0) {
    key = Extended(static_cast<uint8_t>(scan));
    return true;
  }
  if (polled.text != 0 && call.jumpToInitial) {
    key = Key{.charCode = 0, .scanCode = 0, .text = {}, .typed = polled.text};
    return true;
  }
  if (call.mousePresent) MouseWheel(wheelSteps);
  return false;
}

// True when the key ends the list. An ordinary key's letter is upper-cased first (the key's text
// then stays so): the scan byte of an extended key (Alt+1 is 120, a lower-case "x") must not
// turn it into another key (Shift+F5 is 88, "X").
bool Selection::IsHotKey(Key& key) const {
  if (key.charCode != 0) UpperCaseInPlace(key.text);
  return FindWild(1, call.hotKeys, key.text) != 0 ||
         std::ranges::find(call.exactKeys, key.text) != call.exactKeys.end();
}

// The first character of entry k, case folded; 0 for an empty entry.
char32_t Selection::Initial(int64_t k) const {
  const std::string_view entry = items.get(k);
  if (entry.empty()) return 0;
  return FoldCase(CharCodePoint(entry, TextChar{.at = 0}, items.encoding));
}

// Moves the bar to the next entry after the cursor entry, round to the first, that begins with
// `initial` (case folded), scrolling only when it is not shown. False when none does.
bool Selection::JumpTo(char32_t initial) {
  for (int64_t step = 1; step <= n; ++step) {
    const int64_t k = (std::max<int64_t>(CursorEntry(), 1) - 1 + step) % n + 1;
    if (Initial(k) != initial) continue;
    if (k < topItem || k >= topItem + visibleRows)
      topItem = std::min(k, std::max<int64_t>(n - visibleRows + 1, 1));
    cursorRow = static_cast<int>(k - topItem + 1);
    return true;
  }
  return false;
}

// Applies a cursor key; true when it is one. The caller redraws only when the position changed.
bool Selection::Move(uint8_t scanCode) {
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

Selection::Effect Selection::ToggleTag() {
  int64_t k = CursorEntry();
  if (!InList(k) || !HasFlag(k)) return Effect::kNone;
  int16_t& flag = tagged[static_cast<std::size_t>(k - 1)];
  const int limit = call.tagLimit;
  int64_t& count = call.tagCount;
  if (limit == -1 && flag != 0) {
    flag = 0;
    --count;
    return Effect::kRedraw;
  }
  // A count already past the limit (the caller's) still allows no further tag.
  if (flag == 0 && limit > 0 && count >= limit) return Effect::kNone;
  if (flag != 0) {
    flag = 0;
    --count;
  } else {
    flag = -1;
    ++count;
  }
  if (call.closeOnLimit && limit > 0 && count == limit) return Effect::kClose;
  return Effect::kRedraw;
}

void Selection::UntagAll() {
  call.tagCount = 0;
  std::size_t count = std::min(static_cast<std::size_t>(n), tagged.size());
  std::fill(tagged.begin(), tagged.begin() + static_cast<std::ptrdiff_t>(count), int16_t{0});
}

}  // namespace

PickItems ItemsOf(std::span<const std::string_view> texts, Encoding encoding) {
  return {static_cast<int64_t>(texts.size()),
          [texts](int64_t k) { return texts[static_cast<std::size_t>(k - 1)]; }, encoding};
}

void RunPickList(PickList& call, const PickItems& items, std::span<int16_t> tagged) {
  Selection list{.call = call, .items = items, .tagged = tagged};
  call.resized = false;

  // Keys typed while the caller worked or the list was drawn are read in order, not dropped.
  if (call.mousePresent) {
    int left = 0, right = 0, steps = 0;
    MouseReleases(left, right);
    MouseWheel(steps);
    list.TakeMouseKeys();
  }

  list.n = items.count;
  if (call.closeOnLimit && call.tagLimit > 0 && call.tagCount >= call.tagLimit) return;

  list.visibleRows = static_cast<int>(std::min<int64_t>(call.maxRows, list.n));
  list.rightCol = call.leftCol + call.width - 1;
  list.bottomRow = call.topRow + list.visibleRows - 1;
  if (call.position.topItem != 0) {
    list.topItem = call.position.topItem;
    list.cursorRow = call.position.cursorRow;
  } else {
    list.topItem = 1;
    list.cursorRow = list.n == 0 ? 0 : 1;
  }
  list.DrawFrame();
  list.Redraw();

  Key key;
  bool hotKey = false;
  for (;;) {
    if (TakeDisplayResize()) {
      call.resized = true;
      break;
    }
    if (!list.ReadInput(key)) continue;
    if (key.charCode == kSpace && (call.tagLimit > 0 || call.tagLimit == -1)) {
      Selection::Effect effect = list.ToggleTag();
      if (effect == Selection::Effect::kClose) break;
      if (effect == Selection::Effect::kRedraw) list.Redraw();
      continue;
    }
    if (call.jumpToInitial && (key.charCode != 0 || key.typed != 0)) {
      const char32_t typed = key.typed != 0 ? key.typed : Cp437ToUnicode(key.charCode);
      const bool initial = (typed >= '0' && typed <= '9') || IsLetterChar(typed);
      if (initial && (key.charCode == 0 || !list.IsHotKey(key))) {
        if (list.JumpTo(FoldCase(typed))) list.Redraw();
        continue;
      }
    }
    // A character CP437 lacks, with neither a code nor a scan code, is no command.
    if (key.typed != 0 && key.charCode == 0 && key.scanCode == 0) continue;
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
    if (list.IsHotKey(key)) {
      hotKey = true;
      break;
    }
  }

  call.position.topItem = list.topItem;
  call.position.cursorRow = list.cursorRow;
  call.resultKey = hotKey ? key.text : "";
}
