#include "shell/startup.h"

#include <algorithm>

#include "config/colorconfig.h"
#include "services/console.h"
#include "services/files.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "shell/input_devices.h"

namespace {

constexpr int kImageBytes25 = 4000;
constexpr int kRowBytes = 160;

int SlotAttr(const ShellState& state, ColorSlotIndex slot) {
  return state.colors.slots[slot].attr;
}

// Takes the row switches out of the arguments: a "/50" and then a "/43" as whole arguments, the
// later search winning, only the winner removed. Returns the rest as the directory argument.
std::string TakeRowSwitch(ShellState& state, std::vector<std::string> args) {
  int requested = 0;
  auto at = args.end();
  for (const char* sw : {"/50", "/43"}) {
    auto found = std::find(args.begin(), args.end(), sw);
    if (found != args.end()) {
      requested = sw[1] == '5' ? 50 : 43;
      at = found;
    }
  }
  state.rowsSwitchGiven = 0;
  if (requested != 0) {
    state.maxScreenRows = requested;
    args.erase(at);
    state.rowsSwitchGiven = 1;
  }
  std::string tail;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (!tail.empty()) tail += ' ';
    tail += arg;
  }
  return tail;
}

// The screen file: in the working directory, or else where the program's data is installed.
std::string FindScreenFile(const ShellState& state) {
  if (FileExists(kScreenFileName)) return kScreenFileName;
  if (!state.screenFileDir.empty()) {
    std::string installed = state.screenFileDir + "/" + kScreenFileName;
    if (FileExists(installed)) return installed;
  }
  return "";
}

void ColourImage(ScreenImage& image, int rows, int background, int help) {
  ImageSetAttr(image, 1, 1, rows, 80, background);
  ImageSetAttr(image, rows, 1, rows, 80, help);
}

}  // namespace

void ValidateDirectory(const std::string& argument, std::string& directory, bool& error) {
  error = false;
  if (argument.empty()) {
    std::string cwd = CurrentDir("");
    if (cwd.empty()) {
      error = true;
      return;
    }
    directory = cwd == "/" ? cwd : cwd + "/";
    return;
  }
  std::string path = argument;
  std::replace(path.begin(), path.end(), '\\', '/');
  bool isDrive = path.size() == 2 && path[1] == ':';
  if (isDrive || path.back() != '/' || !PathExists(path)) {
    error = true;
    return;
  }
  directory = path;
}

std::string BuildMenuHelpLine(int adapterCode) {
  std::string line = "  Select option then <Enter>/ClickL  ";
  line += adapterCode > 3 ? "F2=ExtScreen  " : "       ";
  line += "1..0=Chg Colors  <Esc>=Quit";
  line.resize(80, ' ');
  return line;
}

void BuildBackgroundImages(ShellState& state, const ScreenImage& screenFile) {
  state.image25 = screenFile;
  state.image25.resize(kImageBytes25, 0);
  int background = SlotAttr(state, kBackgroundColor);
  int help = SlotAttr(state, kHelpLineColor);
  if (state.maxScreenRows > 25) {
    state.imageTall.assign(static_cast<std::size_t>(state.maxScreenRows * kRowBytes), 0);
    CopyBytes(state.image25.data(), state.imageTall.data(), 10 * kRowBytes, 0);
    CopyBytes(state.image25.data() + 11 * kRowBytes, state.imageTall.data() + 24 * kRowBytes,
              12 * kRowBytes, 0);
    ImageSetAttr(state.imageTall, 1, 1, state.maxScreenRows, 80, background);
    ImagePrintAt(state.menuHelpLine, help, state.maxScreenRows, 1, state.imageTall);
  }
  ImageSetAttr(state.image25, 1, 1, 25, 80, background);
  ImagePrintAt(state.menuHelpLine, help, 25, 1, state.image25);
}

void RecolourBackgroundImages(ShellState& state) {
  int background = SlotAttr(state, kBackgroundColor);
  int help = SlotAttr(state, kHelpLineColor);
  ColourImage(state.image25, 25, background, help);
  if (state.maxScreenRows > 25) ColourImage(state.imageTall, state.maxScreenRows, background, help);
}

