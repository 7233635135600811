/*
 * Looks for a colour set file in up to three places, in a fixed order, and hands the path to the
 * reader that fills the state's colours.
 */
#include "shell/colour_sets.h"

#include "config/colorconfig.h"
#include "files/files.h"

std::string ColourSetPath(const ShellState& state, const std::string& name) {
  if (FileExists(name)) return name;
  for (const std::string& dir : {state.userConfigDir, state.screenFileDir}) {
    if (dir.empty()) continue;
    const std::string path = dir + "/" + name;
    if (FileExists(path)) return path;
  }
  return name;
}

void LoadColourSet(ShellState& state) {
  LoadColorConfig(ColourSetPath(state, state.configFileName), state.colors, state.blinkEnabled);
}
