/*
 * Prepares a run and cycles the menu. The constructor puts the screen file in the directory, so it
 * is there before Start.
 */
#include "support/shell_fixture.h"

#include "shell/menu.h"
#include "shell/startup.h"

ShellRun::ShellRun(int rows, bool color, bool pointer)
    : device(rows, color, pointer), scope(device) {
  dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
}

void ShellRun::Start(const std::vector<std::string>& args) {
  StartUp(state, args);
}

int ShellRun::RunMenu() {
  try {
    while (!state.finished) MainMenu(state);
  } catch (const InputEnded& ended) {
    // The exception carries the exit code past state.exitCode.
    return ended.exitCode;
  }
  return state.exitCode;
}
