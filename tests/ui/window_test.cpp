/*
 * Checks what DrawWindow and ExplodeSteps produce by drawing into an in-memory console and reading
 * the cells back. Before a window is drawn the grid is filled with a known pattern, so a test can
 * check both the cells the window must change and the ones it must leave alone. The cases of a
 * table share one screen, which is why the loops repaint before each draw. The expected positions
 * are mostly worked out by hand from one window, whose frame lies one cell outside its inner
 * rectangle.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/memory_device.h"
#include "console/screen.h"
#include "support/screen_text.h"

namespace {

// Must differ from the attributes the tests expect of frames, titles and shadows, or a changed
// cell could pass for background.
constexpr int kBackAttr = 0x2A;
// Background 1 sits in the high four bits and foreground 14 in the low four: 1 * 16 + 14 = 0x1E.
// Title colour 12 on the same background gives the 0x1C used further down.
constexpr int kFrameAttr = 0x1E;  // MakeAttr(14, 1)

// Every cell of the grid gets a character of its own row and the background attribute, so a
// stray write shows wherever it lands.
char BackChar(int row) {
  // Row 1 gives 'b', row 25 'z' and row 26 'a' again, so neighbouring rows never share a letter
  // and text that lands one row off is noticed.
  return static_cast<char>('a' + row % 26);
}

void PaintBackground() {
  for (int row = 1; row <= kGridRows; ++row) {
    PrintAt(std::string(kScreenColumns, BackChar(row)), row, 1, kBackAttr);
  }
}

bool Untouched(int row, int col) {
  return CellChar(row, col) == static_cast<uint8_t>(BackChar(row)) &&
         CellAttr(row, col) == kBackAttr;
}

class WindowTest : public ::testing::Test {
 protected:
  // Runs after the members below are constructed, so the painting already goes to the memory
  // device.
  void SetUp() override { PaintBackground(); }

  // The window of the examples: inner rows 3 to 8, columns 55 to 70. Returns the record as the
  // drawing left it.
  Window Draw(int style, const std::string& glyph, int shadow, std::string title = "",
              int titleColor = -1, int explode = 0) {
    // The frame falls on rows 2 and 9 and columns 54 and 71, leaving 16 columns between its sides.
    // With titleColor at -1 a title keeps the frame's colour.
    Window window{.top = 3,
                  .left = 55,
                  .bottom = 8,
                  .right = 70,
                  .frameStyle = style,
                  .frameGlyph = glyph,
                  .foreground = 14,
                  .background = 1,
                  .explode = explode,
                  .shadow = shadow,
                  .titleColor = titleColor,
                  .title = std::move(title)};
    DrawWindow(window);
    return window;
  }

  // Has to stay above the scope that is built from it: members are constructed in this order and
  // destroyed in reverse, so the device outlives the scope.
  MemoryDevice device;
  ConsoleScope scope{device};
};

struct StyleCase {
  int style;
  std::string glyph;
  std::string chars;  // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
  // The style left in the record by the drawing. The unknown styles 9 and -1 come back as 0 and
  // draw a blank frame.
  int styleAfter;
};

TEST_F(WindowTest, EveryStyleDrawsItsFrameAroundTheBlankedInside) {
  // Style 6 builds the whole frame from the glyph, but only if it is exactly one character: "*"
  // gives stars, while "" and "ab" give blanks.
  const std::vector<StyleCase> cases = {
      {0, "", "        ", 0},
      {1, "", "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9", 1},
      {2, "", "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC", 2},
      {3, "", "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD", 3},
      {4, "", "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE", 4},
      {5, "", "\xDC\xDC\xDC\xDD\xDE\xDF\xDF\xDF", 5},
      {6, "*", "********", 6},
      {6, "", "        ", 6},
      {6, "ab", "        ", 6},
      {9, "", "        ", 0},
      {-1, "", "        ", 0},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " glyph '" + c.glyph + "'");
    // Without this the blanks left by the previous case could pass for an inside that this case
    // failed to clear.
    PaintBackground();
    EXPECT_EQ(Draw(c.style, c.glyph, 0).frameStyle, c.styleAfter);
    const std::string& g = c.chars;
    EXPECT_EQ(RowText(2, 54, 71), g[0] + std::string(16, g[1]) + g[2]);
    for (int row = 3; row <= 8; ++row) {
      EXPECT_EQ(RowText(row, 54, 71), g[3] + std::string(16, ' ') + g[4]) << "row " << row;
    }
    EXPECT_EQ(RowText(9, 54, 71), g[5] + std::string(16, g[6]) + g[7]);
    for (int row = 2; row <= 9; ++row) {
      // Rows are compared with row 2, whose first cell is then pinned to the frame attribute.
      EXPECT_EQ(RowAttrs(row, 54, 71), RowAttrs(2, 54, 71));
      EXPECT_TRUE(Untouched(row, 53) && Untouched(row, 72)) << "row " << row;
    }
    EXPECT_EQ(CellAttr(2, 54), kFrameAttr);
    for (int col = 50; col <= 75; ++col) {
      EXPECT_TRUE(Untouched(1, col) && Untouched(10, col)) << "col " << col;
    }
  }
}

struct ShadowCase {
  int code;
  int sideFirst;  // first of the two side columns, 0 for none
  int stripFirst, stripLast;
  int attr;
  // True if the shadow replaces characters with 0xB0, false if it keeps them and changes only the
  // attribute.
  bool shade;
};

TEST_F(WindowTest, ShadowCodesColourOrShadeTheirSideAndStrip) {
  // Negative codes recolour: here -1 and -2 fall to the left, -3, -4 and -7 to the right. Positive
  // codes shade with their low byte as attribute, and adding 256 moves the shadow from left to
  // right. The strip of a left shadow ends at column 69 when recoloured but at 70 when shaded.
  const std::vector<ShadowCase> cases = {
      {0, 0, 0, 0, 0, false},        {-1, 52, 53, 69, 0x00, false},
      {-2, 52, 53, 69, 0x08, false}, {-3, 72, 56, 73, 0x00, false},
      {-4, 72, 56, 73, 0x08, false}, {-7, 72, 56, 73, 0x00, false},
      {7, 52, 53, 70, 0x07, true},   {256 + 0x4E, 72, 56, 73, 0x4E, true},
  };
  for (const ShadowCase& c : cases) {
    SCOPED_TRACE("shadow " + std::to_string(c.code));
    PaintBackground();
    Draw(1, "", c.code);
    for (int row = 1; row <= 12; ++row) {
      for (int col = 45; col <= 80; ++col) {
        bool inWindow = row >= 2 && row <= 9 && col >= 54 && col <= 71;
        // The side runs one row lower than the frame, rows 3 to 10 against 2 to 9, and the strip
        // fills only row 10.
        bool inShadow = c.sideFirst != 0 &&
                        ((row >= 3 && row <= 10 && col >= c.sideFirst && col <= c.sideFirst + 1) ||
                         (row == 10 && col >= c.stripFirst && col <= c.stripLast));
        if (inShadow) {
          int ch = c.shade ? 0xB0 : static_cast<uint8_t>(BackChar(row));
          EXPECT_EQ(CellChar(row, col), ch) << row << "," << col;
          EXPECT_EQ(CellAttr(row, col), c.attr) << row << "," << col;
        } else if (!inWindow) {
          EXPECT_TRUE(Untouched(row, col)) << row << "," << col;
        }
      }
    }
  }
}

struct TitleCase {
  int style;
  std::string glyph;
  std::string title;
  int titleColor;
  std::string top;    // the top line, columns 54 to 71
  int colouredFirst;  // first column in the title colour, 0 for none
};

TEST_F(WindowTest, TitleFitsWholeOrNotAtAllAndOnlyItsTextTakesTheTitleColour) {
  const std::string line(16, '\xC4');
  // With 16 columns inside, the bracketed form needs two brackets and at least one line character,
  // so 13 letters fit and 14 do not. Style 6 spends four columns on stars and spaces, which leaves
  // 12.
  const std::vector<TitleCase> cases = {
      {1, "", "ABCDEFGHIJKLM", -1, "\xDA[ABCDEFGHIJKLM]\xC4\xBF", 0},
      {1, "", "ABCDEFGHIJKLM", 12, "\xDA[ABCDEFGHIJKLM]\xC4\xBF", 56},
      {1, "", "ABCDEFGHIJKLMN", 12, "\xDA" + line + "\xBF", 0},
      {1, "", "Hi", 12, "\xDA[Hi]" + std::string(12, '\xC4') + "\xBF", 56},
      {6, "*", "ABCDEFGHIJKL", 12, "** ABCDEFGHIJKL **", 57},
      {6, "*", "ABCDEFGHIJKLM", 12, std::string(18, '*'), 0},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " title " + c.title + " colour " +
                 std::to_string(c.titleColor));
    PaintBackground();
    Draw(c.style, c.glyph, 0, c.title, c.titleColor);
    EXPECT_EQ(RowText(2, 54, 71), c.top);
    for (int col = 54; col <= 71; ++col) {
      bool coloured = c.colouredFirst != 0 && col >= c.colouredFirst &&
                      col < c.colouredFirst + static_cast<int>(c.title.size());
      EXPECT_EQ(CellAttr(2, col), coloured ? 0x1C : kFrameAttr) << "col " << col;
    }
  }
}

TEST_F(WindowTest, ConsumedArgumentsAreResetAfterEveryCall) {
  // The reset must not depend on the explode value that came in. A caller who draws the same
  // record again has to set title, shadow and explode anew, while a valid frame style stays.
  for (int explodeIn : {-1, 0, 5}) {
    const Window after = Draw(1, "", -2, "Files", 12, explodeIn);
    EXPECT_EQ(after.title, "");
    EXPECT_EQ(after.shadow, 0);
    EXPECT_EQ(after.explode, 0);
    EXPECT_EQ(after.frameStyle, 1);
  }
}

TEST(ExplodeStepsTest, GrowsFromTheCentreToTheTarget) {
  using Steps = std::vector<WindowRect>;
  // Each step adds one row and three columns per side, clamped to the target: columns 57 to 68
  // would grow to 54 to 71 and stop at 55 to 70.
  EXPECT_EQ(ExplodeSteps(3, 55, 8, 70), (Steps{{5, 60, 6, 65}, {4, 57, 7, 68}, {3, 55, 8, 70}}));
  // A one-cell window starts as its own target and is still drawn once.
  EXPECT_EQ(ExplodeSteps(5, 10, 5, 10), (Steps{{5, 10, 5, 10}}));
  // Wide and flat: the rows are done long before the columns.
  EXPECT_EQ(ExplodeSteps(10, 11, 10, 30),
            (Steps{{10, 18, 10, 23}, {10, 15, 10, 26}, {10, 12, 10, 29}, {10, 11, 10, 30}}));
  // A rectangle given upside down still ends at its target instead of growing forever.
  Steps upsideDown = ExplodeSteps(8, 70, 3, 55);
  // Has to stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(upsideDown.empty());
  EXPECT_EQ(upsideDown.back(), (WindowRect{8, 70, 3, 55}));
}

TEST_F(WindowTest, ExplodedWindowLeavesNoTraceOfItsSteps) {
  Draw(1, "", -2, "Files", 12, -1);
  const std::vector<std::string> grown = ScreenRows(1, 25);
  std::vector<std::string> grownAttrs;
  for (int row = 1; row <= 25; ++row) grownAttrs.push_back(RowAttrs(row));

  // Wipes the first window, so that its remains cannot hide a difference in the second.
  PaintBackground();
  Draw(1, "", -2, "Files", 12, 0);
  EXPECT_EQ(ScreenRows(1, 25), grown);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowAttrs(row), grownAttrs[row - 1]) << row;
}

struct EdgeCase {
  int top, left, bottom, right;
  int shadow;
  int row, col;  // a cell of the window that must show `text` from there
  std::string text;
};

// Windows that reach past the screen lose the cells outside it; nothing runs on into the
// neighbouring rows.
TEST_F(WindowTest, WindowsPastTheScreenEdgesAreCutAtTheEdges) {
  const std::string lines78(78, '\xC4');
  // With left at 1 the frame's left side would be in column 0, so the top line starts directly
  // with its horizontal part. With top at 1 the top line is lost too, and row 1 shows the blank
  // inside.
  const std::vector<EdgeCase> cases = {
      {3, 1, 6, 10, -2, 2, 1, std::string(10, '\xC4') + "\xBF"},
      {3, 1, 6, 10, 0x70, 4, 1, std::string(10, ' ') + "\xB3"},
      {3, 2, 6, 10, 0x70, 4, 1, "\xB3" + std::string(9, ' ') + "\xB3"},
      {3, 71, 6, 80, -3, 2, 70, "\xDA" + std::string(10, '\xC4')},
      {3, 71, 6, 80, 256 + 0x70, 7, 70, "\xC0" + std::string(10, '\xC4')},
      {1, 1, 25, 80, -2, 1, 1, std::string(80, ' ')},
      {0, 0, 26, 81, 256 + 0x70, 1, 1, std::string(80, ' ')},
      {48, 2, 50, 79, -4, 47, 1, "\xDA" + lines78 + "\xBF"},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.top) + "," + std::to_string(c.left) + "," +
                 std::to_string(c.bottom) + "," + std::to_string(c.right) + " shadow " +
                 std::to_string(c.shadow));
    PaintBackground();
    Window window{.top = c.top,
                  .left = c.left,
                  .bottom = c.bottom,
                  .right = c.right,
                  .frameStyle = 1,
                  .foreground = 14,
                  .background = 1,
                  .shadow = c.shadow};
    DrawWindow(window);
    EXPECT_EQ(RowText(c.row, c.col, c.col + static_cast<int>(c.text.size()) - 1), c.text);
    for (int row = 1; row <= kGridRows; ++row) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        // The frame reaches one cell out, and a shadow one row and two columns further. The box
        // allows for a shadow on either side; a right-edge write that wrapped to the start of the
        // next row would land outside it.
        bool covered =
            row >= c.top - 1 && row <= c.bottom + 2 && col >= c.left - 3 && col <= c.right + 3;
        if (!covered) {
          EXPECT_TRUE(Untouched(row, col)) << row << "," << col;
        }
      }
    }
  }
}

// A title of UTF-8 text is measured in columns: a wide character takes two, a mark none.
TEST_F(WindowTest, AUtf8TitleFitsByItsColumns) {
  struct Case {
    std::string title;
    bool shown;
  };
  // Five wide characters and "abc" make 10 + 3 = 13 columns, seven wide ones 14. The accent in the
  // last title adds a character but no column.
  const std::vector<Case> cases = {
      {"\u65E5\u672C\u8A9E\u30C6\u30AD"
       "abc",
       true},  // 13 columns, the room of a 16-wide window
      {"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8", false},  // 14 columns
      {"Cafe\u0301 " + std::string(8, 'x'), true},            // 13 columns in 14 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PaintBackground();
    // No frame style is set here; the expected corners show that the default is the single-line
    // frame.
    Window window{.top = 3,
                  .left = 55,
                  .bottom = 8,
                  .right = 70,
                  .foreground = 14,
                  .background = 1,
                  .titleColor = 12,
                  .title = c.title,
                  .titleEncoding = Encoding::kUtf8};
    DrawWindow(window);
    // The title is cleared even when it was too wide to be shown.
    EXPECT_EQ(window.title, "");
    const std::string line = "\u2500";
    std::string top = "\u250C";
    if (c.shown) {
      // Brackets and 13 columns of title fill 15 of the 16 columns, so exactly one line character
      // follows.
      top += "[" + c.title + "]" + line + "\u2510";
    } else {
      for (int i = 0; i < 16; ++i) top += line;
      top += "\u2510";
    }
    EXPECT_EQ(RowUtf8(2, 54, 71), top);
    EXPECT_EQ(CellAttr(2, 56), c.shown ? 0x1C : kFrameAttr) << "the title's first column";
    EXPECT_EQ(CellAttr(2, 55), kFrameAttr) << "the bracket keeps the frame's colour";
  }
}

}  // namespace
