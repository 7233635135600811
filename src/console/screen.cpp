#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/console.h"
#include "text/cp437.h"

namespace {

constexpr int kCells = kScreenColumns * kGridRows;
constexpr int kImagePitch = 160;
constexpr int kConsoleAttr = 7;

VideoMemory& Video() {
  return TheConsole().video;
}

// Cell number of (row, col), or -1 when it lies outside the grid. Columns past 80 run on into
// the next row, as consecutive video memory does.
long CellIndex(long row, long col) {
  long index = (row - 1) * kScreenColumns + (col - 1);
  return (index < 0 || index >= kCells) ? -1 : index;
}

template <class Visit>
void ForEachCell(int top, int left, int bottom, int right, Visit visit) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      if (col < 1 || col > kScreenColumns) continue;
      long index = CellIndex(row, col);
      if (index >= 0) visit(Video().cells[index]);
    }
  }
}

// At most this many code points of one character reach a cell: its base and the first marks
// that join it, as many as a terminal cell holds. The text keeps them all; a character of
// thousands of marks cannot fill the cluster table.
constexpr std::size_t kMaxClusterPoints = 5;

// Characters that reorder the text around them on a terminal that lays out bidirectional text:
// never sent, so that no saying can change how the rest of the screen reads.
bool IsBidiControl(char32_t cp) {
  return cp == 0x61C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

char32_t ClusterGlyph(const std::u32string& text, GlyphClusters& clusters) {
  auto found = clusters.numbers.find(text);
  if (found != clusters.numbers.end()) return kGlyphCluster + found->second;
  if (clusters.texts.size() >= GlyphClusters::kMaxClusters) return text[0];
  const auto number = static_cast<uint32_t>(clusters.texts.size());
  clusters.texts.push_back(text);
  clusters.numbers.emplace(text, number);
  return kGlyphCluster + number;
}

// The cell that shows one character of UTF-8 text (its base and the marks that join it). A
// control character shows as its CP437 glyph, a C1 control or a line separator as U+FFFD, and
// a mark with no base on a dotted circle; no control code point reaches the terminal.
Cell Utf8Cell(std::string_view bytes, uint8_t attr, GlyphClusters& clusters) {
  std::size_t length = 0;
  const char32_t base = DecodeUtf8(bytes, 0, length);
  const bool control = base < 0x20 || base == 0x7F;
  if (control && length == bytes.size()) return Cell{static_cast<uint8_t>(base), attr, 0};
  std::u32string shown;
  if (control) {
    shown += Cp437ToUnicode(static_cast<uint8_t>(base));
  } else if ((base >= 0x80 && base <= 0x9F) || base == 0x2028 || base == 0x2029) {
    shown += U'\uFFFD';  // C1 controls and the line and paragraph separators
  } else if (CharColumns(base) == 0) {
    shown += U'\u25CC';
    if (!IsBidiControl(base)) shown += base;
  } else {
    shown += base;
  }
  for (std::size_t at = length; at < bytes.size() && shown.size() < kMaxClusterPoints;) {
    const char32_t mark = DecodeUtf8(bytes, at, length);
    at += length;
    if (!IsBidiControl(mark)) shown += mark;
  }
  if (shown.size() == 1) return Cell{' ', attr, shown[0]};
  return Cell{' ', attr, ClusterGlyph(shown, clusters)};
}

void ScrollConsoleUp() {
  VideoMemory& v = Video();
  int rows = v.displayRows;
  std::copy(v.cells.begin() + kScreenColumns, v.cells.begin() + rows * kScreenColumns,
            v.cells.begin());
  for (int col = 0; col < kScreenColumns; ++col)
    v.cells[(rows - 1) * kScreenColumns + col] = Cell{' ', kConsoleAttr};
}

}  // namespace

int DetectAdapter() {
  Console& c = TheConsole();
  if (c.adapterCode == 0) c.adapterCode = (c.device && c.device->HasColor()) ? 7 : 6;
  return c.adapterCode;
}

int MakeAttr(int foreground, int background) {
  return static_cast<int>(static_cast<unsigned>(foreground + 16 * background) % 256u);
}

