// The colour scheme: eleven named colour slots and the sixteen palette registers, filled from
// built-in defaults and, by the configuration reader, from a colour set file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum ColorSlotIndex : int {
  kBackgroundColor,
  kWindowColor,
  kWindowTextColor,
  kWindowCursorColor,
  kTaggedItemColor,
  kTaggedCursorColor,
  kEditFieldColor,
  kHelpLineColor,
  kPromptWindowColor,
  kPromptEditColor,
  kInfoWindowColor,
  kColorSlotCount
};

struct ColorSlot {
  std::string name;  // the slot's key, also its key in a colour set file
  int16_t foreground = 0;
  int16_t background = 0;
  int attr = 0;  // MakeAttr(foreground, background), computed by FinishScheme
};

// Palette register values (6-bit rgbRGB colours), indexed by text colour; -1 marks a refusal.
using ColorPalette = std::array<int16_t, 16>;

struct ColorScheme {
  std::array<ColorSlot, kColorSlotCount> slots;
  ColorPalette palette{};
  ColorPalette defaultPalette{};
  bool paletteFromFile = false;  // the latest colour set file had a COLOR_PALETTE line
};

// Every slot and both palettes back at the built-in defaults; paletteFromFile false.
void SetDefaultScheme(ColorScheme& colors);
// Computes every slot's attr and, unless paletteFromFile, writes defaultPalette to the adapter.
void FinishScheme(ColorScheme& colors);
// Writes registers 0-15 in order from the palette; a refused entry becomes -1 in it.
void ApplyPalette(ColorPalette& palette);
