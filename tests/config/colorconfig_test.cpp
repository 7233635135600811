/*
 * Checks the loader that turns a colour configuration file into a colour scheme, a blink flag and
 * the console's palette registers. Most tests write a file into a temporary directory, call Load,
 * and give ExpectScheme just the slots that should differ from the defaults, so a slot changed by
 * mistake fails too. Scheme, flag and console are shared by the loads within a test. The
 * parameterised test loads the demo sets and measures whether their colours can be read.
 */
#include "config/colorconfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/memory_device.h"
#include "support/temp_dir.h"

namespace {

// Maps a colour number to its six-bit register value. It is not the identity: 6 goes to 20, which
// is brown, and 8 to 15 go to 56 to 63.
constexpr ColorPalette kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct SlotColors {
  int slot;
  int16_t foreground, background;
};

class ColorConfigTest : public ::testing::Test {
 protected:
  // Declared before scope, which is built from it: members are destroyed in reverse order, so the
  // scope ends while its device still exists.
  MemoryDevice device;
  ConsoleScope scope{device};
  TempDir dir{true};
  ColorScheme colors;
  bool blinkEnabled = true;

  void Load(const std::string& name = "SM1.CFG") { LoadColorConfig(name, colors, blinkEnabled); }

  // The scheme matches the defaults but for the given slots, every attr matches its colours, and
  // palette and adapter hold the expected registers.
  void ExpectScheme(const std::vector<SlotColors>& changed, const ColorPalette& palette,
                    bool fromFile) {
    ColorScheme expected;
    SetDefaultScheme(expected);
    for (const SlotColors& s : changed) {
      expected.slots[static_cast<std::size_t>(s.slot)].foreground = s.foreground;
      expected.slots[static_cast<std::size_t>(s.slot)].background = s.background;
    }
    for (std::size_t i = 0; i < expected.slots.size(); ++i) {
      const ColorSlot& slot = colors.slots[i];
      SCOPED_TRACE(expected.slots[i].name);
      EXPECT_EQ(slot.name, expected.slots[i].name);
      EXPECT_EQ(slot.foreground, expected.slots[i].foreground);
      EXPECT_EQ(slot.background, expected.slots[i].background);
      // The background sits in the high half: foreground 14 on background 1 gives 14 + 16 * 1 =
      // 30.
      EXPECT_EQ(slot.attr, slot.foreground + 16 * slot.background);
    }
    EXPECT_EQ(colors.palette, palette);
    EXPECT_EQ(colors.defaultPalette, kDefaultPalette);
    EXPECT_EQ(colors.paletteFromFile, fromFile);
    std::array<uint8_t, 16> adapter{};
    for (std::size_t i = 0; i < 16; ++i) adapter[i] = static_cast<uint8_t>(palette[i] & 0x3F);
    EXPECT_EQ(TheConsole().video.palette, adapter);
  }
};

TEST_F(ColorConfigTest, NoFileGivesTheDefaults) {
  Load();
  ExpectScheme({}, kDefaultPalette, false);
  // 143 is 15 + 16 * 8 and 227 is 3 + 16 * 14. Both defaults have a background above 7, yet
  // blinking stays enabled; in the cases below a background above 7 read from a file turns it off.
  EXPECT_EQ(colors.slots[kBackgroundColor].attr, 143);
  EXPECT_EQ(colors.slots[kTaggedCursorColor].attr, 227);
  EXPECT_TRUE(blinkEnabled);
}

TEST_F(ColorConfigTest, Lines) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<SlotColors> changed;
    std::optional<ColorPalette> palette = std::nullopt;  // none: the defaults, not from the file
    bool blinkOff = false;
  };
  // The leading "; " counts towards the length and the line end does not: 2 + 2046 is one
  // character too many, 2 + 2045 just fits.
  const std::string longLine = "; " + std::string(2046, 'x') + "\r\n";  // 2048 characters
  const std::string longestLine = "; " + std::string(2045, 'x') + "\r\n";
  // The cases expect a key to match as a prefix from the first column, and blanks inside a number
  // to be dropped. So "WINDOW_COLORS 1,2" leaves "S 1" as the foreground, which reads as 0, while
  // "1 5" reads as 15. A bad or empty foreground discards the whole line, including its valid
  // background; a bad or empty background keeps the old one, 8 for the help line. Empty or missing
  // palette entries become 0, and a seventeenth is ignored.
  const Case cases[] = {
      {"key, blanks, colours", "WINDOW_COLOR  14,1\r\n", {{kWindowColor, 14, 1}}},
      {"lower case", "window_color  14,1\r\n", {{kWindowColor, 14, 1}}},
      {"leading blank", " WINDOW_COLOR 14,1\r\n", {}},
      {"longer word read as the key", "WINDOW_COLORS 1,2\r\n", {{kWindowColor, 0, 2}}},
      {"equals sign", "WINDOW_COLOR=14,1\r\n", {{kWindowColor, 0, 1}}},
      {"blanks inside a number", "WINDOW_COLOR 1 5, 2\r\n", {{kWindowColor, 15, 2}}},
      {"after a second comma", "WINDOW_COLOR 3,4,99\r\n", {{kWindowColor, 3, 4}}},
      {"foreground only", "HELP_LINE_COLOR 3\r\n", {{kHelpLineColor, 3, 8}}},
      {"foreground 16", "HELP_LINE_COLOR 16,1\r\n", {}},
      {"foreground -1", "HELP_LINE_COLOR -1,1\r\n", {}},
      {"empty foreground", "HELP_LINE_COLOR ,1\r\n", {}},
      {"key alone", "HELP_LINE_COLOR\r\n", {}},
      {"background 16", "HELP_LINE_COLOR 3,16\r\n", {{kHelpLineColor, 3, 8}}},
      {"empty background", "HELP_LINE_COLOR 3,\r\n", {{kHelpLineColor, 3, 8}}},
      {"background above 7", "PROMPT_EDIT_COLOR 1,9\r\n", {{kPromptEditColor, 1, 9}}, {}, true},
      {"background 7", "PROMPT_EDIT_COLOR 1,7\r\n", {{kPromptEditColor, 1, 7}}},
      {"later line wins value by value",
       "INFO_WINDOW_COLOR 1,2\r\nINFO_WINDOW_COLOR 3\r\n",
       {{kInfoWindowColor, 3, 2}}},
      {"every slot",
       "BACKGROUND_COLOR 0,1\r\nWINDOW_COLOR 1,2\r\nWINDOW_TEXT_COLOR 2,3\r\n"
       "WINDOW_CURSOR_COLOR 3,4\r\nTAGGED_ITEM_COLOR 4,5\r\nTAGGED_CURSOR_COLOR 5,6\r\n"
       "EDIT_FIELD_COLOR 6,7\r\nHELP_LINE_COLOR 7,0\r\nPROMPT_WINDOW_COLOR 8,1\r\n"
       "PROMPT_EDIT_COLOR 9,2\r\nINFO_WINDOW_COLOR 10,3",
       {{kBackgroundColor, 0, 1},
        {kWindowColor, 1, 2},
        {kWindowTextColor, 2, 3},
        {kWindowCursorColor, 3, 4},
        {kTaggedItemColor, 4, 5},
        {kTaggedCursorColor, 5, 6},
        {kEditFieldColor, 6, 7},
        {kHelpLineColor, 7, 0},
        {kPromptWindowColor, 8, 1},
        {kPromptEditColor, 9, 2},
        {kInfoWindowColor, 10, 3}}},
      {"comments and blank lines",
       "; colours\r\n\r\n[OTHER]\r\nEDIT_FIELD_COLOR 1,2\r\n",
       {{kEditFieldColor, 1, 2}}},
      {"palette",
       "COLOR_PALETTE 7,6,5,4,3,2,1,0,63,62,61,60,59,58,57,56,99\r\n",
       {},
       ColorPalette{7, 6, 5, 4, 3, 2, 1, 0, 63, 62, 61, 60, 59, 58, 57, 56}},
      {"short palette",
       "color_palette  1, 2 0,,4\r\n",
       {},
       ColorPalette{1, 20, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"palette key alone", "COLOR_PALETTE\r\n", {}, ColorPalette{}},
      {"second palette wins",
       "COLOR_PALETTE 9,9,9,9\r\nWINDOW_COLOR 1,2\r\nCOLOR_PALETTE 5,6\r\n",
       {{kWindowColor, 1, 2}},
       ColorPalette{5, 6}},
      {"a line over 2047 characters ends the reading",
       "WINDOW_COLOR 1,2\r\n" + longLine + "HELP_LINE_COLOR 3,4\r\nCOLOR_PALETTE 1\r\n",
       {{kWindowColor, 1, 2}}},
      {"a line of 2047 characters is read",
       "WINDOW_COLOR 1,2\r\n" + longestLine + "HELP_LINE_COLOR 3,4\r\n",
       {{kWindowColor, 1, 2}, {kHelpLineColor, 3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("SM1.CFG", c.file);
    // Both flags go back to true before each load, because the case with background 9 leaves them
    // off and the next case expects them on.
    TheConsole().video.blink = true;
    blinkEnabled = true;
    Load();
    // A case without a palette expects two things: the default registers and paletteFromFile
    // false. A bare COLOR_PALETTE key gives all zeros but still counts as coming from the file.
    ExpectScheme(c.changed, c.palette.value_or(kDefaultPalette), c.palette.has_value());
    EXPECT_EQ(blinkEnabled, !c.blinkOff);
    EXPECT_EQ(TheConsole().video.blink, !c.blinkOff);
  }
}

// Every load starts from the defaults: what an earlier file set does not linger.
TEST_F(ColorConfigTest, LaterLoadsStartAgain) {
  dir.Write("SM1.CFG", "WINDOW_COLOR 1,2\r\nCOLOR_PALETTE 9,8,7\r\n");
  dir.Write("SM2.CFG", "HELP_LINE_COLOR 3,4\r\n");
  Load("SM1.CFG");
  ExpectScheme({{kWindowColor, 1, 2}}, ColorPalette{9, 8, 7}, true);
  Load("SM2.CFG");
  ExpectScheme({{kHelpLineColor, 3, 4}}, kDefaultPalette, false);
  // Loading SM1.CFG again puts changed colours and a file palette in place, so that the missing
  // file has something to clear.
  Load("SM1.CFG");
  Load("SM3.CFG");  // no such file
  ExpectScheme({}, kDefaultPalette, false);
}

// The colour sets that come with the program: every slot set from the file, and every slot
// readable on a terminal that follows the palette and on one that does not.
class DemoColorSets : public ColorConfigTest, public ::testing::WithParamInterface<int> {};

// WCAG relative luminance of a palette register's rgbRGB colour.
double Luminance(int16_t rgb) {
  // The low three bits of a register add 0xAA to their channel and the high three add 0x55. For
  // 20, binary 010100, red gets 0xAA from bit 2, green 0x55 from bit 4 and blue nothing.
  auto channel = [rgb](int primary, int secondary) {
    const double value = ((rgb >> primary & 1) * 0xAA + (rgb >> secondary & 1) * 0x55) / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(2, 5) + 0.7152 * channel(1, 4) + 0.0722 * channel(0, 3);
}

// Contrast ratio of two colour numbers, which must be 0 to 15 as they index the palette. Their
// order does not matter; equal colours give 1, and black on white gives 21.
double Contrast(const ColorPalette& palette, int a, int b) {
  const double la = Luminance(palette[static_cast<std::size_t>(a)]);
  const double lb = Luminance(palette[static_cast<std::size_t>(b)]);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_P(DemoColorSets, SetEverySlotReadably) {
  const std::string path =
      std::string(RAVUZER_SOURCE_DIR) + "/data/demo/SM" + std::to_string(GetParam()) + ".CFG";
  const std::string text = ReadFileBytes(path);
  ASSERT_FALSE(text.empty()) << path;
  EXPECT_EQ(text.rfind("; ", 0), 0u) << "begins with a comment saying what it is";
  Load(path);

  for (const ColorSlot& slot : colors.slots) {
    SCOPED_TRACE(slot.name);
    // The slot's own line, read independently, gives the colours the loader took.
    const std::size_t at = text.find("\r\n" + slot.name + " ");
    // The line break in the search string keeps WINDOW_COLOR from being found inside
    // PROMPT_WINDOW_COLOR. It also means that a slot's line cannot be the first in the file, which
    // the opening comment takes.
    ASSERT_NE(at, std::string::npos);
    int foreground = -1, background = -1;
    // The 2 skips the line break that the search matched; the blanks in the format allow any
    // spacing around the comma.
    ASSERT_EQ(
        std::sscanf(text.c_str() + at + 2 + slot.name.size(), "%d , %d", &foreground, &background),
        2);
    EXPECT_EQ(slot.foreground, foreground);
    EXPECT_EQ(slot.background, background);
    // Readable with the set's palette, with the standard one, and where bright colours show
    // as their dark twins.
    EXPECT_GE(Contrast(colors.palette, slot.foreground, slot.background), 4.5);
    EXPECT_GE(Contrast(kDefaultPalette, slot.foreground, slot.background), 4.5);
    // Where 8 to 15 show as 0 to 7, colour 9 on background 1 would vanish, since both leave 1.
    EXPECT_NE(slot.foreground % 8, slot.background % 8);
  }
  for (int16_t entry : colors.palette) EXPECT_TRUE(entry >= 0 && entry <= 63);

  // The cursor bar and tagged entries stand out from the entries around them, the bars also
  // where bright backgrounds show as their dark twins.
  auto dark = [this](int slot) {
    return colors.slots[static_cast<std::size_t>(slot)].background % 8;
  };
  auto attr = [this](int slot) { return colors.slots[static_cast<std::size_t>(slot)].attr; };
  EXPECT_NE(dark(kWindowCursorColor), dark(kWindowTextColor));
  EXPECT_NE(dark(kTaggedCursorColor), dark(kWindowTextColor));
  EXPECT_NE(attr(kTaggedItemColor), attr(kWindowTextColor));
  EXPECT_NE(attr(kTaggedCursorColor), attr(kWindowCursorColor));
  EXPECT_NE(attr(kTaggedCursorColor), attr(kTaggedItemColor));
  EXPECT_NE(attr(kPromptEditColor), attr(kPromptWindowColor));
  EXPECT_NE(attr(kEditFieldColor), attr(kWindowTextColor));
}

// The end of the range is left out, so the sets run from SM0.CFG to SM9.CFG.
INSTANTIATE_TEST_SUITE_P(Sets, DemoColorSets, ::testing::Range(0, 10));

}  // namespace
