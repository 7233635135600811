// Input devices at start-up: the mouse, and the keyboard repeat and mouse speed that the user
// encodes in the names of marker files (D1R20.KBS, H050V060.MSS) in the working directory.
#pragma once

#include <optional>

#include "shell/shell_state.h"

// Looks for a mouse (two buttons or more, or the -1 some drivers give, sets mouseInUse), then
// applies the marker files.
void SetUpInputDevices(ShellState& state);
// What the marker files ask for: the keyboard's repeat and the pointer's speed.
struct InputSettings {
  struct KeyRepeat {
    int delay = 0, rate = 0;
  };
  struct PointerSpeed {
    int horizontal = 0, vertical = 0;
  };
  std::optional<KeyRepeat> keyRepeat{};
  std::optional<PointerSpeed> pointerSpeed{};
};
// Applies the .KBS marker (delay in character 2, rate in characters 4-5) and, with a mouse and
// only after a valid .KBS, the .MSS marker (ratios in characters 2-4 and 6-8), and returns what
// was applied. More than one marker of a kind, or a value out of range, ends it; what was
// applied stays.
InputSettings ApplyInputSettingFiles(bool mouseInUse);
