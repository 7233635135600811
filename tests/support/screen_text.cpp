/*
 * Turns grid cells back into strings, either from the live console through At or from a frame
 * passed in. The plain-text readers look only at a cell's character byte, while the UTF-8 readers
 * share Utf8Of, which looks at its glyph first. Rows and columns count from 1 throughout, and
 * nothing here checks their range.
 */
#include "support/screen_text.h"

#include <cstdio>

#include "console/console.h"
#include "text/cp437.h"
#include "text/text.h"

namespace {
const Cell& At(int row, int col) {
  // The cells lie row after row: with 80 columns, row 2, column 3 is index 80 + 3 - 1 = 82.
  return TheConsole().video.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1)];
}

std::string Utf8Of(const VideoMemory& video, int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) {
    const Cell& cell = video.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1)];
    if (cell.glyph == kGlyphWideRight) continue;
    // Glyph 0 marks a cell whose text is just its CP437 byte; higher values are either an index
    // into the frame's own clusters, offset by kGlyphCluster, or the code point itself.
    if (cell.glyph == 0) {
      AppendUtf8(text, Cp437ToUnicode(cell.ch));
    } else if (cell.glyph >= kGlyphCluster) {
      for (char32_t cp : video.clusters->texts.at(cell.glyph - kGlyphCluster)) AppendUtf8(text, cp);
    } else {
      AppendUtf8(text, cell.glyph);
    }
  }
  return text;
}
}  // namespace

std::string RowText(int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) {
    uint8_t ch = At(row, col).ch;
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text;
}

std::string RowAttrs(int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", At(row, col).attr);
    if (col > first) text += ' ';
    text += hex;
  }
  return text;
}

int CellAttr(int row, int col) {
  return At(row, col).attr;
}
int CellChar(int row, int col) {
  return At(row, col).ch;
}

std::vector<std::string> ScreenRows(int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(RowText(row));
  return rows;
}

std::string RowUtf8(int row, int first, int last) {
  return Utf8Of(TheConsole().video, row, first, last);
}

std::string FrameRowUtf8(const VideoMemory& frame, int row, int first, int last) {
  return Utf8Of(frame, row, first, last);
}

std::string FrameRowText(const VideoMemory& frame, int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) {
    uint8_t ch = frame.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1)].ch;
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text;
}

bool AnyFrameShows(const std::vector<VideoMemory>& frames, const std::string& text, int row) {
  for (const VideoMemory& frame : frames) {
    // Row 0 runs the loop over 1..kGridRows, while row 5 runs it for 5 alone. Each row is searched
    // separately, so text that wraps onto the next row is not found.
    for (int r = row == 0 ? 1 : row; r <= (row == 0 ? kGridRows : row); ++r)
      if (FrameRowText(frame, r).find(text) != std::string::npos) return true;
  }
  return false;
}
