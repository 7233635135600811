// The window engine: a frame around an inner rectangle, the inside blanked, a title on the top
// line, a shadow, and an optional growth out of the centre. It only draws.
#pragma once

#include <string>
#include <vector>

// Draws the window around rows top..bottom, columns left..right (the frame lies one cell
// outside). frameStyle 0-6 (any other value is drawn and written back as 0); frameGlyph is the
// character of style 6. The frame takes MakeAttr(foreground, background); the title text takes
// MakeAttr(titleColor, background) unless titleColor is -1, and is shown only when it fits, never
// cut. explode -1 grows the window out of its centre. On return title is "", shadow and explode 0.
// Cells that fall outside the 80 columns are left out rather than running on into the next row.
void DrawWindow(int top, int left, int bottom, int right, int& frameStyle,
                const std::string& frameGlyph, int foreground, int background, int& explode,
                int& shadow, int titleColor, std::string& title);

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
