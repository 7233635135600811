#include "terminal/glyph_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.h"
#include "text/text.h"

namespace {

// A terminal that measures characters as the program does.
int ProgramColumns(char32_t ch) {
  return CharColumns(ch);
}
// A terminal that measures the same but cannot show U+FFFD, U+2603 (a snowman) or the CP437
// glyph of byte 1, thinks U+1F600 narrow and U+2606 wide.
int PickyColumns(char32_t ch) {
  if (ch == 0xFFFD || ch == 0x2603 || ch == 0x263A) return -1;
  if (ch == 0x1F600) return 1;
  if (ch == 0x2606) return 2;
  return CharColumns(ch);
}

const GlyphMap kUtf8 = MakeGlyphMap({.utf8 = true, .charColumns = ProgramColumns});
const GlyphMap kAscii = MakeGlyphMap({.utf8 = false, .charColumns = ProgramColumns});
const GlyphMap kPicky = MakeGlyphMap({.utf8 = true, .charColumns = PickyColumns});

// What a shown glyph draws, as text: its characters in UTF-8, a line-drawing letter in braces,
// and nothing for a right half.
std::string Text(const ShownGlyph& glyph) {
  std::string text;
  for (std::size_t i = 0; i < glyph.count; ++i) AppendUtf8(text, glyph.chars[i]);
  return glyph.lineDrawing ? "{" + text + "}" : text;
}

std::string Cp437Text(uint8_t byte) {
  std::string text;
  AppendUtf8(text, Cp437ToUnicode(byte));
  return text;
}

TEST(GlyphMapTest, BytesShowAsTheirGlyphsOrAsStandInsEveryTerminalHas) {
  struct Case {
    uint8_t byte;
    std::string utf8;   // in a UTF-8 locale
    std::string ascii;  // without UTF-8
  };
  const std::vector<Case> cases = {
      {0x00, " ", " "},
      {'A', "A", "A"},
      {0x0D, "♪", "*"},  // no letter of the line-drawing
                         // set, which terminals may lack
      {0x1B, "←", "<"},
      {0x10, "►", ">"},
      {0x04, "♦", "*"},
      {0x7F, "⌂", "^"},
      {0x82, "é", "e"},
      {0x9C, "£", "L"},
      {0xB0, "░", "{a}"},
      {0xB2, "▓", "{a}"},
      {0xB3, "│", "{x}"},
      {0xBA, "║", "{x}"},
      {0xC4, "─", "{q}"},
      {0xC5, "┼", "{n}"},
      {0xC9, "╔", "{l}"},
      {0xD9, "┘", "{j}"},
      {0xDA, "┌", "{l}"},
      {0xDB, "█", "#"},
      {0xDF, "▀", "#"},
      {0xF8, "°", "o"},
      {0xFA, "·", "."},
      {0xFF, "\u00A0", " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(kUtf8.bytes[c.byte]), c.utf8) << int{c.byte};
    EXPECT_EQ(Text(kAscii.bytes[c.byte]), c.ascii) << int{c.byte};
  }
  // A glyph the terminal cannot show in one column falls back to the stand-in.
  EXPECT_EQ(Text(kPicky.bytes[1]), "o");
}

TEST(GlyphMapTest, EveryStandInIsPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const ShownGlyph glyph = kAscii.bytes[b];
    ASSERT_EQ(glyph.count, 1) << b;
    EXPECT_TRUE(glyph.chars[0] >= 0x20 && glyph.chars[0] < 0x7F) << b;
    EXPECT_FALSE(glyph.wide) << b;
    // In UTF-8 each byte is its CP437 glyph, one column wide.
    EXPECT_EQ(Text(kUtf8.bytes[b]), Cp437Text(static_cast<uint8_t>(b))) << b;
  }
}

struct RowCase {
  std::string name;
  std::vector<Cell> cells;
  std::vector<std::string> utf8;   // what each cell draws in a UTF-8 locale
  std::vector<std::string> ascii;  // and without UTF-8
};

Cell G(char32_t glyph) {
  return Cell{' ', 0x07, glyph};
}
constexpr Cell kRight{' ', 0x07, kGlyphWideRight};

TEST(GlyphMapTest, CellsShowTheirOwnCharactersAsTheGridLaysThemOut) {
  GlyphClusters clusters;
  clusters.texts = {
      U"e\u0301",
      U"a\u0301\u0302\u0303\u0304\u0305\u0306",  // more marks than a curses cell holds
      U"o\u001B\u0308\u0085",                    // controls among the marks
      U"\u4E2D\u0301",                           // a wide base with a mark
      U"\u001Bx",                                // a control as the base
  };
  const std::vector<RowCase> cases = {
      {"a character of its own", {G(U'é'), Cell{'x', 7, 0}}, {"é", "x"}, {"e", "x"}},
      {"a wide one and its right half", {G(U'中'), kRight}, {"中", ""}, {"?", " "}},
      {"a right half that no wide one claims", {Cell{'x', 7, 0}, kRight}, {"x", " "}, {"x", " "}},
      // A box edge over the right half: the half left shows blank, as a terminal would.
      {"a wide one cut off by the cell after it",
       {G(U'中'), Cell{0xB3, 7, 0}},
       {" ", "\u2502"},
       {"?", "{x}"}},
      {"a wide one in the last cell of the row",
       {Cell{'x', 7, 0}, G(U'中')},
       {"x", " "},
       {"x", "?"}},
      {"a cluster", {G(kGlyphCluster)}, {"e\u0301"}, {"e"}},
      {"a cluster with more marks than a cell holds",
       {G(kGlyphCluster + 1)},
       {"a\u0301\u0302\u0303\u0304"},
       {"a"}},
      {"a cluster with controls among its marks", {G(kGlyphCluster + 2)}, {"o\u0308"}, {"o"}},
      {"a wide cluster", {G(kGlyphCluster + 3), kRight}, {"中\u0301", ""}, {"?", " "}},
      {"a cluster on a control", {G(kGlyphCluster + 4)}, {"←"}, {"<"}},
      {"an unknown cluster", {G(kGlyphCluster + 99)}, {"\uFFFD"}, {"?"}},
      {"C0 controls and DEL as their CP437 glyphs",
       {G(0x1B), G(0x0D), G(0x7F)},
       {"←", "♪", "⌂"},
       {"<", "*", "^"}},
      {"C1 controls, surrogates and values past Unicode",
       {G(0x85), G(0x9B), G(0xD800), G(0x110000), G(0x300000)},
       {"\uFFFD", "\uFFFD", "\uFFFD", "\uFFFD", "\uFFFD"},
       {"?", "?", "?", "?", "?"}},
      {"a character CP437 has shows as its byte's stand-in",
       {G(U'╔'), G(U'☺')},
       {"╔", "☺"},
       {"{l}", "o"}},
      {"a mark alone, which takes no column", {G(0x0301)}, {"\uFFFD"}, {"?"}},
  };
  for (const RowCase& c : cases) {
    for (const auto& [map, expected] : {std::pair{&kUtf8, &c.utf8}, std::pair{&kAscii, &c.ascii}}) {
      std::vector<ShownGlyph> shown;
      ShowRow(*map, c.cells, clusters, shown);
      ASSERT_EQ(shown.size(), c.cells.size()) << c.name;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(Text(shown[i]), (*expected)[i])
            << c.name << ", cell " << i << (map == &kUtf8 ? " in UTF-8" : " in ASCII");
        // Only a cell whose right half follows takes two columns.
        EXPECT_EQ(shown[i].wide,
                  (*expected)[i] != "" && i + 1 < shown.size() && (*expected)[i + 1].empty())
            << c.name << ", cell " << i;
      }
    }
  }
}