void StartUp(ShellState& state, const std::vector<std::string>& args) {
  state.tagList.Create(1);
  state.editorPosition = ListPosition{};
  ClearConsole();
  SetUpInputDevices(state);

  state.adapterCode = DetectAdapter();
  if (state.adapterCode > 2) SetBlink(0);
  switch (state.adapterCode) {
    case 4:
    case 5:
      state.maxScreenRows = 43;
      break;
    case 6:
    case 7:
      state.maxScreenRows = 50;
      break;
    default:
      state.maxScreenRows = 25;
  }
  state.currentRows = 25;

  std::string tail = TakeRowSwitch(state, args);
  bool error = false;
  ValidateDirectory(tail, state.directory, error);
  if (error) {
    ConsoleWriteLine("Invalid command-line parameter ");
    ConsoleWriteLine("or drive / subdirectory not found:");
    ConsoleWriteLine(tail);
    StopAfterStartupError(state);
    return;
  }

  SetBlink(0);
  state.blinkEnabled = false;
  state.banner = kBanner;
  state.configFileName = "SM1.CFG";
  state.menuHelpLine = BuildMenuHelpLine(state.adapterCode);
  state.editorHelpLine =
      " E=Edit  D=Delete  F=FindTxt  N=NextTag  R=Replace  S=Sort  U=Untag  <Esc>=Exit ";
  LoadColorConfig(state.configFileName, state.colors, state.blinkEnabled);
  state.menuItems = {"Edit .TAG file",   "Clone .TAG file",  "Rename .TAG file",
                     "Delete .TAG file", "Switch Directory", "Quit RAVUZER"};
  state.screenSave.assign(static_cast<std::size_t>(state.maxScreenRows * kScreenColumns), Cell{});

  std::string screenFile = FindScreenFile(state);
  if (screenFile.empty()) {
    ClearConsole();
    ConsoleWriteLine("RAVUZER.SCR file missing. Program terminated");
    StopAfterStartupError(state);
    return;
  }
  ScreenImage picture(kImageBytes25, 0);
  int handle = -1;
  FileOpenForReading(screenFile, handle);
  if (handle != -1) {
    FileReadBlock(handle, picture.data(), picture.size());
    FileClose(handle);
  }
  BuildBackgroundImages(state, picture);
  RedrawMainScreen(state);
}

void ToggleScreenRows(ShellState& state) {
  if (state.maxScreenRows == 25) return;
  int rows = state.maxScreenRows + 25 - state.currentRows;
  SetTextRows(rows, state.rowsSwitchGiven);
  // A display that cannot show the rows keeps its size, and so does the program.
  if (TheConsole().video.displayRows != rows) return;
  state.currentRows = rows;
  SetBlink(0);
  ApplyPalette(state.colors.palette);
  RedrawMainScreen(state);
}

void RedrawMainScreen(ShellState& state) {
  std::fill(state.menuTagged.begin(), state.menuTagged.end(), 0);
  state.menuPosition = ListPosition{};
  HideCursor();
  RestoreRect(1, 1, state.currentRows, 80,
              state.currentRows > 25 ? state.imageTall : state.image25);
}

void SaveWholeScreen(ShellState& state) {
  SaveRect(1, 1, state.currentRows, 80, state.screenSave);
}

void RestoreWholeScreen(ShellState& state) {
  RestoreRect(1, 1, state.currentRows, 80, state.screenSave);
}

void ExitProgram(ShellState& state) {
  FillRect(1, 1, state.currentRows, 80, 7);
  SetBlink(1);
  if (state.adapterCode > 3 && state.currentRows > 25) SetTextRows(25, 1);
  for (int16_t reg = 0; reg < 16; ++reg) {
    int16_t r = reg;
    int16_t colour = state.colors.defaultPalette[static_cast<std::size_t>(reg)];
    SetPaletteRegister(r, colour);
  }
  ClearConsole();
  state.finished = true;
  state.exitCode = 0;
}

void StopAfterStartupError(ShellState& state) {
  ConsoleWriteLine("Press any key...");
  WaitKey();
  SetBlink(1);
  ClearConsole();
  state.finished = true;
  state.exitCode = 1;
}
