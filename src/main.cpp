// The program entry: answers --help and --version, or builds the terminal device and runs the
// program on it. What the run has to tell the user at its end is written once the terminal is
// given back.
#include <csignal>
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
  // A write past the file-size limit then fails with an error the save reports, instead of
  // killing the program with the user's changes.
  std::signal(SIGXFSZ, SIG_IGN);
  int exitCode = 1;
  std::string notice;
  try {
    TerminalDevice device;
    exitCode = RunRavuzer(device, args, notice);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ravuzer: %s\n", e.what());
  }
  if (!notice.empty()) std::fprintf(stderr, "ravuzer: %s\n", notice.c_str());
  return exitCode;
}
