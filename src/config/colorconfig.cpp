#include "config/colorconfig.h"

#include <string_view>

#include "console/screen.h"
#include "files/files.h"
#include "text/strings.h"

namespace {

// A line may hold up to one character less than the buffer; a longer one ends the reading.
constexpr int kLineBufferSize = 2048;
constexpr std::string_view kPaletteKey = "COLOR_PALETTE";
constexpr int kPaletteEntries = 16;

// The text after a key at the start of line, without blanks around it.
std::string RestAfter(const std::string& line, std::size_t keyLength) {
  return TrimBlanks(RightOf(line, StrLen(line) - static_cast<int>(keyLength)));
}

// Field k (from 1) of the comma-separated text as a number; empty is set when the field holds
// nothing, which reads as 0.
int16_t FieldValue(const std::string& text, int k, bool& empty) {
  int start = 1;
  int length = 0;
  FieldBounds(text, ",", k, start, length);
  empty = length <= 0;
  return empty ? int16_t{0} : ParseInt(MidOf(text, start, length));
}

// Sixteen register values, each written to the adapter at once; missing ones are 0.
void ReadPaletteLine(const std::string& line, ColorScheme& colors) {
  const std::string rest = RestAfter(line, kPaletteKey.size());
  for (int k = 1; k <= kPaletteEntries; ++k) {
    bool empty = false;
    int16_t& entry = colors.palette[static_cast<std::size_t>(k - 1)];
    entry = FieldValue(rest, k, empty);
    auto reg = static_cast<int16_t>(k - 1);
    SetPaletteRegister(reg, entry);  // a refused colour comes back as -1 in the entry
  }
  colors.paletteFromFile = true;
}

// The foreground, then the background; the first value missing or outside 0-15 ends the line,
// keeping what was taken before it.
void ReadSlotLine(const std::string& line, ColorSlot& slot, bool& blinkEnabled) {
  const std::string rest = RestAfter(line, slot.name.size());
  bool empty = false;
  const int16_t foreground = FieldValue(rest, 1, empty);
  if (empty || foreground < 0 || foreground > 15) return;
  slot.foreground = foreground;
  const int16_t background = FieldValue(rest, 2, empty);
  if (empty || background < 0 || background > 15) return;
  slot.background = background;
  if (background > 7) {
    // Backgrounds 8-15 need bit 7 of the attribute to brighten rather than blink.
    SetBlink(0);
    blinkEnabled = false;
  }
}

void ReadLine(std::string& line, ColorScheme& colors, bool& blinkEnabled) {
  UpperCaseInPlace(line);
  if (line.starts_with(kPaletteKey)) {
    ReadPaletteLine(line, colors);
    return;
  }
  // No key begins another, so at most one slot matches.
  for (ColorSlot& slot : colors.slots)
    if (line.starts_with(slot.name)) ReadSlotLine(line, slot, blinkEnabled);
}

}  // namespace

void LoadColorConfig(const std::string& fileName, ColorScheme& colors, bool& blinkEnabled) {
  SetDefaultScheme(colors);
  if (FileExists(fileName)) {
    int handle = -1;
    FileOpenForReading(fileName, handle);
    if (handle != -1) {
      std::string buffer(kLineBufferSize, ' ');
      for (;;) {
        // The end of the file, a failed read and a line too long for the buffer all end it.
        std::string line = FileReadLine(handle, buffer);
        if (DosErrorFlag()) break;
        ReadLine(line, colors, blinkEnabled);
      }
      FileClose(handle);
    }
  }
  FinishScheme(colors);
}
