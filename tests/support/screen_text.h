// Reading the grid back in tests: rows of characters and rows of attributes as strings, so that
// a failing comparison shows the screen.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// The characters of row `row`, columns first..last, as CP437 bytes (NUL shown as a blank).
std::string RowText(int row, int first = 1, int last = 80);
// The attributes of row `row`, columns first..last, each as two hex digits joined by blanks.
std::string RowAttrs(int row, int first = 1, int last = 80);
// The attribute of one cell.
int CellAttr(int row, int col);
// The character code of one cell.
int CellChar(int row, int col);
// Rows first..last of the screen as text.
std::vector<std::string> ScreenRows(int first, int last);

// Row `row`, columns first..last, as UTF-8, as a UTF-8 terminal shows it: a CP437 cell as its
// glyph (NUL as a blank), a cell of a character of its own as that character, a cluster whole,
// and the right half of a wide character skipped (its left half shows it).
std::string RowUtf8(int row, int first = 1, int last = 80);
// The same for a grid the device presented.
std::string FrameRowUtf8(const VideoMemory& frame, int row, int first = 1, int last = 80);

// The text of row `row` in a grid the device presented.
std::string FrameRowText(const VideoMemory& frame, int row, int first = 1, int last = 80);
// True when some presented frame shows text somewhere on row `row` (any row when row is 0).
bool AnyFrameShows(const std::vector<VideoMemory>& frames, const std::string& text, int row = 0);
