#include "shell/run.h"

#include "console/console.h"
#include "files/install_paths.h"
#include "shell/editor.h"
#include "shell/menu.h"
#include "shell/rescue.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

int RunRavuzer(ConsoleDevice& device, const std::vector<std::string>& args, std::string& notice,
               std::optional<NamedEncoding> encoding) {
  notice.clear();
  ConsoleScope scope(device);
  ShellState state;
  state.forcedEncoding = encoding;
  state.screenFileDir = InstalledDataDir();
  state.userConfigDir = UserConfigDir();
  state.programDir = ProgramDir();
  try {
    StartUp(state, args);
    // A tag file named on the command line opens in the editor at once; leaving the editor
    // reaches the main menu of the file's directory.
    if (!state.finished && state.editAtStart && LoadTagFile(state)) TagEditor(state);
    while (!state.finished) MainMenu(state);
  } catch (const InputEnded& ended) {
    notice = state.startupError.empty() ? KeepUnsavedChanges(state) : state.startupError;
    return ended.exitCode;
  } catch (...) {
    notice = KeepUnsavedChanges(state);
    throw;
  }
  notice = state.startupError;
  return state.exitCode;
}

int RunRavuzer(ConsoleDevice& device, const std::vector<std::string>& args) {
  std::string notice;
  return RunRavuzer(device, args, notice);
}
