/*
 * Checks the text-screen services on an in-memory device: printing, filling, saving and restoring
 * rectangles, attributes, palette, row modes and console lines. A test draws through the services,
 * then reads the cells back with the screen-text helpers or looks at the console's video state.
 * Rows and columns count from 1, and rectangle bounds are inclusive. Each test gets a new device
 * and console, so nothing drawn carries over to the next.
 */
#include "services/screen.h"

#include <gtest/gtest.h>

#include "services/memory_device.h"
#include "support/screen_text.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  // Declared ahead of the scope that refers to it, so it is destroyed after it.
  MemoryDevice device;
  ConsoleScope scope{device};
};

TEST_F(ScreenTest, PrintAtWritesWrapsAndKeepsAttributes) {
  FillRect(1, 1, 25, 80, 0x17);
  // Six letters fit in columns 75 to 80, and the other four continue at column 1 of row 4.
  PrintAt("ABCDEFGHIJ", 3, 75, 0x4F);
  EXPECT_EQ(RowText(3, 75, 80), "ABCDEF");
  EXPECT_EQ(RowText(4, 1, 5), "GHIJ ");
  EXPECT_EQ(RowAttrs(4, 1, 5), "4F 4F 4F 4F 17");
  PrintAt("xy", 4, 1, kKeepAttr);
  EXPECT_EQ(RowText(4, 1, 3), "xyI");
  EXPECT_EQ(RowAttrs(4, 1, 2), "4F 4F");
  // An empty text touches no cell, so the attribute 0 given here must not appear.
  PrintAt("", 4, 1, 0x00);
  EXPECT_EQ(CellAttr(4, 1), 0x4F);
}

TEST_F(ScreenTest, WritesPastTheGridAreDropped) {
  // Row 50 has room for 80 of the 200 characters. The other 120 fall behind the last cell.
  PrintAt(std::string(200, 'z'), 50, 1, 0x07);
  EXPECT_EQ(RowText(50), std::string(80, 'z'));
  FillRect(49, 70, 60, 90, 0x70);
  EXPECT_EQ(CellAttr(50, 80), 0x70);
  EXPECT_EQ(CellAttr(50, 69), 0x07);
  PrintAt("abc", 0, -5, 0x07);  // before the first cell: nothing written, nothing read
}

TEST_F(ScreenTest, FillRectWithKeepBlanksCharactersOnly) {
  PrintAt("HELLO", 2, 2, 0x1E);
  FillRect(2, 2, 2, 4, kKeepAttr);
  EXPECT_EQ(RowText(2, 1, 7), "    LO ");
  EXPECT_EQ(RowAttrs(2, 2, 4), "1E 1E 1E");
}

TEST_F(ScreenTest, SaveAndRestoreRoundTrip) {
  // Each row gets its own letter and attribute, 'B' with 1 up to 'Z' with 25, so a restore that
  // lands in the wrong row is noticed.
  for (int r = 1; r <= 25; ++r) PrintAt(std::string(80, static_cast<char>('A' + r)), r, 1, r);
  SavedRect saved;
  SaveRect(5, 10, 8, 30, saved);
  // Rows 5 to 8 and columns 10 to 30, both ends counted, give 4 by 21 cells.
  EXPECT_EQ(saved.size(), 4u * 21u);
  auto before = ScreenRows(1, 25);
  FillRect(1, 1, 25, 80, 0x70);
  // Sets the attributes to 0 as well, so the right ones can come back only from the saved cells.
  SetRectAttr(5, 10, 8, 30, 0x00);
  RestoreRect(5, 10, 8, 30, saved);
  for (int r = 5; r <= 8; ++r) {
    // The saved rows and their strings count from 0, hence row r - 1 and offset 9 for column 10.
    EXPECT_EQ(RowText(r, 10, 30), before[static_cast<std::size_t>(r - 1)].substr(9, 21));
    EXPECT_EQ(CellAttr(r, 10), r);
  }
  EXPECT_EQ(CellAttr(4, 10), 0x70);
}