void SplitAttr(int attribute, int& foreground, int& background, int blinkMode) {
  foreground = attribute % 16;
  background = attribute / 16;
  if (blinkMode != 0) background %= 8;
}

void PrintAt(std::string_view text, int row, int col, int attribute) {
  long start = static_cast<long>(row - 1) * kScreenColumns + (col - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    long index = start + static_cast<long>(i);
    if (index < 0) continue;
    if (index >= kCells) break;
    Cell& cell = Video().cells[index];
    cell.ch = static_cast<uint8_t>(text[i]);
    cell.glyph = 0;
    if (attribute != kKeepAttr) cell.attr = static_cast<uint8_t>(attribute);
  }
}

void FillRect(int top, int left, int bottom, int right, int attribute) {
  ForEachCell(top, left, bottom, right, [&](Cell& cell) {
    cell.ch = ' ';
    cell.glyph = 0;
    if (attribute != kKeepAttr) cell.attr = static_cast<uint8_t>(attribute);
  });
}

void SetRectAttr(int top, int left, int bottom, int right, int attribute) {
  ForEachCell(top, left, bottom, right,
              [&](Cell& cell) { cell.attr = static_cast<uint8_t>(attribute); });
}

void SaveRect(int top, int left, int bottom, int right, SavedRect& buffer) {
  long rows = std::max(0, bottom - top + 1);
  long cols = std::max(0, right - left + 1);
  buffer.assign(static_cast<std::size_t>(rows * cols), Cell{});
  std::size_t at = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col, ++at) {
      long index = (col >= 1 && col <= kScreenColumns) ? CellIndex(row, col) : -1;
      if (index >= 0) buffer[at] = Video().cells[index];
    }
  }
}

void RestoreRect(int top, int left, int bottom, int right, const SavedRect& buffer) {
  std::size_t at = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col, ++at) {
      if (at >= buffer.size()) return;
      long index = (col >= 1 && col <= kScreenColumns) ? CellIndex(row, col) : -1;
      if (index >= 0) Video().cells[index] = buffer[at];
    }
  }
}

void RestoreRect(int top, int left, int bottom, int right, const ScreenImage& image) {
  std::size_t at = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col, at += 2) {
      if (at + 1 >= image.size()) return;
      long index = (col >= 1 && col <= kScreenColumns) ? CellIndex(row, col) : -1;
      if (index >= 0) Video().cells[index] = Cell{image[at], image[at + 1]};
    }
  }
}

std::size_t PrintText(const TextRun& run) {
  // Cells past column 80 are not there to write: the run ends at the screen's edge, so that its
  // cut and its mark fall where they show.
  const int columns = std::min(run.columns, kScreenColumns + 1 - run.col);
  if (columns <= 0) return 0;
  const auto attr = static_cast<uint8_t>(run.attr);
  // The cells the run shows, laid out first and written after.
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(columns));
  const int room = columns - (run.markLeft ? 1 : 0);
  if (run.markLeft) cells.push_back(Cell{kMoreLeftMark, attr, 0});
  std::size_t at = 0, lastSize = 0;
  int used = 0;
  bool cut = false;
  while (at < run.text.size()) {
    const TextChar ch = NextChar(run.text, at, run.encoding);
    if (used + ch.columns > room) {
      cut = true;
      break;
    }
    const std::string_view bytes = run.text.substr(ch.at, ch.size);
    cells.push_back(run.encoding == Encoding::kCp437 ? Cell{static_cast<uint8_t>(bytes[0]), attr, 0}
                                                     : Utf8Cell(bytes, attr, *Video().clusters));
    if (ch.columns == 2) cells.push_back(Cell{' ', attr, kGlyphWideRight});
    used += ch.columns;
    at += ch.size;
    lastSize = ch.size;
  }
  const bool textToTheEnd = static_cast<int>(cells.size()) == columns;
  while (static_cast<int>(cells.size()) < columns) cells.push_back(Cell{run.fill, attr, 0});
  if (cut && run.markRight) {
    // The mark takes the last column, and a wide character whose right half it covers goes.
    if (cells.back().glyph == kGlyphWideRight && cells.size() >= 2) {
      cells[cells.size() - 2] = Cell{' ', attr, 0};
    }
    cells.back() = Cell{kMoreRightMark, attr, 0};
    if (textToTheEnd) at -= lastSize;  // the character under the mark does not show
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const long col = run.col + static_cast<long>(i);
    if (col < 1) continue;
    const long index = CellIndex(run.row, col);
    if (index < 0) continue;
    Cell& target = Video().cells[index];
    const uint8_t keep = target.attr;
    target = cells[i];
    // The right half of a wide character whose left half lies off the screen shows nothing.
    if (col == 1 && target.glyph == kGlyphWideRight) target = Cell{' ', cells[i].attr, 0};
    if (run.attr == kKeepAttr) target.attr = keep;
  }
  return at;
}

