// Driving the shell on the memory device: a temporary working directory holding the screen file,
// a scripted device, and the state of one run, so a test can start up, feed keys and look at the
// grid and the files between steps.
#pragma once

#include <string>
#include <vector>

#include "console/memory_device.h"
#include "shell/shell_state.h"
#include "support/temp_dir.h"

// What a script for a run is made of: its keys, its tag files and the screen file.
#include "support/keys.h"
#include "support/screen_file.h"
#include "support/tag_data.h"

struct ShellRun {
  explicit ShellRun(int rows = 25, bool color = true, bool pointer = false);

  TempDir dir{true};
  MemoryDevice device;
  ConsoleScope scope;
  ShellState state;

  // Start-up with these command-line arguments.
  void Start(const std::vector<std::string>& args = {});
  // Main menu cycles until the run finishes or the script runs out; returns the exit code, or
  // MemoryDevice::kScriptEndedExitCode when the script ran out first.
  int RunMenu();
};
