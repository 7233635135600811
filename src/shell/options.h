// The options a Linux user expects beside the program's own command line: --help and --version
// answer on standard output without touching the screen; any other argument that begins with "-"
// is refused.
#pragma once

#include <string>
#include <vector>

struct OptionsResult {
  bool handled = false;  // true: the run ends here with exitCode, the screen untouched
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

OptionsResult HandleOptions(const std::vector<std::string>& args);
