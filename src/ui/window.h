// The window engine: a frame around an inner rectangle, the inside blanked, a title on the top
// line, a shadow, and an optional growth out of the centre. It only draws.
#pragma once

#include <string>
#include <vector>

#include "text/text.h"

// One window to draw: what the caller sets, and the options the drawing consumes.
struct Window {
  // The inner rectangle, rows and columns from 1, inclusive; the frame lies one cell outside.
  int top = 1, left = 1, bottom = 1, right = 1;
  // 0 blanks, 1 single lines, 2 double, 3 double verticals, 4 double horizontals, 5 half
  // blocks, 6 frameGlyph all round. In/out: any other value is drawn and written back as 0.
  int frameStyle = 1;
  std::string frameGlyph{};            // the one character of style 6
  int foreground = 7, background = 0;  // frame and inside: MakeAttr(foreground, background)
  // Consumed (0 on return): -1 grows the window out of its centre, anything else draws it once.
  int explode = 0;
  // Consumed (0 on return): 0 none; -1, -2 recolour the cells on the left (attribute 0, 8);
  // -3 and below on the right (0 for odd codes, 8 for even); 1-255 light shade on the left in
  // that attribute; 256 and above light shade on the right in the code minus 256.
  int shadow = 0;
  int titleColor = -1;  // foreground of the title text; -1: the frame's own attribute
  // Consumed ("" on return): shown on the top line only when it fits whole, never cut.
  std::string title{};
  Encoding titleEncoding = Encoding::kCp437;  // the title's width counts its columns
};

// Draws the window and resets its consumed options. Cells that fall outside the 80 columns are
// left out rather than running on into the next row. Reports nothing.
void DrawWindow(Window& window);

// An inner window rectangle, rows and columns inclusive.
struct WindowRect {
  int top;
  int left;
  int bottom;
  int right;
  bool operator==(const WindowRect&) const = default;
};

// The rectangles the growth draws one after the other, the last being the target: from the
// centre outwards by 3 columns and 1 row a step.
std::vector<WindowRect> ExplodeSteps(int top, int left, int bottom, int right);
