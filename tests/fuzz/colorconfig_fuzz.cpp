// The colour set reader on any bytes: no crash, no sanitizer report, and a scheme that can be
// shown: every slot's colours 0 to 15 with its attribute made of them, the slot names intact, a
// bright background (8 to 15) taken from the file only with blinking off, the adapter's palette
// the file's values or the defaults, and the same scheme from the same file every time.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/colorconfig.h"
#include "config/colorscheme.h"
#include "console/console.h"
#include "console/memory_device.h"
#include "console/screen.h"
#include "fuzz_support.h"

namespace {

std::string Describe(const ColorSlot& slot) {
  return slot.name + " " + std::to_string(slot.foreground) + "," + std::to_string(slot.background) +
         " attr " + std::to_string(slot.attr);
}

bool SameScheme(const ColorScheme& a, const ColorScheme& b) {
  for (int i = 0; i < kColorSlotCount; ++i) {
    const ColorSlot& x = a.slots[static_cast<std::size_t>(i)];
    const ColorSlot& y = b.slots[static_cast<std::size_t>(i)];
    if (x.name != y.name || x.foreground != y.foreground || x.background != y.background ||
        x.attr != y.attr)
      return false;
  }
  return a.palette == b.palette && a.paletteFromFile == b.paletteFromFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The reader looks in the working directory, so each run goes into a scratch one and back (the
  // fuzzer's own paths may be relative to where it started).
  static const ScratchDir dir;
  static const std::string home = std::filesystem::current_path().string();
  FUZZ_CHECK(chdir(dir.Path().c_str()) == 0, dir.Path());
  static MemoryDevice device;
  static ConsoleScope scope(device);
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  dir.Write("SM1.CFG", file);

  ColorScheme defaults;
  SetDefaultScheme(defaults);
  ColorScheme colors;
  bool blinkEnabled = true;
  SetBlink(1);
  LoadColorConfig("SM1.CFG", colors, blinkEnabled);
  const VideoMemory& video = TheConsole().video;

  bool brightFromFile = false;
  for (int i = 0; i < kColorSlotCount; ++i) {
    const ColorSlot& slot = colors.slots[static_cast<std::size_t>(i)];
    const ColorSlot& initial = defaults.slots[static_cast<std::size_t>(i)];
    FUZZ_CHECK(slot.name == initial.name, Describe(slot));
    FUZZ_CHECK(slot.foreground >= 0 && slot.foreground <= 15, Describe(slot));
    FUZZ_CHECK(slot.background >= 0 && slot.background <= 15, Describe(slot));
    FUZZ_CHECK(slot.attr == slot.foreground + 16 * slot.background, Describe(slot));
    brightFromFile =
        brightFromFile || (slot.background > 7 && slot.background != initial.background);
  }
  if (brightFromFile) FUZZ_CHECK(!blinkEnabled && !video.blink, Shown(file));
  const ColorPalette& shown = colors.paletteFromFile ? colors.palette : colors.defaultPalette;
  for (std::size_t reg = 0; reg < 16; ++reg)
    FUZZ_CHECK(video.palette[reg] == (shown[reg] & 0x3F),
               "register " + std::to_string(reg) + " holds " + std::to_string(video.palette[reg]));
  if (!colors.paletteFromFile) FUZZ_CHECK(colors.palette == defaults.palette, Shown(file));

  ColorScheme again;
  bool blinkAgain = true;
  LoadColorConfig("SM1.CFG", again, blinkAgain);
  FUZZ_CHECK(SameScheme(colors, again) && blinkAgain == blinkEnabled, Shown(file));
  FUZZ_CHECK(chdir(home.c_str()) == 0, home);
  return 0;
}