void ImageSetAttr(ScreenImage& image, int top, int left, int bottom, int right, int attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      long offset = static_cast<long>(row - 1) * kImagePitch + 2L * (col - 1) + 1;
      if (offset < 0 || offset >= static_cast<long>(image.size())) continue;
      image[static_cast<std::size_t>(offset)] = static_cast<uint8_t>(attribute);
    }
  }
}

void ImagePrintAt(std::string_view text, int attribute, int row, int col, ScreenImage& image) {
  long start = static_cast<long>(row - 1) * kImagePitch + 2L * (col - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    long offset = start + 2L * static_cast<long>(i);
    if (offset < 0) continue;
    if (offset + 1 >= static_cast<long>(image.size())) break;
    image[static_cast<std::size_t>(offset)] = static_cast<uint8_t>(text[i]);
    image[static_cast<std::size_t>(offset) + 1] = static_cast<uint8_t>(attribute);
  }
}

void CopyBytes(const uint8_t* source, uint8_t* destination, std::size_t count, int backward) {
  if (count == 0) return;
  if (backward != 0) {
    for (std::size_t i = 0; i < count; ++i) *(destination - i) = *(source - i);
  } else {
    for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
  }
}

void SetBlink(int blink) {
  DetectAdapter();
  Video().blink = blink != 0;
}

void SetPaletteRegister(int16_t& reg, int16_t& colour) {
  DetectAdapter();
  if (reg < 0 || reg > 15) {
    reg = -1;
    return;
  }
  Video().palette[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(colour & 0x3F);
}

void SetTextRows(int rows, int /*reset*/) {
  Console& c = TheConsole();
  DetectAdapter();
  if (rows != 24 && rows != 25 && rows != 43 && rows != 50) return;
  if (!c.device || c.device->AvailableRows() < rows) return;
  VideoMemory& v = c.video;
  v.displayRows = rows;
  v.cells.fill(Cell{' ', kConsoleAttr});
  v.blink = true;
  v.palette = VideoMemory{}.palette;
}

bool TakeDisplayResize() {
  Console& c = TheConsole();
  if (c.device) c.device->Pump(c.input, 0);
  return std::exchange(c.input.resized, false);
}

void HideCursor() {
  Video().cursor.startLine |= 0x20;
}

void SetCursorPosition(int row, int col) {
  Video().cursor.row = row;
  Video().cursor.col = col;
}

void GetCursorPosition(int& row, int& col) {
  row = Video().cursor.row;
  col = Video().cursor.col;
}

void SetCursorShape(int startLine, int endLine) {
  Video().cursor.startLine = startLine;
  Video().cursor.endLine = endLine;
}

void GetCursorShape(int& startLine, int& endLine) {
  startLine = Video().cursor.startLine;
  endLine = Video().cursor.endLine;
}

void ConsoleWrite(std::string_view text) {
  CursorState& cur = Video().cursor;
  for (char ch : text) {
    if (ch == '\n') {
      cur.col = 1;
      if (++cur.row > Video().displayRows) {
        ScrollConsoleUp();
        cur.row = Video().displayRows;
      }
      continue;
    }
    if (cur.col > kScreenColumns) ConsoleWrite("\n");
    long index = CellIndex(cur.row, cur.col);
    if (index >= 0) Video().cells[index] = Cell{static_cast<uint8_t>(ch), kConsoleAttr, 0};
    ++cur.col;
  }
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

void ClearConsole() {
  FillRect(1, 1, Video().displayRows, kScreenColumns, kConsoleAttr);
  SetCursorPosition(1, 1);
}
