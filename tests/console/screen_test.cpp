/*
 * Exercises the text screen calls by drawing with them and then reading the cells back as text,
 * attributes or UTF-8. A MemoryDevice stands in for the display, and a ConsoleScope over it must
 * be alive while TheConsole() and the drawing calls are used. Rows and columns count from 1, and
 * rectangles are given as top, left, bottom, right with both ends included. The later tests cover
 * PrintText, whose result is the number of bytes of the text it showed, not the number of cells it
 * filled.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_device.h"
#include "support/screen_text.h"

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so no test sees the device or scope of
// another.
class ScreenTest : public ::testing::Test {
 protected:
  MemoryDevice device;
  // Declared after device because members are built in order and destroyed in reverse: the scope
  // must begin after its device and end before it.
  ConsoleScope scope{device};
};

TEST_F(ScreenTest, PrintAtWritesWrapsAndKeepsAttributes) {
  FillRect(1, 1, 25, 80, 0x17);
  // Columns 75 to 80 take six of the ten characters; the other four wrap to columns 1 to 4 of row
  // 4. Column 5 still has the 0x17 of the fill.
  PrintAt("ABCDEFGHIJ", 3, 75, 0x4F);
  EXPECT_EQ(RowText(3, 75, 80), "ABCDEF");
  EXPECT_EQ(RowText(4, 1, 5), "GHIJ ");
  EXPECT_EQ(RowAttrs(4, 1, 5), "4F 4F 4F 4F 17");
  PrintAt("xy", 4, 1, kKeepAttr);
  EXPECT_EQ(RowText(4, 1, 3), "xyI");
  EXPECT_EQ(RowAttrs(4, 1, 2), "4F 4F");
  // An empty text touches no cell, so even a real attribute such as 0x00 leaves the 4F in place.
  PrintAt("", 4, 1, 0x00);
  EXPECT_EQ(CellAttr(4, 1), 0x4F);
}

TEST_F(ScreenTest, WritesPastTheGridAreDropped) {
  // Row 50 is the last of the grid: 80 of the 200 characters fill it and the other 120 have
  // nowhere to go.
  PrintAt(std::string(200, 'z'), 50, 1, 0x07);
  EXPECT_EQ(RowText(50), std::string(80, 'z'));
  // The rectangle is clipped to rows 49 to 50 and columns 70 to 80, so column 69 keeps the
  // attribute of the text.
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
  // Each row gets its own letter and an attribute equal to its number (row 5 is all 'F' in
  // attribute 5), so a row restored to the wrong place would show.
  for (int r = 1; r <= 25; ++r) PrintAt(std::string(80, static_cast<char>('A' + r)), r, 1, r);
  SavedRect saved;
  SaveRect(5, 10, 8, 30, saved);
  // Rows 5 to 8 and columns 10 to 30, ends included: 4 rows of 21 cells.
  EXPECT_EQ(saved.size(), 4u * 21u);
  auto before = ScreenRows(1, 25);
  FillRect(1, 1, 25, 80, 0x70);
  // Characters and attributes are both spoiled before the restore, so it has to bring back both.
  SetRectAttr(5, 10, 8, 30, 0x00);
  RestoreRect(5, 10, 8, 30, saved);
  for (int r = 5; r <= 8; ++r) {
    EXPECT_EQ(RowText(r, 10, 30), before[static_cast<std::size_t>(r - 1)].substr(9, 21));
    EXPECT_EQ(CellAttr(r, 10), r);
  }
  EXPECT_EQ(CellAttr(4, 10), 0x70);
}

TEST_F(ScreenTest, ImageOfTheWholeScreenRestoresUnchanged) {
  // Two bytes a cell, the character and then its attribute: 25 * 80 * 2 = 4000.
  ScreenImage image(4000, 0);
  ImagePrintAt("picture", 0x1F, 1, 1, image);
  ImageSetAttr(image, 2, 1, 25, 80, 0x2E);
  ImagePrintAt("help", 0x30, 25, 77, image);
  RestoreRect(1, 1, 25, 80, image);
  EXPECT_EQ(RowText(1, 1, 8), "picture ");
  // Column 8 lies past the seven letters of "picture" and was never drawn: its zero character
  // reads as a space and its attribute is still 00.
  EXPECT_EQ(RowAttrs(1, 7, 8), "1F 00");
  EXPECT_EQ(CellAttr(2, 1), 0x2E);
  EXPECT_EQ(RowText(25, 77, 80), "help");
  SavedRect saved;
  SaveRect(1, 1, 25, 80, saved);
  // The sizes must agree before the loop, which indexes the image by the saved cells: the last
  // one, 1999, reads bytes 3998 and 3999.
  ASSERT_EQ(saved.size() * 2, image.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    ASSERT_EQ(saved[i], (Cell{image[2 * i], image[2 * i + 1], 0})) << "cell " << i;
  }
}

TEST_F(ScreenTest, AttributesSplitAndJoin) {
  // The background is the high four bits: 8 * 16 + 15 = 143 and 14 * 16 + 3 = 227. A background of
  // 16 does not fit them and comes out as 0, leaving 15.
  EXPECT_EQ(MakeAttr(15, 8), 143);
  EXPECT_EQ(MakeAttr(3, 14), 227);
  EXPECT_EQ(MakeAttr(15, 16), 15);
  int fg = 0, bg = 0;
  SplitAttr(143, fg, bg, 0);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 8);
  // With the last argument 1 the top bit no longer counts towards the background: 143 - 128 = 15,
  // which is foreground 15 on background 0.
  SplitAttr(143, fg, bg, 1);
  EXPECT_EQ(bg, 0);
}

TEST_F(ScreenTest, CopyBytesForwardAndBackward) {
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CopyBytes(data, data + 2, 4, 0);  // forwards over an overlap smears, as a byte loop does
  EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 7, 8}));
  uint8_t back[6] = {1, 2, 3, 4, 5, 6};
  // Both pointers name the last byte of their range, so 4 is moved first and each byte is read
  // before it is overwritten.
  CopyBytes(back + 3, back + 5, 4, 1);  // downwards from the last bytes: a clean shift right
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4}));
}

TEST_F(ScreenTest, PaletteRefusesRegistersAbove15) {
  int16_t reg = 16, colour = 5;
  // The register is passed by reference and comes back as -1 when refused. Entry 0 is checked as
  // well, since 16 cut to four bits would land there.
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
  // Blinking is turned off first so that the check after the switch to 50 rows can tell that the
  // switch turned it on.
  SetBlink(0);
  // The device has room for 40 rows, yet 40 is not a count the screen switches to.
  SetTextRows(40, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  SetTextRows(50, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  EXPECT_TRUE(TheConsole().video.blink);  // the mode set turned blinking back on
  // Fewer available rows do not shrink the display by themselves: it stays at 50 until a request
  // that fits, here 25, is made.
  device.SetAvailableRows(30);
  SetTextRows(43, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  SetTextRows(25, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  // A terminal of exactly 24 rows runs the 25-row screen as 24 rows.
  device.SetAvailableRows(24);
  SetTextRows(25, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25) << "25 rows do not fit: nothing changes";
  SetTextRows(24, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 24);
  // With 23 rows neither request fits, so the display keeps the 24 it had.
  device.SetAvailableRows(23);
  SetTextRows(25, 1);
  SetTextRows(24, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 24);
  device.SetAvailableRows(25);
  SetTextRows(25, 1);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
}

TEST(ScreenAdapter, ColourAndMonochromeDisplays) {
  MemoryDevice colour(25, true);
  {
    // The inner block ends this scope before the one for the monochrome device begins.
    ConsoleScope scope(colour);
    EXPECT_EQ(DetectAdapter(), 7);
  }
  MemoryDevice mono(25, false);
  ConsoleScope scope(mono);
  EXPECT_EQ(DetectAdapter(), 6);
}

// A CP437 run writes exactly what PrintAt writes of its text cut or padded to its columns.
TEST(ScreenPrintText, Cp437RunIsPrintAtOfThePaddedText) {
  struct Case {
    std::string text;
    int col, columns, attr;
    uint8_t fill;
  };
  // The cases cover padding, cutting, an empty text, control and high bytes, kept attributes, a
  // run ending exactly in column 80 (75 + 6 - 1) and a run of no columns.
  const Case cases[] = {
      {"hello", 3, 8, 0x1E, '_'},      {"hello", 3, 3, 0x1E, '_'},
      {"", 10, 4, 0x4F, 0xFA},         {"\x01\x1B\x82\xFF", 1, 6, 0x70, ' '},
      {"keep", 20, 6, kKeepAttr, '.'}, {"to the edge", 75, 6, 0x07, ' '},
      {"nothing", 5, 0, 0x07, ' '},
  };
  for (const Case& c : cases) {
    // Cut first, then padded: "hello" becomes "hello___" in 8 columns and "hel" in 3.
    std::string padded = c.text.substr(0, static_cast<std::size_t>(c.columns));
    padded.resize(static_cast<std::size_t>(c.columns), static_cast<char>(c.fill));
    std::vector<Cell> byPrintAt, byPrintText;
    std::size_t shown = 0;
    for (bool text : {false, true}) {
      MemoryDevice device;
      ConsoleScope scope(device);
      // Both passes start from the same full screen, with a different attribute on each row, so a
      // stray write or a lost kKeepAttr shows in the comparison.
      for (int r = 1; r <= 25; ++r) PrintAt(std::string(80, '#'), r, 1, r);
      if (text) {
        shown = PrintText(TextRun{.text = c.text,
                                  .row = 4,
                                  .col = c.col,
                                  .columns = c.columns,
                                  .attr = c.attr,
                                  .fill = c.fill});
      } else {
        PrintAt(padded, 4, c.col, c.attr);
      }
      auto& cells = TheConsole().video.cells;
      (text ? byPrintText : byPrintAt).assign(cells.begin(), cells.end());
    }
    EXPECT_TRUE(byPrintText == byPrintAt) << c.text << " in " << c.columns;
    // Fill is not counted: "hello" gives 5 in 8 columns and 3 in 3.
    EXPECT_EQ(shown, std::min(c.text.size(), static_cast<std::size_t>(c.columns))) << c.text;
  }
}

TEST_F(ScreenTest, Utf8RunsShowEachCharacterAsItself) {
  struct Case {
    const char* what;
    std::string text;
    int columns;
    bool markLeft, markRight;
    std::string shown;  // the cells as a UTF-8 terminal shows them
    // Bytes of the text used up, marks and fill left out; a character that shows nothing still
    // counts, so the bidi case gives 1 + 3 + 1 = 5.
    std::size_t bytes;
  };
  // A wide character needs two cells: "ab" and one more in 3 columns leaves a single cell, which
  // gets the fill. A mark takes a cell from the text, so "abcdef" in 4 columns with both marks
  // shows only "ab". Some literals are split because a hex escape would otherwise swallow a
  // following "b" as another digit.
  const Case cases[] = {
      {"accents", "Caf\xC3\xA9", 6, false, false, "Caf\xC3\xA9__", 5},
      {"a wide character",
       "a\xE4\xB8\xAD"
       "b",
       5, false, false,
       "a\xE4\xB8\xAD"
       "b_",
       5},
      {"a wide character at the edge", "ab\xE4\xB8\xAD", 3, false, false, "ab_", 2},
      {"a mark joins its base", "e\xCC\x81x", 3, false, false, "e\xCC\x81x_", 4},
      {"a mark alone shows on a circle", "\xCC\x81x", 2, false, false, "\xE2\x97\x8C\xCC\x81x", 3},
      {"controls as CP437 glyphs", "\x01\x1B\x7F", 3, false, false,
       "\xE2\x98\xBA\xE2\x86\x90\xE2\x8C\x82", 3},
      {"C1 as the replacement",
       "a\xC2\x85"
       "b",
       3, false, false,
       "a\xEF\xBF\xBD"
       "b",
       4},
      {"an invalid byte", "a\xFF", 3, false, false, "a\xEF\xBF\xBD_", 2},
      {"a bidi override never shows",
       "a\xE2\x80\xAE"
       "b",
       2, false, false, "ab", 5},
      {"cut with the right mark", "abcdef", 4, false, true, "abc\xE2\x96\xBA", 3},
      {"fits: no mark", "abcd", 4, false, true, "abcd", 4},
      {"the mark covers half a wide character",
       "ab\xE4\xB8\xAD"
       "c",
       4, false, true, "ab \xE2\x96\xBA", 2},
      {"left mark", "xyz", 3, true, false, "\xE2\x97\x84xy", 2},
      {"both marks", "abcdef", 4, true, true,
       "\xE2\x97\x84"
       "ab\xE2\x96\xBA",
       2},
  };
  for (const Case& c : cases) {
    // Clears what the last case drew, so that the blanks checked on both sides of the run belong
    // to this one.
    FillRect(1, 1, 25, 80, 0x07);
    const std::size_t bytes = PrintText(TextRun{.text = c.text,
                                                .encoding = Encoding::kUtf8,
                                                .row = 2,
                                                .col = 10,
                                                .columns = c.columns,
                                                .attr = 0x1F,
                                                .fill = '_',
                                                .markLeft = c.markLeft,
                                                .markRight = c.markRight});
    EXPECT_EQ(RowUtf8(2, 10, 9 + c.columns), c.shown) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    EXPECT_EQ(RowText(2, 9, 9), " ") << c.what;
    EXPECT_EQ(RowText(2, 10 + c.columns, 10 + c.columns), " ") << c.what << ": past the run";
    EXPECT_EQ(CellAttr(2, 9 + c.columns), 0x1F) << c.what;
  }
}

TEST_F(ScreenTest, NoControlCodePointReachesACell) {
  std::string text;
  for (char32_t cp : {U'\u0000', U'\u0009', U'\u001B', U'\u007F', U'\u0085', U'\u009B', U'\u202E',
                      U'\u2066', U'\u200F', U'a', U'\u202D', U'\u2028', U'\u2029'})
    AppendUtf8(text, cp);
  PrintText(TextRun{.text = text, .encoding = Encoding::kUtf8, .row = 1, .col = 1, .columns = 80});
  auto isControl = [](char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F;
  };
  const GlyphClusters& clusters = *TheConsole().video.clusters;
  for (int col = 1; col <= 80; ++col) {
    const Cell& cell = TheConsole().video.cells[static_cast<std::size_t>(col - 1)];
    // From kGlyphCluster up, a glyph is an index into the cluster texts, so each code point there
    // is checked; below it the glyph is itself the code point, except for kGlyphWideRight.
    if (cell.glyph >= kGlyphCluster) {
      for (char32_t cp : clusters.texts.at(cell.glyph - kGlyphCluster))
        EXPECT_FALSE(isControl(cp)) << "column " << col;
    } else if (cell.glyph != kGlyphWideRight) {
      EXPECT_FALSE(cell.glyph != 0 && isControl(cell.glyph)) << "column " << col;
    }
  }
}

TEST_F(ScreenTest, Utf8RunsStopAtTheScreenEdge) {
  FillRect(1, 1, 25, 80, 0x07);
  // Only columns 79 and 80 of the five exist. The run is cut to those two, and the mark takes the
  // second, leaving room for one byte of text.
  EXPECT_EQ(PrintText(TextRun{.text = "abcde",
                              .encoding = Encoding::kUtf8,
                              .row = 3,
                              .col = 79,
                              .columns = 5,
                              .markRight = true}),
            1u);
  EXPECT_EQ(RowUtf8(3, 79, 80), "a\xE2\x96\xBA");
  EXPECT_EQ(RowText(4, 1, 3), "   ") << "nothing runs on into the next row";
  PrintText(TextRun{.text = "\xE4\xB8\xAD",
                    .encoding = Encoding::kUtf8,
                    .row = 5,
                    .col = 80,
                    .columns = 4,
                    .fill = '.'});
  EXPECT_EQ(RowUtf8(5, 80, 80), ".") << "a wide character never straddles the edge";
  // Starting at column 0, the wide character covers columns 0 and 1. Its left half is off the
  // screen, so column 1 stays blank and "b" lands in column 2.
  PrintText(TextRun{.text = "\xE4\xB8\xAD"
                            "b",
                    .encoding = Encoding::kUtf8,
                    .row = 6,
                    .col = 0,
                    .columns = 3});
  EXPECT_EQ(RowUtf8(6, 1, 2), " b") << "half a character shows nothing";
}

TEST_F(ScreenTest, ManyMarksShowAsOneCellOfAFewCodePoints) {
  std::string text = "a";
  for (int k = 0; k < 1000; ++k) text += "\xCC\x81";
  text += "b";
  PrintText(TextRun{.text = text, .encoding = Encoding::kUtf8, .row = 1, .col = 1, .columns = 3});
  const Cell& first = TheConsole().video.cells[0];
  // Fatal on failure, because the subtraction below gives a valid index only for a cluster glyph.
  ASSERT_GE(first.glyph, kGlyphCluster);
  EXPECT_LE(TheConsole().video.clusters->texts.at(first.glyph - kGlyphCluster).size(), 5u);
  // The marks beyond the limit are dropped without taking cells, so "b" follows in column 2.
  EXPECT_EQ(RowUtf8(1, 2, 2), "b");
}

TEST_F(ScreenTest, Utf8RunsKeepAttributesWhenAsked) {
  FillRect(1, 1, 25, 80, 0x07);
  SetRectAttr(2, 1, 2, 80, 0x3C);
  // One cell for the first character, two for the wide one and one of fill: all four keep the 3C
  // that the row had.
  PrintText(TextRun{.text = "\xC3\xA9\xE4\xB8\xAD",
                    .encoding = Encoding::kUtf8,
                    .row = 2,
                    .col = 1,
                    .columns = 4,
                    .attr = kKeepAttr});
  EXPECT_EQ(RowAttrs(2, 1, 5), "3C 3C 3C 3C 3C");
  EXPECT_EQ(RowUtf8(2, 1, 4), "\xC3\xA9\xE4\xB8\xAD ");
}

TEST_F(ScreenTest, ConsoleLinesAndClear) {
  ClearConsole();
  ConsoleWriteLine("Invalid command-line parameter ");
  ConsoleWriteLine("second");
  EXPECT_EQ(RowText(1, 1, 31), "Invalid command-line parameter ");
  EXPECT_EQ(RowText(2, 1, 6), "second");
  int row = 0, col = 0;
  // Each line written moves the cursor to the start of the next row, so two lines from row 1 leave
  // it at row 3, column 1.
  GetCursorPosition(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(CellAttr(1, 1), 7);
}

}  // namespace