TEST(GlyphMapTest, WhereTheTerminalMeasuresOtherwiseTheCellsStillHoldTheirPlaces) {
  GlyphClusters clusters;
  struct Case {
    std::string name;
    std::vector<Cell> cells;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      // Laid out wide, shown narrow: it shows, and a blank fills its right half.
      {"narrower than laid out", {G(0x1F600), kRight}, {"😀", " "}},
      // Laid out narrow, shown wide: it would push the rest of the row along.
      {"wider than laid out", {G(0x2606), Cell{'x', 7, 0}}, {"?", "x"}},
      // Neither it nor U+FFFD can show.
      {"unknown to the terminal", {G(0x2603)}, {"?"}},
  };
  for (const Case& c : cases) {
    std::vector<ShownGlyph> shown;
    ShowRow(kPicky, c.cells, clusters, shown);
    ASSERT_EQ(shown.size(), c.shown.size()) << c.name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(Text(shown[i]), c.shown[i]) << c.name << ", cell " << i;
      EXPECT_FALSE(shown[i].wide) << c.name << ", cell " << i;
    }
  }
}

TEST(GlyphMapTest, NoControlCodePointComesOutWhateverACellHolds) {
  GlyphClusters clusters;
  clusters.texts = {U"\u0085\u0301", U"a\u009B\u0007\u007F"};
  std::vector<Cell> cells;
  for (char32_t glyph = 0; glyph < 0x300; ++glyph) cells.push_back(G(glyph));
  for (char32_t glyph :
       std::vector<char32_t>{kGlyphCluster, kGlyphCluster + 1, kGlyphWideRight, kGlyphCluster - 1})
    cells.push_back(G(glyph));
  for (int b = 0; b < 256; ++b) cells.push_back(Cell{static_cast<uint8_t>(b), 7, 0});
  for (const GlyphMap* map : {&kUtf8, &kAscii, &kPicky}) {
    std::vector<ShownGlyph> shown;
    ShowRow(*map, cells, clusters, shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t k = 0; k < shown[i].count; ++k) {
        const char32_t ch = shown[i].chars[k];
        EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
            << "cell " << i << " drew " << static_cast<uint32_t>(ch);
      }
    }
  }
}

}  // namespace
