// Driving the shell on the memory device: a temporary working directory holding the screen file,
// a scripted device, and the state of one run, so a test can start up, feed keys and look at the
// grid and the files between steps.
#pragma once

#include <string>
#include <vector>

#include "services/memory_device.h"
#include "shell/shell_state.h"
#include "support/temp_dir.h"

// Keys as the memory device's script takes them, and the line a new tag file holds.
inline constexpr char kEscChar = static_cast<char>(kEscKey);
inline constexpr char kEnterChar = static_cast<char>(kEnterKey);
inline constexpr char kBackspaceChar = static_cast<char>(kBackspaceKey);
inline const std::string kBannerCrLf = std::string(kBanner) + "\r\n";

// The screen file the build made from the picture.
std::string BuiltScreenFile();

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
