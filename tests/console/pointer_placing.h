// Placing and confining the console's pointer, as a mouse driver lets a program do: the tests set
// up with these where the pointer stands and the limits the mouse services keep it within. Each
// first takes the report the device has made (MouseGetPosition), as the services do, so that a
// report made before the pointer was placed never shows up after it.
#pragma once

#include <algorithm>

#include "console/console.h"
#include "console/mouse.h"

// Keeps the pointer within its limits.
inline void KeepPointerWithinLimits(PointerState& p) {
  p.row = std::clamp(p.row, p.top, p.bottom);
  p.col = std::clamp(p.col, p.left, p.right);
}

// Places the pointer (kept within its limits) until the terminal next reports it.
inline void MouseSetPosition(int row, int col) {
  int reportedRow = 0, reportedCol = 0;
  MouseGetPosition(reportedRow, reportedCol);
  PointerState& p = TheConsole().pointer;
  p.row = row;
  p.col = col;
  KeepPointerWithinLimits(p);
}

// Confines the pointer to the rectangle; a range given the wrong way round is turned round.
inline void MouseSetLimits(int top, int left, int bottom, int right) {
  int reportedRow = 0, reportedCol = 0;
  MouseGetPosition(reportedRow, reportedCol);
  PointerState& p = TheConsole().pointer;
  p.top = std::min(top, bottom);
  p.bottom = std::max(top, bottom);
  p.left = std::min(left, right);
  p.right = std::max(left, right);
  KeepPointerWithinLimits(p);
}
