#include "ui/window.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"

namespace {

constexpr char kShade = '\xB0';

// The eight characters of a frame, by style.
struct FrameChars {
  char topLeft, top, topRight;
  char left, right;
  char bottomLeft, bottom, bottomRight;
};

FrameChars CharsOf(int style, char glyph) {
  switch (style) {
    case 1:
      return {'\xDA', '\xC4', '\xBF', '\xB3', '\xB3', '\xC0', '\xC4', '\xD9'};
    case 2:
      return {'\xC9', '\xCD', '\xBB', '\xBA', '\xBA', '\xC8', '\xCD', '\xBC'};
    case 3:
      return {'\xD6', '\xC4', '\xB7', '\xBA', '\xBA', '\xD3', '\xC4', '\xBD'};
    case 4:
      return {'\xD5', '\xCD', '\xB8', '\xB3', '\xB3', '\xD4', '\xCD', '\xBE'};
    case 5:
      return {'\xDC', '\xDC', '\xDC', '\xDD', '\xDE', '\xDF', '\xDF', '\xDF'};
    case 6:
      return {glyph, glyph, glyph, glyph, glyph, glyph, glyph, glyph};
    default:
      return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  }
}

// What a shadow code asks for.
struct Shadow {
  bool right = false;  // beside the right edge instead of the left
  bool shade = false;  // overwrite with the light shade instead of only recolouring
  int attr = 0;
};

Shadow ShadowOf(int code) {
  if (code == -1) return {false, false, 0};
  if (code == -2) return {false, false, 8};
  if (code < 0) return {true, false, code % 2 != 0 ? 0 : 8};
  if (code < 256) return {false, true, code};
  return {true, true, (code - 256) % 256};
}

// PrintAt limited to the 80 columns: a line that reaches past either edge loses the cells
// outside instead of running on into the row before or after.
void PrintInColumns(std::string_view text, int row, int col, int attr) {
  int64_t first = std::max<int64_t>(col, 1);
  int64_t last =
      std::min<int64_t>(int64_t{col} + static_cast<int64_t>(text.size()) - 1, kScreenColumns);
  if (first > last) return;
  PrintAt(text.substr(static_cast<std::size_t>(first - col),
                      static_cast<std::size_t>(last - first + 1)),
          row, static_cast<int>(first), attr);
}

void DrawShadow(const WindowRect& r, int code) {
  Shadow s = ShadowOf(code);
  int side = s.right ? r.right + 2 : r.left - 3;
  int stripRow = r.bottom + 2;
  if (!s.shade) {
    int stripFirst = s.right ? r.left + 1 : r.left - 2;
    int stripLast = s.right ? r.right + 3 : r.right - 1;
    SetRectAttr(r.top, side, stripRow, side + 1, s.attr);
    SetRectAttr(stripRow, stripFirst, stripRow, stripLast, s.attr);
    return;
  }
  for (int row = r.top; row <= stripRow; ++row) PrintInColumns("\xB0\xB0", row, side, s.attr);
  int width = std::max(r.right - r.left + 1, 0);
  PrintInColumns(std::string(static_cast<std::size_t>(width) + 2, kShade), stripRow,
                 s.right ? r.left + 1 : r.left - 2, s.attr);
}

// How every step of one window is drawn.
struct Frame {
  int style;  // 0-6, after the fallback for an unusable glyph
  char glyph;
  int frameAttr;
  int titleAttr;
  const std::string& title;
  Encoding titleEncoding;
  int shadow;
};

void DrawOnce(const WindowRect& r, const Frame& frame) {
  FrameChars c = CharsOf(frame.style, frame.glyph);
  std::size_t inner = static_cast<std::size_t>(std::max(r.right - r.left + 1, 0));
  int width = static_cast<int>(inner);

  std::string top = c.topLeft + std::string(inner, c.top) + c.topRight;
  int start = frame.style == 6 ? 3 : 2;
  int room = width - (frame.style == 6 ? 4 : 3);
  int64_t titleColumns = TextColumns(frame.title, frame.titleEncoding);
  bool titled = !frame.title.empty() && titleColumns <= room;
  if (titled) {
    // The decoration goes into the line; the title's own cells follow as text of its encoding.
    const std::string blank(static_cast<std::size_t>(titleColumns), ' ');
    std::string decorated = frame.style == 6 ? " " + blank + " " : "[" + blank + "]";
    top.replace(static_cast<std::size_t>(start - 1), decorated.size(), decorated);
  }
  PrintInColumns(top, r.top - 1, r.left - 1, frame.frameAttr);
  if (titled) {
    PrintText({.text = frame.title,
               .encoding = frame.titleEncoding,
               .row = r.top - 1,
               .col = r.left - 1 + start,
               .columns = static_cast<int>(titleColumns),
               .attr = frame.titleAttr});
  }

  std::string middle = c.left + std::string(inner, ' ') + c.right;
  for (int row = r.top; row <= r.bottom; ++row) {
    PrintInColumns(middle, row, r.left - 1, frame.frameAttr);
  }
  std::string bottom = c.bottomLeft + std::string(inner, c.bottom) + c.bottomRight;
  PrintInColumns(bottom, r.bottom + 1, r.left - 1, frame.frameAttr);

  if (frame.shadow != 0) DrawShadow(r, frame.shadow);
}

// One step of an edge towards its place, never past it.
int Approach(int current, int target, int step) {
  return current > target ? std::max(current - step, target) : std::min(current + step, target);
}

}  // namespace

std::vector<WindowRect> ExplodeSteps(int top, int left, int bottom, int right) {
  const WindowRect target{top, left, bottom, right};
  int hw = (right - left + 1) / 2;
  int hh = (bottom - top + 1) / 2;
  WindowRect current{top + hh, left + hw, bottom - hh, right - hw};
  std::vector<WindowRect> steps;
  // Every edge moves towards its target, so the growth ends even for a rectangle given upside
  // down; and the target is always drawn, even when the start already equals it.
  do {
    current.left = Approach(current.left, left, 3);
    current.right = Approach(current.right, right, 3);
    current.top = Approach(current.top, top, 1);
    current.bottom = Approach(current.bottom, bottom, 1);
    steps.push_back(current);
  } while (!(current == target));
  return steps;
}

void DrawWindow(Window& w) {
  if (w.frameStyle < 0 || w.frameStyle > 6) w.frameStyle = 0;
  // Style 6 needs exactly one glyph to draw with; without one the frame is left blank.
  int style = w.frameStyle == 6 && w.frameGlyph.size() != 1 ? 0 : w.frameStyle;
  char glyph = w.frameGlyph.empty() ? ' ' : w.frameGlyph[0];
  const int frameAttr = MakeAttr(w.foreground, w.background);
  const Frame frame{
      .style = style,
      .glyph = glyph,
      .frameAttr = frameAttr,
      .titleAttr = w.titleColor != -1 ? MakeAttr(w.titleColor, w.background) : frameAttr,
      .title = w.title,
      .titleEncoding = w.titleEncoding,
      .shadow = w.shadow};
  if (w.explode == -1) {
    for (const WindowRect& step : ExplodeSteps(w.top, w.left, w.bottom, w.right)) {
      DrawOnce(step, frame);
    }
  } else {
    DrawOnce({w.top, w.left, w.bottom, w.right}, frame);
  }
  w.title.clear();
  w.shadow = 0;
  w.explode = 0;
}
