#include "shell/main_screen.h"

#include <algorithm>

#include "config/colorscheme.h"
#include "console/console.h"
#include "console/screen.h"

namespace {

constexpr int kPictureRows = 25;
constexpr int kShortRows = 24;
// A cell takes two bytes, so a row of 80 columns takes 160 and 25 rows take 4000.
constexpr std::size_t kRowBytes = 2 * kScreenColumns;

std::size_t RowBytes(int rows) {
  return static_cast<std::size_t>(rows) * kRowBytes;
}

int SlotAttr(const ShellState& state, ColorSlotIndex slot) {
  return state.colors.slots[slot].attr;
}

// Copies rows first to last of the picture into the image, from row `to` on.
void CopyRows(const ScreenImage& picture, int first, int last, ScreenImage& image, int to) {
  // Rows count from 1: row 12 starts at byte 11 * 160 = 1760. The image must already have its full
  // size, as the copy does not grow it.
  CopyBytes(picture.data() + RowBytes(first - 1), image.data() + RowBytes(to - 1),
            RowBytes(last - first + 1), 0);
}

void ColourImage(ScreenImage& image, int rows, int background, int help) {
  ImageSetAttr(image, 1, 1, rows, kScreenColumns, background);
  ImageSetAttr(image, rows, 1, rows, kScreenColumns, help);
}

// The finished image: every cell in the background colour, the help line on the last row.
void FinishImage(const ShellState& state, ScreenImage& image, int rows) {
  // The background goes on first, because it covers the last row too and would otherwise wipe out
  // the help line's colour.
  ImageSetAttr(image, 1, 1, rows, kScreenColumns, SlotAttr(state, kBackgroundColor));
  ImagePrintAt(state.menuHelpLine, SlotAttr(state, kHelpLineColor), rows, 1, image);
}

const ScreenImage& MainImage(const ShellState& state) {
  if (state.currentRows > kPictureRows) return state.imageTall;
  return state.currentRows == kShortRows ? state.image24 : state.image25;
}

}  // namespace

int NormalScreenRows(int availableRows) {
  return availableRows == kShortRows ? kShortRows : kPictureRows;
}

std::string BuildMenuHelpLine(int adapterCode) {
  std::string line = "  Select option then <Enter>/ClickL  ";
  line += adapterCode > 3 ? "F2=ExtScreen  " : "       ";
  line += "1..0=Chg Colors  <Esc>=Quit";
  // The text is 78 characters with the F2 entry and 71 without, so this pads it to the full row.
  line.resize(kScreenColumns, ' ');
  return line;
}

void BuildBackgroundImages(ShellState& state, const ScreenImage& screenFile) {
  state.image25 = screenFile;
  state.image25.resize(RowBytes(kPictureRows), 0);
  if (state.maxScreenRows > kPictureRows) {
    state.imageTall.assign(RowBytes(state.maxScreenRows), 0);
    CopyRows(state.image25, 1, 10, state.imageTall, 1);
    CopyRows(state.image25, 12, 23, state.imageTall, 25);
    FinishImage(state, state.imageTall, state.maxScreenRows);
  }
  // The display may become one of exactly 24 rows, or stop being one, at any time.
  state.image24.assign(RowBytes(kShortRows), 0);
  CopyRows(state.image25, 1, 10, state.image24, 1);
  CopyRows(state.image25, 12, 24, state.image24, 11);
  FinishImage(state, state.image24, kShortRows);
  FinishImage(state, state.image25, kPictureRows);
}

void RecolourBackgroundImages(ShellState& state) {
  const int background = SlotAttr(state, kBackgroundColor);
  const int help = SlotAttr(state, kHelpLineColor);
  ColourImage(state.image25, kPictureRows, background, help);
  ColourImage(state.image24, kShortRows, background, help);
  if (state.maxScreenRows > kPictureRows)
    ColourImage(state.imageTall, state.maxScreenRows, background, help);
}

namespace {

// Switches the display to `rows` and the program with it; false when the display cannot show
// them. The switch resets the adapter, so blinking and the palette are set again.
bool SwitchRows(ShellState& state, int rows) {
  SetTextRows(rows, state.rowsSwitchGiven);
  if (TheConsole().video.displayRows != rows) return false;
  state.currentRows = rows;
  SetBlink(0);
  ApplyPalette(state.colors.palette);
  return true;
}

}  // namespace

bool ToggleScreenRows(ShellState& state) {
  if (state.maxScreenRows <= state.normalRows) return true;
  const int rows = state.maxScreenRows + state.normalRows - state.currentRows;
  // A display that cannot show the rows keeps its size, and so does the program.
  if (!SwitchRows(state, rows)) return false;
  RedrawMainScreen(state);
  return true;
}

bool FollowDisplaySize(ShellState& state) {
  ConsoleDevice* device = TheConsole().device;
  const int available = device != nullptr ? device->AvailableRows() : kPictureRows;
  state.normalRows = NormalScreenRows(available);
  const bool tall = state.currentRows > kPictureRows;
  const int rows = tall && available >= state.currentRows ? state.currentRows : state.normalRows;
  // A display of fewer rows than even the normal screen cannot switch: it holds the program
  // until it grows, and the resize then is followed.
  return rows != state.currentRows && SwitchRows(state, rows);
}

void ShowMainImage(const ShellState& state) {
  HideCursor();
  RestoreRect(1, 1, state.currentRows, kScreenColumns, MainImage(state));
}

void RedrawMainScreen(ShellState& state) {
  std::fill(state.menuTagged.begin(), state.menuTagged.end(), 0);
  state.menuPosition = ListPosition{};
  ShowMainImage(state);
}

void SaveWholeScreen(ShellState& state) {
  SaveRect(1, 1, state.currentRows, kScreenColumns, state.screenSave);
}

// currentRows must be the same as at the save, since both calls take the height of the rectangle
// from it.
void RestoreWholeScreen(ShellState& state) {
  RestoreRect(1, 1, state.currentRows, kScreenColumns, state.screenSave);
}
