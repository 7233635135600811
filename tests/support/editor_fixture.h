// Driving the tag editor on the memory device: a run started up with a tag file loaded into its
// state the way the main menu opens one, ready for TagEditor with scripted keys.
#pragma once

#include <string>
#include <vector>

#include "support/shell_fixture.h"

struct EditorRun : ShellRun {
  explicit EditorRun(int rows = 25) : ShellRun(rows, true, false) {}

  // Start-up with args, then `bytes` written as the tag file `name` of the run's directory and
  // opened: lines + 20 entries, a blank last line not counted in loadedLines, "?" behind.
  void Open(const std::string& name, const std::string& bytes,
            const std::vector<std::string>& args = {});
  // Loads the tag file `name` of the directory as it is on disk (after Start).
  void Load(const std::string& name);
  // Runs the editor: true when it returned, false when the script ran out with it still open.
  bool Edit();
};
