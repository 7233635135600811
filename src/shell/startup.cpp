#include "shell/startup.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "files/files.h"
#include "shell/colour_sets.h"
#include "shell/input_devices.h"
#include "shell/main_screen.h"

namespace {

constexpr std::size_t kScreenFileBytes = 4000;
constexpr int kConsoleAttr = 7;  // light grey on black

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

int AvailableDisplayRows() {
  ConsoleDevice* device = TheConsole().device;
  return device != nullptr ? device->AvailableRows() : 25;
}

enum class NameKind { kMissing, kRegularFile, kDirectory, kOther };

// What a name stands for, as the file services see it: a regular file, a directory, nothing at
// all, or something else (a named pipe, a device, a loop of links).
NameKind KindOf(const std::string& name) {
  if (FileExists(name)) return NameKind::kRegularFile;
  if (PathExists(name)) return NameKind::kDirectory;
  int handle = -1;
  FileOpenForReading(name, handle);
  const int error = DosErrorCode();
  if (handle != -1) {
    FileClose(handle);
    return NameKind::kOther;
  }
  return error == kErrNotFound || error == kErrPathNotFound ? NameKind::kMissing : NameKind::kOther;
}

// An argument written as a directory: empty (the working one), ending in a path separator, or a
// drive (which is refused as a directory, as always).
bool WrittenAsDirectory(const std::string& argument) {
  return argument.empty() || argument.back() == '/' || argument.back() == '\\' ||
         (argument.size() == 2 && argument[1] == ':');
}

// Names the tag file at path for the editor to open at once, its directory as the run's. False
// when the working directory, which a bare name is in, cannot be had.
bool NameTagFileAtStart(ShellState& state, const std::string& path) {
  const std::filesystem::path name(path);
  std::string directory = name.parent_path().string();
  if (directory.empty()) {
    bool error = false;
    ValidateDirectory("", directory, error);
    if (error) return false;
  } else if (directory.back() != '/') {
    directory += '/';
  }
  state.directory = directory;
  state.tagFileName = name.filename().string();
  state.tagFilePath = state.directory + state.tagFileName;
  state.editAtStart = true;
  return true;
}

// Writes the lines of a message that stops the start-up on the console and keeps them, joined
// into one line, for standard error: the console is cleared when the run ends.
void SayStartupError(ShellState& state, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    ConsoleWriteLine(line);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (!state.startupError.empty()) state.startupError += ' ';
    state.startupError += line;
  }
}

// Takes the command-line argument left after the row switch: a tag file to open at once, or the
// directory. False, after saying why, when it is neither.
bool TakeStartArgument(ShellState& state, const std::string& tail) {
  if (!WrittenAsDirectory(tail)) {
    switch (KindOf(tail)) {
      case NameKind::kRegularFile:
        if (NameTagFileAtStart(state, tail)) return true;
        break;
      case NameKind::kMissing:
        SayStartupError(state, {"No such tag file or directory:", tail});
        return false;
      case NameKind::kOther:
        SayStartupError(state, {"Not a regular file:", tail});
        return false;
      case NameKind::kDirectory:
        break;
    }
  }
  bool error = false;
  ValidateDirectory(tail, state.directory, error);
  if (!error) return true;
  SayStartupError(state,
                  {"Invalid command-line parameter ", "or drive / subdirectory not found:", tail});
  return false;
}

// The screen file: in the working directory, or else where the program's data is installed, or
// else beside the program (a build tree's, run from elsewhere).
std::string FindScreenFile(const ShellState& state) {
  if (FileExists(kScreenFileName)) return kScreenFileName;
  for (const std::string& dir : {state.screenFileDir, state.programDir}) {
    if (dir.empty()) continue;
    std::string path = dir + "/" + kScreenFileName;
    if (FileExists(path)) return path;
  }
  return "";
}

// Why there is no screen file to use: what stands under its name in the working directory.
std::string ScreenFileProblem() {
  switch (KindOf(kScreenFileName)) {
    case NameKind::kMissing:
      return "RAVUZER.SCR file missing. Program terminated";
    case NameKind::kDirectory:
      return "RAVUZER.SCR is a directory. Program terminated";
    default:
      return "RAVUZER.SCR is not a regular file. Program terminated";
  }
}

// The screen file's cells; what cannot be read stays 0 and shows as blanks.
ScreenImage ReadScreenFile(const std::string& name) {
  ScreenImage picture(kScreenFileBytes, 0);
  int handle = -1;
  FileOpenForReading(name, handle);
  if (handle != -1) {
    FileReadBlock(handle, picture.data(), picture.size());
    FileClose(handle);
  }
  return picture;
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
  // The directory is a prefix of file names: it ends in "/" however it was written, and with the
  // "/" only a directory exists.
  if (path.back() != '/') path += '/';
  if ((isDrive && DriveValid(path.substr(0, 2)) == 0) || !PathExists(path)) {
    error = true;
    return;
  }
  directory = path;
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
  // A display of exactly 24 rows shows the normal screen one row shorter.
  state.normalRows = NormalScreenRows(AvailableDisplayRows());
  state.currentRows = state.normalRows;
  if (state.normalRows != TheConsole().video.displayRows) SetTextRows(state.normalRows, 0);

  if (!TakeStartArgument(state, TakeRowSwitch(state, args))) {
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
  LoadColourSet(state);
  state.menuItems = {"Edit .TAG file",   "Clone .TAG file",  "Rename .TAG file",
                     "Delete .TAG file", "Switch Directory", "Quit RAVUZER"};
  state.screenSave.assign(static_cast<std::size_t>(state.maxScreenRows * kScreenColumns), Cell{});

  const std::string screenFile = FindScreenFile(state);
  if (screenFile.empty()) {
    ClearConsole();
    SayStartupError(state, {ScreenFileProblem()});
    StopAfterStartupError(state);
    return;
  }
  BuildBackgroundImages(state, ReadScreenFile(screenFile));
  RedrawMainScreen(state);
}

void ExitProgram(ShellState& state) {
  FillRect(1, 1, state.currentRows, kScreenColumns, kConsoleAttr);
  SetBlink(1);
  if (state.adapterCode > 3 && state.currentRows > state.normalRows)
    SetTextRows(state.normalRows, 1);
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
