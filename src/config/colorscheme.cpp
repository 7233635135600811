/*
 * Fills a colour scheme in two steps around an optional file reading. The defaults go in first,
 * the reader may overwrite them, and the finish derives attributes from the colours that then
 * stand.
 */
#include "config/colorscheme.h"

#include "console/screen.h"

namespace {

// Must keep the order of ColorSlotIndex, as must the colour pairs below.
constexpr std::array<const char*, kColorSlotCount> kSlotNames = {
    "BACKGROUND_COLOR",    "WINDOW_COLOR",        "WINDOW_TEXT_COLOR", "WINDOW_CURSOR_COLOR",
    "TAGGED_ITEM_COLOR",   "TAGGED_CURSOR_COLOR", "EDIT_FIELD_COLOR",  "HELP_LINE_COLOR",
    "PROMPT_WINDOW_COLOR", "PROMPT_EDIT_COLOR",   "INFO_WINDOW_COLOR"};

// Foreground and background of each slot, in slot order.
constexpr std::array<int16_t, 2 * kColorSlotCount> kSlotColors = {
    15, 8, 15, 8, 11, 8, 0, 11, 11, 4, 3, 14, 14, 8, 15, 8, 0, 11, 1, 11, 12, 11};

constexpr ColorPalette kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

void SetDefaultScheme(ColorScheme& colors) {
  for (int i = 0; i < kColorSlotCount; ++i) {
    ColorSlot& slot = colors.slots[static_cast<std::size_t>(i)];
    slot.name = kSlotNames[static_cast<std::size_t>(i)];
    // Slot 3 takes entries 6 and 7: foreground 0, background 11.
    slot.foreground = kSlotColors[static_cast<std::size_t>(2 * i)];
    slot.background = kSlotColors[static_cast<std::size_t>(2 * i + 1)];
  }
  colors.palette = kDefaultPalette;
  colors.defaultPalette = kDefaultPalette;
  colors.paletteFromFile = false;
}

void FinishScheme(ColorScheme& colors) {
  for (ColorSlot& slot : colors.slots) slot.attr = MakeAttr(slot.foreground, slot.background);
  // A palette from a file is already in the registers, and the defaults would overwrite it.
  if (!colors.paletteFromFile) ApplyPalette(colors.defaultPalette);
}

void ApplyPalette(ColorPalette& palette) {
  for (int16_t reg = 0; reg < 16; ++reg) {
    int16_t r = reg;
    SetPaletteRegister(r, palette[static_cast<std::size_t>(reg)]);
  }
}
