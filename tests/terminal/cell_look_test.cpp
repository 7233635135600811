/*
 * Holds the choice of colour mode, and the look of a text attribute byte in each mode, to tables
 * of literal expected values. The mode comes from the terminal's colour count and a NO_COLOR
 * value. AttrLook then takes an attribute, a mode and a VideoMemory, whose blink flag and palette
 * also shape the answer, so the tests set those fields before calling it.
 */
#include "terminal/cell_look.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CellLookTest, TheColourModeFollowsTheTerminalUnlessNoColorIsSet) {
  struct Case {
    int colors;
    const char* noColor;
    ColorMode mode;
  };
  // A count between two modes falls to the lower one: 88 gives sixteen colours, not 256. A
  // non-empty noColor gives mono even at 256 colours.
  const std::vector<Case> cases = {
      {256, nullptr, ColorMode::k256},    {16777216, nullptr, ColorMode::k256},
      {88, nullptr, ColorMode::kSixteen}, {16, nullptr, ColorMode::kSixteen},
      {8, nullptr, ColorMode::kEight},    {2, nullptr, ColorMode::kMono},
      {0, nullptr, ColorMode::kMono},     {-1, nullptr, ColorMode::kMono},
      {256, "1", ColorMode::kMono},       {8, "yes", ColorMode::kMono},
      {256, "", ColorMode::k256},  // set but empty counts as not set
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorModeFor(c.colors, c.noColor), c.mode)
        << c.colors << " colours, NO_COLOR=" << (c.noColor ? c.noColor : "(unset)");
  }
}

// The Look is written as foreground, background, bold, blink, reverse; fields left out keep their
// defaults.
struct LookCase {
  uint8_t attr;
  Look look;
};

TEST(CellLookTest, AttributesLookAsTheTerminalsColoursAllow) {
  // Blink decides what the attribute's top bit means. In 0x9F the high digit 9 is that bit plus
  // blue: with blink off, 16 colours give the light blue background 12; with it on, plain blue 4
  // and the blink flag.
  struct ModeCase {
    std::string name;
    ColorMode mode;
    bool blink;
    std::vector<LookCase> looks;
  };
  // Light grey on black, white on blue, yellow on red, black on light grey, white on light
  // blue (or blinking on blue), white on black, dark grey on light grey, white on dark grey.
  const std::vector<ModeCase> cases = {
      {"256 colours",
       ColorMode::k256,
       false,
       {{0x07, {248, 16}},
        {0x1F, {231, 19}},
        {0x4E, {227, 124}},
        {0x70, {16, 248}},
        {0x9F, {231, 63}},
        {0x0F, {231, 16}},
        {0x78, {240, 248}}}},
      {"256 colours, blinking", ColorMode::k256, true, {{0x9F, {231, 19, false, true}}}},
      {"16 colours",
       ColorMode::kSixteen,
       false,
       {{0x07, {7, 0}},
        {0x1F, {15, 4}},
        {0x4E, {11, 1}},
        {0x70, {0, 7}},
        {0x9F, {15, 12}},
        {0x0F, {15, 0}},
        {0x78, {8, 7}},
        {0x8F, {15, 8}}}},
      {"16 colours, blinking", ColorMode::kSixteen, true, {{0x9F, {15, 4, false, true}}}},
      {"8 colours",
       ColorMode::kEight,
       false,
       {{0x07, {7, 0}},
        {0x1F, {7, 4, true}},
        {0x4E, {3, 1, true}},
        {0x70, {0, 7}},
        {0x9F, {7, 4, true}},
        {0x0F, {7, 0, true}},
        {0x78, {0, 7, true}}}},
      {"8 colours, blinking", ColorMode::kEight, true, {{0x9F, {7, 4, true, true}}}},
      {"monochrome",
       ColorMode::kMono,
       false,
       {{0x07, {}},
        {0x1F, {-1, -1, true}},
        {0x4E, {-1, -1, true}},
        {0x70, {-1, -1, false, false, true}},
        {0x9F, {-1, -1, true}},
        {0x0F, {-1, -1, true}},
        {0x78, {-1, -1, true, false, true}},
        // Bright on dark grey is ordinary text there: not bold.
        {0x8F, {}}}},
      {"monochrome, blinking", ColorMode::kMono, true, {{0x9F, {-1, -1, true, true}}}},
  };
  for (const ModeCase& c : cases) {
    VideoMemory video;
    video.blink = c.blink;
    for (const LookCase& l : c.looks) {
      const Look look = AttrLook(l.attr, c.mode, video);
      EXPECT_EQ(look, l.look) << c.name << ", attribute " << std::hex << int{l.attr} << ": "
                              << look.foreground << "/" << look.background << " bold " << look.bold
                              << " blink " << look.blink << " reverse " << look.reverse;
    }
  }
}

TEST(CellLookTest, OnlyTwoHundredFiftySixColoursGoThroughThePalette) {
  VideoMemory video;
  video.blink = false;
  // In 0x1F the background is 1 and the foreground 15, so this entry moves the background alone:
  // from 19 to 231 in 256 colours, while the other modes stay at 4.
  video.palette[1] = 63;  // blue becomes white
  EXPECT_EQ(AttrLook(0x1F, ColorMode::k256, video), (Look{231, 231}));
  EXPECT_EQ(AttrLook(0x1F, ColorMode::kSixteen, video), (Look{15, 4}));
  EXPECT_EQ(AttrLook(0x1F, ColorMode::kEight, video), (Look{7, 4, true}));
  video.palette[7] = 4;  // light grey becomes red
  EXPECT_EQ(AttrLook(0x07, ColorMode::k256, video).foreground, 124);
}

}  // namespace
