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

// A whole-width screen off-screen: rows of 80 cells, 160 bytes per row, character then attribute.
// A saved rectangle uses the same two-byte cell layout, row by row with no gaps, so a saved
// rectangle of columns 1 to 80 is byte for byte an image of those rows.
using ScreenImage = std::vector<uint8_t>;
using SavedRect = std::vector<uint8_t>;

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
// Copies cells from buffer back into the rectangle; buffer may be a ScreenImage. Cells the
// buffer does not hold are left alone.
void RestoreRect(int top, int left, int bottom, int right, const std::vector<uint8_t>& buffer);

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
// Switches the display to 25, 43 or 50 rows when the display has that many; otherwise nothing.
// A switch that happens resets the adapter as a mode set does: the screen is blanked, blinking
// is back on and the palette at its defaults. Reports nothing.
void SetTextRows(int rows, int reset);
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
