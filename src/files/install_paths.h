// Where the installed program keeps its read-only data (the screen file, the sample colour sets).
#pragma once

#include <string>

// The data directory beside the running program's installation (bin/../share/ravuzer), or ""
// when the program's own path cannot be found.
std::string InstalledDataDir();
