/*
 * Checks how marker files set the key repeat and the mouse speed through their names alone, the
 * files themselves being empty. A table gives the files present and the four values expected, and
 * each row runs in a directory and on a device of its own. A second test checks that set-up
 * records whether the device has a pointer.
 */
#include "shell/input_devices.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_device.h"
#include "support/temp_dir.h"

namespace {

TEST(InputDevices, MarkerFilesSetKeyboardAndMouse) {
  struct Case {
    std::vector<std::string> files;
    bool mouse;
    int delay, rate;         // expected typematic (the start values 1, 20 mean untouched)
    int mickeysH, mickeysV;  // expected mickeys (8, 16 untouched)
  } cases[] = {
      {{"D1R20.KBS"}, false, 1, 20, 8, 16},
      {{"D0R30.KBS"}, false, 0, 30, 8, 16},
      {{"D3R02.KBS", "H050V060.MSS"}, true, 3, 2, 50, 60},
      {{"D3R02.KBS", "H050V060.MSS"}, false, 3, 2, 8, 16},  // no mouse: keyboard only
      {{"H050V060.MSS"}, true, 1, 20, 8, 16},               // no .KBS: nothing at all
      {{"D0R30.KBS", "D2R10.KBS"}, true, 1, 20, 8, 16},     // two of a kind: nothing
      {{"D0R30.KBS", "H1V1.MSS", "H2V2.MSS"}, true, 1, 20, 8, 16},
      {{"D4R20.KBS"}, true, 1, 20, 8, 16},                   // delay out of range
      {{"D0R40.KBS"}, true, 1, 20, 8, 16},                   // rate out of range
      {{"D0R30.KBS", "H000V060.MSS"}, true, 0, 30, 8, 16},   // keyboard stays, mouse refused
      {{"d2r15.kbs", "h255v001.mss"}, true, 2, 15, 255, 1},  // any case
  };
  // D3R02.KBS means delay 3 and rate 2; H050V060.MSS means 50 across and 60 down.
  for (const Case& c : cases) {
    TempDir dir(true);
    for (const std::string& name : c.files) dir.Write(name, "");
    MemoryDevice device(25, true, c.mouse);
    // Declared after the device, so that it is destroyed before it.
    ConsoleScope scope(device);
    const InputSettings applied = ApplyInputSettingFiles(c.mouse);
    // A setting that was not applied comes back empty, and is replaced here by the start values
    // the table uses for "untouched".
    const InputSettings::KeyRepeat keys =
        applied.keyRepeat.value_or(InputSettings::KeyRepeat{1, 20});
    const InputSettings::PointerSpeed pointer =
        applied.pointerSpeed.value_or(InputSettings::PointerSpeed{8, 16});
    std::string label = c.files[0] + (c.mouse ? " with mouse" : "");
    EXPECT_EQ(keys.delay, c.delay) << label;
    EXPECT_EQ(keys.rate, c.rate) << label;
    EXPECT_EQ(pointer.horizontal, c.mickeysH) << label;
    EXPECT_EQ(pointer.vertical, c.mickeysV) << label;
  }
}

TEST(InputDevices, MouseInUseFollowsThePointerDevice) {
  TempDir dir(true);
  for (bool pointer : {true, false}) {
    MemoryDevice device(25, true, pointer);
    ConsoleScope scope(device);
    ShellState state;
    SetUpInputDevices(state);
    EXPECT_EQ(state.mouseInUse, pointer);
  }
}

}  // namespace
