// Text screen services: the only way the program touches the display. They write cells of the
// grid (video memory), save and restore rectangles, build off-screen images, and drive the
// adapter controls (blink, palette, rows, cursor). Coordinates count from 1; rectangles are
// top, left, bottom, right, inclusive. Writes that fall past the grid are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "text/text.h"

// A whole-width screen off-screen: rows of 80 cells, 160 bytes per row, character then attribute.
using ScreenImage = std::vector<uint8_t>;
// A saved rectangle: its cells row by row with no gaps, the characters of UTF-8 text included.
using SavedRect = std::vector<Cell>;

// Attribute value that makes PrintAt and FillRect keep each cell's attribute.
constexpr int kKeepAttr = 255;

// The display adapter code: 7 (VGA colour) on a colour display, 6 (VGA monochrome) otherwise.
// Detected on the first call and cached for the run.
int DetectAdapter();

// (foreground + 16 * background) mod 256, no range checks.
int MakeAttr(int foreground, int background);
// attribute mod 16 and attribute div 16; with blinkMode non-zero the background is mod 8.
void SplitAttr(int attribute, int& foreground, int& background, int blinkMode);

// Writes text into consecutive cells from (row, col), running on into the next row past column
// 80. Attribute 255 keeps each cell's attribute. Empty text changes nothing.
void PrintAt(std::string_view text, int row, int col, int attribute);
// Blanks every cell of the rectangle in the attribute (255: characters only).
void FillRect(int top, int left, int bottom, int right, int attribute);
// Gives every cell of the rectangle the attribute; characters stay. 255 is stored like any value.
void SetRectAttr(int top, int left, int bottom, int right, int attribute);
// Copies the rectangle's cells into buffer (resized to fit).
void SaveRect(int top, int left, int bottom, int right, SavedRect& buffer);
// Copies cells from buffer back into the rectangle. Cells the buffer does not hold are left
// alone.
void RestoreRect(int top, int left, int bottom, int right, const SavedRect& buffer);
// The same from an image (its rows of 160 bytes, character then attribute).
void RestoreRect(int top, int left, int bottom, int right, const ScreenImage& image);

// What shows in the first or last column given to a text that goes on beyond it.
constexpr uint8_t kMoreLeftMark = 0x11;   // the CP437 triangle pointing left
constexpr uint8_t kMoreRightMark = 0x10;  // the CP437 triangle pointing right

// A text to write into one row of cells, in the encoding of the file it comes from.
struct TextRun {
  std::string_view text;
  Encoding encoding = Encoding::kCp437;
  int row = 1, col = 1;
  int columns = 0;         // the cells it is given; the columns after the text take `fill`
  int attr = 7;            // kKeepAttr keeps each cell's attribute
  uint8_t fill = ' ';      // a CP437 character
  bool markLeft = false;   // the text goes on before its first character: kMoreLeftMark first
  bool markRight = false;  // show kMoreRightMark in the last column when the text does not fit
};
// Writes the run: each character as it shows (a CP437 byte as its glyph; a UTF-8 character as
// itself, two cells for a wide one, a mark joined to its base, a control character as its CP437
// glyph, a C1 control as U+FFFD), cut before the first character that does not fit; a run that
// reaches past column 80 ends there. Cells outside columns 1 to 80 are left alone. A CP437 run
// writes exactly what PrintAt of its text, cut or padded with `fill` to its columns, writes.
// Returns the number of bytes of text shown.
std::size_t PrintText(const TextRun& run);

// In the image, every cell of the rectangle takes the attribute; the screen is not touched.
void ImageSetAttr(ScreenImage& image, int top, int left, int bottom, int right, int attribute);
// Writes text with the attribute into the image from (row, col); the screen is not touched.
void ImagePrintAt(std::string_view text, int attribute, int row, int col, ScreenImage& image);
// Copies count bytes. Forwards from the two starts, or with backward set downwards from the two
// given positions, which are then the last bytes of the ranges.
void CopyBytes(const uint8_t* source, uint8_t* destination, std::size_t count, int backward);

// 0: bit 7 of an attribute selects bright backgrounds; non-zero: bit 7 blinks.
void SetBlink(int blink);
// Sets palette register 0-15 to a 6-bit rgbRGB colour. A register above 15 is refused by
// writing -1 into it; the adapter then keeps its palette.
void SetPaletteRegister(int16_t& reg, int16_t& colour);
// Switches the display to 24, 25, 43 or 50 rows when the display has that many; otherwise
// nothing. 24 is the 25-row screen on a terminal of exactly 24 rows.
// A switch that happens resets the adapter as a mode set does: the screen is blanked, blinking
// is back on and the palette at its defaults. Reports nothing.
void SetTextRows(int rows, int reset);
// True once after the display's size changed (the terminal was resized), taking what input has
// arrived; reading resets it. The program then lays its screen out for AvailableRows again.
bool TakeDisplayResize();
// Makes the cursor invisible; its position stays.
void HideCursor();

// Cursor placement and shape for the line editor and the text console.
void SetCursorPosition(int row, int col);
void GetCursorPosition(int& row, int& col);
void SetCursorShape(int startLine, int endLine);
void GetCursorShape(int& startLine, int& endLine);

// The text console used before the screen is built and after it is gone: writes text at the
// cursor in light grey on black, a line break moving to column 1 of the next row (the rows
// scroll up past the last one).
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);
// Blanks the displayed rows in light grey on black and puts the cursor at the top left.
void ClearConsole();
