#include "terminal/cell_look.h"

namespace {

// CGA colour order to ANSI colour order.
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The CGA colours as rgbRGB display colours, for judging brightness on a monochrome terminal.
constexpr int kCgaDisplayColors[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct Rgb {
  int r, g, b;
};

// A 6-bit rgbRGB display colour: the lower-case bits add 0x55, the upper-case bits 0xAA.
Rgb DisplayColorRgb(int color) {
  auto channel = [color](int primary, int secondary) {
    return ((color >> primary) & 1 ? 0xAA : 0) + ((color >> secondary) & 1 ? 0x55 : 0);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// The xterm 256-colour entry nearest to rgb, from the colour cube and the grey ramp (the first
// sixteen entries are left out: terminals set them as they please).
int NearestXtermColor(Rgb rgb) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  long bestDistance = -1;
  for (int index = 16; index < 256; ++index) {
    Rgb entry;
    if (index < 232) {
      int cube = index - 16;
      entry = {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
    } else {
      int grey = 8 + 10 * (index - 232);
      entry = {grey, grey, grey};
    }
    long dr = entry.r - rgb.r, dg = entry.g - rgb.g, db = entry.b - rgb.b;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

int Luma(int cgaColor) {
  Rgb rgb = DisplayColorRgb(kCgaDisplayColors[cgaColor]);
  return 299 * rgb.r + 587 * rgb.g + 114 * rgb.b;
}

}  // namespace

ColorMode ColorModeFor(int colors, const char* noColor) {
  if (noColor != nullptr && noColor[0] != '\0') return ColorMode::kMono;
  if (colors >= 256) return ColorMode::k256;
  if (colors >= 16) return ColorMode::kSixteen;
  if (colors >= 8) return ColorMode::kEight;
  return ColorMode::kMono;
}

Look AttrLook(uint8_t attr, ColorMode mode, const VideoMemory& video) {
  int fg = attr & 15, bg = attr >> 4;
  Look look;
  if (video.blink) {
    look.blink = (bg & 8) != 0;
    bg &= 7;
  }
  switch (mode) {
    case ColorMode::kMono:
      look.reverse = Luma(bg) > Luma(fg);
      // Dark grey is the background of ordinary text and shows as the terminal's own, so a
      // bright foreground on it is ordinary text; on any other background it stands out (a
      // tagged entry, a message), and bold shows that.
      look.bold = (fg & 8) != 0 && bg != 8;
      break;
    case ColorMode::kEight:
      look.bold = (fg & 8) != 0;
      look.foreground = kCgaToAnsi[fg & 7];
      look.background = kCgaToAnsi[bg & 7];
      break;
    case ColorMode::kSixteen:
      look.foreground = kCgaToAnsi[fg & 7] + (fg & 8);
      look.background = kCgaToAnsi[bg & 7] + (bg & 8);
      break;
    case ColorMode::k256:
      look.foreground = NearestXtermColor(DisplayColorRgb(video.palette[fg] & 63));
      look.background = NearestXtermColor(DisplayColorRgb(video.palette[bg] & 63));
      break;
  }
  return look;
}
