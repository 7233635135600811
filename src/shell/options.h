// The options a Linux user expects beside the program's own command line: --help and --version
// answer on standard output without touching the screen; --encoding=cp437 or --encoding=utf-8
// forces the encoding of the tag files opened. When the first other word names a command, the
// words after it are the command's; otherwise any other argument that begins with "-" is
// refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/charset.h"

struct OptionsResult {
  bool handled = false;  // true: the run ends here with exitCode, the screen untouched
  int exitCode = 0;
  std::string out;                        // for standard output
  std::string err;                        // for standard error
  std::optional<NamedEncoding> encoding;  // --encoding, when given
  // The arguments without the options taken here: for the program, or a command's name and
  // its words. Everything from a "--" on is passed as it is.
  std::vector<std::string> rest;
};

OptionsResult HandleOptions(const std::vector<std::string>& args);
