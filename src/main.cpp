// The program entry: answers --help and --version, or builds the terminal device and runs the
// program on it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "services/terminal_device.h"
#include "shell/options.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  OptionsResult options = HandleOptions(args);
  if (options.handled) {
    std::fputs(options.out.c_str(), stdout);
    std::fputs(options.err.c_str(), stderr);
    return options.exitCode;
  }
  try {
    TerminalDevice device;
    return RunRavuzer(device, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ravuzer: %s\n", e.what());
    return 1;
  }
}
