// How an attribute byte looks on a terminal: the colours and attributes it shows in, worked out
// for the terminal's colour depth, the blink mode and the palette. Pure: the device turns a look
// into its terminal's colour pairs.
#pragma once

#include <cstdint>

#include "console/console.h"

// The colours a terminal offers.
enum class ColorMode { kMono, kEight, kSixteen, k256 };

// The colour mode of a terminal with `colors` colours (0 when it has none); monochrome when the
// user set NO_COLOR to anything but the empty text (`noColor` is its value, null when unset).
ColorMode ColorModeFor(int colors, const char* noColor);

// How one attribute shows.
struct Look {
  int foreground = -1;  // -1: the terminal's own; 0-15 the ANSI colours; 16-255 xterm's
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Look&) const = default;
};

// The look of an attribute (foreground + 16 x background) on the display as `video` sets it
// (blink mode, palette). In colour the CGA colours map to the ANSI ones in CGA order; 8 colours
// show a bright foreground as bold and a bright background as its dark twin; 256 colours go
// through the palette registers to the nearest xterm colour. Monochrome shows a background
// lighter than its foreground in reverse and a bright foreground as bold, except on dark grey,
// the background of ordinary text.
Look AttrLook(uint8_t attr, ColorMode mode, const VideoMemory& video);