TEST_F(ScreenTest, ImageOfTheWholeScreenRestoresUnchanged) {
  // Two bytes a cell, character then attribute: 25 * 80 * 2 = 4000.
  ScreenImage image(4000, 0);
  ImagePrintAt("picture", 0x1F, 1, 1, image);
  ImageSetAttr(image, 2, 1, 25, 80, 0x2E);
  ImagePrintAt("help", 0x30, 25, 77, image);
  RestoreRect(1, 1, 25, 80, image);
  EXPECT_EQ(RowText(1, 1, 8), "picture ");
  // The word ends in column 7. Column 8 still holds the zero bytes the image began with, which
  // read back as a blank with attribute 0.
  EXPECT_EQ(RowAttrs(1, 7, 8), "1F 00");
  EXPECT_EQ(CellAttr(2, 1), 0x2E);
  EXPECT_EQ(RowText(25, 77, 80), "help");
  SavedRect saved;
  SaveRect(1, 1, 25, 80, saved);
  // Has to hold before the loop, which reads two image bytes for each saved cell.
  ASSERT_EQ(saved.size() * 2, image.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    ASSERT_EQ(saved[i], (Cell{image[2 * i], image[2 * i + 1], 0})) << "cell " << i;
  }
}

TEST_F(ScreenTest, AttributesSplitAndJoin) {
  // Foreground plus 16 times background: 15 + 8 * 16 = 143. A background of 16 does not fit in the
  // four bits and becomes 0.
  EXPECT_EQ(MakeAttr(15, 8), 143);
  EXPECT_EQ(MakeAttr(3, 14), 227);
  EXPECT_EQ(MakeAttr(15, 16), 15);
  int fg = 0, bg = 0;
  SplitAttr(143, fg, bg, 0);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 8);
  // A non-zero last argument leaves out the top bit of the background, so 8 becomes 0.
  SplitAttr(143, fg, bg, 1);
  EXPECT_EQ(bg, 0);
}

TEST_F(ScreenTest, CopyBytesForwardAndBackward) {
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CopyBytes(data, data + 2, 4, 0);  // forwards over an overlap smears, as a byte loop does
  EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 7, 8}));
  uint8_t back[6] = {1, 2, 3, 4, 5, 6};
  // For the backward copy both pointers name the last byte, not the first: 4, 3, 2, 1 are written
  // from index 5 down to 2.
  CopyBytes(back + 3, back + 5, 4, 1);  // downwards from the last bytes: a clean shift right
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4}));
}

TEST_F(ScreenTest, PaletteRefusesRegistersAbove15) {
  // The register is passed by reference and comes back as -1 when refused, so it has to be set
  // again before the next call.
  int16_t reg = 16, colour = 5;
  SetPaletteRegister(reg, colour);
  EXPECT_EQ(reg, -1);
  EXPECT_EQ(TheConsole().video.palette[0], 0);
  reg = 3;
  colour = 62;
  SetPaletteRegister(reg, colour);
  EXPECT_EQ(TheConsole().video.palette[3], 62);
}

TEST(ScreenRows, TextRowsSwitchOnlyWhenTheDisplayHasTheRows) {
  MemoryDevice device(50);
  ConsoleScope scope(device);
  // Turned off first, so that the check below can see the mode set turn it on.
  SetBlink(0);
  // Being within the 50 available rows is not enough: 40 is refused and the display keeps its 25.
  SetTextRows(40, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  SetTextRows(50, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  EXPECT_TRUE(TheConsole().video.blink);  // the mode set turned blinking back on
  device.SetAvailableRows(30);
  SetTextRows(43, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  SetTextRows(25, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
}

TEST(ScreenAdapter, ColourAndMonochromeDisplays) {
  MemoryDevice colour(25, true);
  {
    ConsoleScope scope(colour);
    EXPECT_EQ(DetectAdapter(), 7);
  }
  MemoryDevice mono(25, false);
  ConsoleScope scope(mono);
  EXPECT_EQ(DetectAdapter(), 6);
}

TEST_F(ScreenTest, ConsoleLinesAndClear) {
  ClearConsole();
  ConsoleWriteLine("Invalid command-line parameter ");
  ConsoleWriteLine("second");
  EXPECT_EQ(RowText(1, 1, 31), "Invalid command-line parameter ");
  EXPECT_EQ(RowText(2, 1, 6), "second");
  int row = 0, col = 0;
  GetCursorPosition(row, col);
  // Each line written moves the cursor to column 1 of the next row, so two lines from the top end
  // on row 3.
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(CellAttr(1, 1), 7);
}

}  // namespace
