#include "support/screen_text.h"

#include <cstdio>

#include "services/console.h"

namespace {
const Cell& At(int row, int col) {
  return TheConsole().video.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1)];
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
    for (int r = row == 0 ? 1 : row; r <= (row == 0 ? kGridRows : row); ++r)
      if (FrameRowText(frame, r).find(text) != std::string::npos) return true;
  }
  return false;
}
