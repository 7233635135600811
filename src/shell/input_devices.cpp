/*
 * Sets up the mouse, then takes keyboard and pointer speeds from digits in marker file names; the
 * files are never opened here. Detection comes first because its result decides whether the .MSS
 * marker is used.
 */
#include "shell/input_devices.h"

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/mouse.h"
#include "files/files.h"
#include "text/strings.h"

namespace {

// The first file that matches pattern as the directory listing gives it: 12 characters, blank
// padded, or 12 blanks when there is none.
std::string FirstMarkerName(const std::string& pattern) {
  // The pattern goes in as element 0 and the name comes back in element 1, which stays blank
  // without a match.
  std::vector<std::string> names{pattern, std::string(12, ' ')};
  if (FileCount(pattern) > 0) FileList(names, 0);
  return names[1];
}

}  // namespace

void SetUpInputDevices(ShellState& state) {
  int buttons = 0;
  MouseReset(buttons);
  state.mouseInUse = buttons >= 2 || buttons == -1;
  ApplyInputSettingFiles(state.mouseInUse);
}

InputSettings ApplyInputSettingFiles(bool mouseInUse) {
  InputSettings applied;
  // Both kinds are counted before anything is applied, so two .MSS files also stop the keyboard
  // setting.
  if (FileCount("*.MSS") > 1) return applied;
  if (FileCount("*.KBS") > 1) return applied;
  std::string keyboard = FirstMarkerName("*.KBS");
  // D1R20.KBS gives delay 1 and rate 20.
  int delay = ParseInt(MidOf(keyboard, 2, 1));
  int rate = ParseInt(MidOf(keyboard, 4, 2));
  if (delay < 0 || delay > 3 || rate < 2 || rate > 30) return applied;
  SetTypematic(delay, rate);
  applied.keyRepeat = {delay, rate};
  if (!mouseInUse) return applied;
  std::string mouse = FirstMarkerName("*.MSS");
  int horizontal = ParseInt(MidOf(mouse, 2, 3));
  int vertical = ParseInt(MidOf(mouse, 6, 3));
  if (horizontal < 1 || horizontal > 255 || vertical < 1 || vertical > 255) return applied;
  MouseSetMickeys(horizontal, vertical);
  applied.pointerSpeed = {horizontal, vertical};
  return applied;
}
