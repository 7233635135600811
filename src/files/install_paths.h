// Where the program finds the files it reads besides tag files: its installed read-only data (the
// screen file, the sample colour sets), the user's own configuration, and its own directory.
#pragma once

#include <string>

// The data directory beside the running program's installation (bin/../share/ravuzer), or ""
// when the program's own path cannot be found.
std::string InstalledDataDir();

// The directory the running program is in (a build tree keeps its screen file beside it), or ""
// when the program's own path cannot be found.
std::string ProgramDir();

// The user's configuration directory of the program: $XDG_CONFIG_HOME/ravuzer, or
// $HOME/.config/ravuzer when XDG_CONFIG_HOME is unset, empty or not an absolute path (as the XDG
// base directories ask); "" when HOME is not an absolute path either.
std::string UserConfigDir();
