// ShellState: everything one run of the program owns, from start-up to the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/colorscheme.h"
#include "console/console.h"
#include "console/screen.h"
#include "files/files.h"
#include "shell/editor_view.h"
#include "taglist/list_history.h"
#include "taglist/saved_list.h"
#include "taglist/taglist.h"
#include "text/charset.h"
#include "ui/picklist.h"

inline constexpr int kSpareSlots = 20;
inline constexpr const char* kScreenFileName = "RAVUZER.SCR";

// Keys as the pick lists return them: an ordinary key as its one character, an extended key as
// the character 0 followed by its scan code.
inline const std::string kEnterText(1, static_cast<char>(kEnterKey));
inline const std::string kEscText(1, static_cast<char>(kEscKey));
inline const std::string kF1Text{'\0', static_cast<char>(kScanF1)};
inline const std::string kF2Text{'\0', static_cast<char>(kScanF2)};

struct ShellState {
  // Display.
  int adapterCode = 0;
  bool mouseInUse = false;
  int maxScreenRows = 25;
  int normalRows = 25;  // the rows of the screen that is not tall: 25, or 24 on a display of 24
  int currentRows = 25;
  // A resize changed currentRows (a list saw it): the main menu and the editor draw their screen
  // again for the new rows at the top of their next cycle.
  bool layoutChanged = false;
  int rowsSwitchGiven = 0;
  bool blinkEnabled = false;

  // Files.
  std::string directory;  // prefix of every tag file name, ending in "/"
  std::string configFileName = "SM1.CFG";
  std::string screenFileDir;  // where the screen file is looked up when the working dir has none
                              // (the installed data, also the colour sets' last place)
  std::string userConfigDir;  // the user's own colour sets, looked up after the working dir's
  std::string programDir;     // the screen file's last place: beside the program
  std::optional<NamedEncoding> forcedEncoding;  // every tag file is read in it, when set

  // Texts and colours.
  std::string banner = kBanner;
  std::string menuHelpLine;
  std::string editorHelpLine;
  std::array<std::string, 6> menuItems;
  ColorScheme colors;

  // Screens.
  ScreenImage image25;
  ScreenImage image24;  // the picture without its row 11, on a display of exactly 24 rows
  ScreenImage imageTall;
  SavedRect screenSave;

  // Main menu.
  std::vector<int16_t> menuTagged = std::vector<int16_t>(6, 0);
  ListPosition menuPosition;
  std::string tagFileName;
  std::string tagFilePath;
  bool editAtStart = false;  // the command line named a tag file: the editor opens on it first
  bool pickAborted = false, allowNewFile = false, loadAfterPick = false;
  bool cloneMode = false, renameMode = false, nameAborted = false;
  int64_t loadedLines = 0;
  // The tag file on disk as it was loaded or last saved, so that a save can tell whether another
  // program has written it since.
  FileIdentity tagFileIdentity;
  // The rescue file (NAME.SAV) the open list was read from, when the user chose it over the tag
  // file: the editor opens it as changed, and a save of the tag file removes it. "" otherwise.
  std::string rescueFile;

  // The open tag file and the editor.
  TagList tagList;
  ListPosition editorPosition;
  bool listChanged = false;
  ListHistory history;  // the changes made since the file was opened, for undo and redo
  int64_t tagCount = 0;
  std::string searchText;
  bool ignoreCase = true;
  std::string findText;      // the text last typed into F, "^" included: the F field offers it
  std::string allFilesText;  // the text last typed into the main menu's find in all files
  // The entry the editor opens on with findText's matches tagged (the main menu's find in all
  // files chose it); 0: the top of the list, no search. The editor takes it and sets it to 0.
  int64_t editorStartEntry = 0;
  ListView editorView;     // "|": the sayings the editor shows alone; all while its text is ""
  std::string editorNote;  // what the last editor command did, shown under the list

  // The end of the run: set by ExitProgram and StopAfterStartupError.
  bool finished = false;
  int exitCode = 0;
  std::string startupError;  // what stopped the start-up, in one line; "" when nothing did
};
