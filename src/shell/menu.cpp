#include "shell/menu.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/notices.h"
#include "console/screen.h"
#include "console/timing.h"
#include "files/files.h"
#include "shell/colour_sets.h"
#include "shell/dialogs.h"
#include "shell/editor.h"
#include "shell/find_all.h"
#include "shell/help_boxes.h"
#include "shell/main_screen.h"
#include "shell/rescue.h"
#include "shell/save.h"
#include "shell/startup.h"
#include "sorting/sorting.h"
#include "taglist/tagfile.h"
#include "text/strings.h"
#include "text/text.h"
#include "ui/lineedit.h"

namespace {

const std::string kMenuHotKeys = "ECRDSQ0123456789" + kEnterText + kEscText + kF2Text;
const std::string kNewFileEntry = "< New File >";
const std::string kFindAllText = "/";
constexpr int kInfoTicks = 18;
constexpr int kNameLength = 8;
constexpr int kPickerWidth = 12;
constexpr int kDirectoryLength = 64;
// A name: letters of every script and digits only, so that no dot, blank or path can be typed.
constexpr int kNameClasses = kClassLetters | kClassOtherLetters | kClassDigits;
// A directory: every printable character but the blank.
constexpr int kDirectoryClasses = kClassLetters | kClassDigits | kClassOtherPrintable;

enum Choice { kEdit = 1, kClone, kRename, kDelete, kSwitch, kQuit };

// The name in capitals, of every script, where a letter has one: names are typed and kept as
// UTF-8, the locale's characters.
std::string NameInCapitals(std::string_view name) {
  std::string capitals;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 0;
    const char32_t ch = DecodeUtf8(name, at, length);
    AppendUtf8(capitals, IsLetterChar(ch) ? FoldCase(ch) : ch);
    at += length;
  }
  return capitals;
}

// "~" and "~/..." stand for the home directory (HOME), as in a shell; without a HOME they stay
// as they are.
std::string ExpandHome(const std::string& typed) {
  if (typed != "~" && !typed.starts_with("~/")) return typed;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return typed;
  return home + typed.substr(1);
}

// Shows an information box while op runs; on success it stays for the pause, on failure an
// "Error" box says what failed and why.
template <class Op>
bool RunFileOperation(ShellState& state, const std::string& info, const std::string& title,
                      const std::string& failure, Op op) {
  ShowInfo(state, info, title);
  op();
  if (DosErrorFlag()) {
    RestoreWholeScreen(state);
    ShowFileError(state, failure);
    return false;
  }
  WaitTicks(kInfoTicks);
  RestoreWholeScreen(state);
  return true;
}

// Writes the banner as the one line of a new tag file. A file that was made but could not be
// written whole (a full disk) is removed again, so no empty or cut tag file is left behind;
// DosError keeps the reason.
void CreateTagFile(ShellState& state) {
  FileCreate(state.tagFilePath);
  if (DosErrorFlag()) return;
  int handle = -1;
  FileOpen(state.tagFilePath, handle);
  int failure = DosErrorCode();
  if (handle != -1) {
    FileWriteString(handle, state.banner + "\r\n");
    failure = DosErrorCode();
    FileClose(handle);
    if (failure == 0) failure = DosErrorCode();
  }
  if (failure == 0) return;
  FileDelete(state.tagFilePath);
  SetDosErrorCode(failure);
}

}  // namespace

// Loads the picked file into the TagList with the spare slots behind it, or the rescue file
// beside it when the user takes that (OfferRescueFile). False (after saying why) when the file
// cannot be read, or when the user went back from the rescue file's question; an empty file
// opens as a list of placeholders.
bool LoadTagFile(ShellState& state) {
  if (!OfferRescueFile(state)) return false;
  RememberTagFileIdentity(state);
  const std::string& read = state.rescueFile.empty() ? state.tagFilePath : state.rescueFile;
  const TagFileRead tagRead = ReadTagFile(read, state.forcedEncoding);
  int64_t lines = tagRead.lines;
  if (DosErrorFlag() && DosErrorCode() != kErrEndOfFile) {
    const std::string what =
        "Cannot read " + BoxName(std::filesystem::path(read).filename().string());
    if (DosErrorCode() == kErrTooLarge) {
      // The size tells how far past the largest tag file it is.
      const auto size = static_cast<std::size_t>(FileIdentityOf(read).size);
      ShowMessage(state, what + ": too large: " + GroupedNumber(size) + " bytes", "Error");
    } else {
      ShowFileError(state, what);
    }
    return false;
  }
  state.loadedLines = lines;
  state.tagList.Create(static_cast<std::size_t>(lines + kSpareSlots));
  FillTagList(state.tagList, tagRead);
  if (lines >= 1 && TrimBlanks(state.tagList.Get(static_cast<std::size_t>(lines))).empty())
    state.loadedLines = lines - 1;
  for (auto i = static_cast<std::size_t>(state.loadedLines) + 1; i <= state.tagList.Capacity(); ++i)
    state.tagList.Set(i, kPlaceholder);
  return true;
}

void ChangeColourSet(ShellState& state, char digit) {
  state.configFileName = std::string("SM") + digit + ".CFG";
  FillRect(1, 1, state.currentRows, kScreenColumns, 0);
  LoadColourSet(state);
  RecolourBackgroundImages(state);
  RedrawMainScreen(state);
}

namespace {

// The tag files of the directory, by their names as they stand on disk, in the order the picker
// shows them.
std::vector<std::string> TagFileNames(const std::string& directory) {
  const std::string pattern = directory + "*.TAG";
  const int count = FileCount(pattern);
  std::vector<std::string> names(static_cast<std::size_t>(count) + 1, std::string(12, ' '));
  names[0] = pattern;
  if (count > 0) FileList(names, 0);
  names.erase(names.begin());
  SortStrings(names, static_cast<int64_t>(names.size()), 0);
  // The listing pads a short name with blanks to 12 characters. A tag file's name ends in its
  // extension, so the blanks at its end are that padding; those at its start are its own.
  for (std::string& name : names) name.erase(name.find_last_not_of(' ') + 1);
  return names;
}

// Shows the file picker until Esc or the right button (0) or Enter or the left button on an
// entry (its number). Enter in an empty list picks nothing.
int64_t ChooseEntry(ShellState& state, const PickItems& items) {
  std::vector<int16_t> tagged(static_cast<std::size_t>(items.count), 0);
  const ShellList list{.topRow = 4,
                       .leftCol = 61,
                       .width = kPickerWidth,
                       .maxRows = 18,
                       .title = "*.TAG",
                       .hotKeys = kEnterText + kEscText,
                       .jumpToInitial = true};
  ListPosition position;
  for (;;) {
    int64_t noTags = 0;
    const std::string key = RunShellList(state, list, items, tagged, noTags, position);
    RestoreWholeScreen(state);
    if (key == kLayoutChangedText) {
      // The main screen of the new rows behind the list, which shows again where it was.
      ShowMainImage(state);
      SaveWholeScreen(state);
      continue;
    }
    if (key == kEscText) return 0;
    const int64_t chosen = position.topItem + position.cursorRow - 1;
    if (key == kEnterText && chosen >= 1 && chosen <= items.count) return chosen;
    position = {};
  }
}

void CloneFile(ShellState& state) {
  state.cloneMode = true;
  std::string source = state.tagFilePath, sourceName = BoxName(state.tagFileName);
  AskFileName(state);
  if (state.nameAborted) return;
  std::string buffer(4096, ' ');
  int progress = 0;
  RunFileOperation(state, "Cloning " + state.tagFileName + " file", "Clone File",
                   "Cannot copy " + sourceName + " to " + state.tagFileName,
                   [&] { FileCopy(source, state.tagFilePath, buffer, progress); });
  state.menuPosition.cursorRow = 1;
}

void RenameFile(ShellState& state) {
  state.renameMode = true;
  std::string oldPath = state.tagFilePath, oldName = BoxName(state.tagFileName);
  AskFileName(state);
  if (state.nameAborted) return;
  RunFileOperation(state, "Renaming " + state.tagFileName + " file", "Rename File",
                   "Cannot rename " + oldName + " to " + state.tagFileName,
                   [&] { FileRename(oldPath, state.tagFilePath); });
  state.menuPosition.cursorRow = 1;
}

void DeleteFile(ShellState& state) {
  const std::string name = BoxName(state.tagFileName);
  std::string answer =
      AskConfirm(state, "Confirm deletion of " + name + " (Y/N)?", "File Deletion", "YN");
  if (answer != "Y") return;
  RunFileOperation(state, "Deleting " + name + " file", "Delete File", "Cannot delete " + name,
                   [&] { FileDelete(state.tagFilePath); });
  state.menuPosition.cursorRow = 1;
}

}  // namespace

void MainMenu(ShellState& state) {
  if (std::exchange(state.layoutChanged, false)) ShowMainImage(state);
  std::vector<std::string_view> items(state.menuItems.begin(), state.menuItems.end());
  int64_t noTags = 0;
  const ShellList list{.topRow = 3,
                       .leftCol = 55,
                       .width = 16,
                       .maxRows = 6,
                       .title = "Options",
                       .hotKeys = kMenuHotKeys,
                       .exactKeys = {kF1Text, kFindAllText},
                       .closeOnLimit = true};
  std::string key =
      RunShellList(state, list, ItemsOf(items), state.menuTagged, noTags, state.menuPosition);

  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    ChangeColourSet(state, key[0]);
    return;
  }
  if (key == kLayoutChangedText) return;
  if (key == kF2Text) {
    if (!ToggleScreenRows(state)) {
      ShowMessage(state,
                  "The tall screen needs a window of 80 x " + std::to_string(state.maxScreenRows),
                  "F2");
    }
    return;
  }
  if (key == kF1Text) {
    ShowMenuHelp(state);
    return;
  }
  if (key == kFindAllText) {
    // Each saying chosen opens in the editor; leaving it comes back to what was found.
    AllFilesSearch search;
    while (ChooseFoundSaying(state, search))
      if (LoadTagFile(state)) TagEditor(state);
    return;
  }
  if (key == kEscText) {
    ExitProgram(state);
    return;
  }
  if (key != kEnterText) {
    int at = FindWildNoCase(1, kMenuHotKeys, key);
    // A key that names no entry (such as "<" or the NUL of both buttons) does nothing and leaves
    // the cursor bar where it was.
    if (at < kEdit || at > kQuit) return;
    state.menuPosition.cursorRow = at;
  }
  int64_t choice = state.menuPosition.topItem + state.menuPosition.cursorRow - 1;

  state.pickAborted = state.allowNewFile = state.loadAfterPick = false;
  if (choice >= kEdit && choice <= kDelete) {
    state.allowNewFile = state.loadAfterPick = choice == kEdit;
    PickTagFile(state);
    if (state.pickAborted) return;
  }
  state.cloneMode = state.renameMode = false;
  switch (choice) {
    case kEdit:
      TagEditor(state);
      break;
    case kClone:
      CloneFile(state);
      break;
    case kRename:
      RenameFile(state);
      break;
    case kDelete:
      DeleteFile(state);
      break;
    case kSwitch:
      SwitchDirectory(state);
      break;
    case kQuit:
      ExitProgram(state);
      break;
    default:
      break;
  }
}

void PickTagFile(ShellState& state) {
  SaveWholeScreen(state);
  // The names are read afresh after a file that could not be opened: it may have gone.
  for (;;) {
    const std::vector<std::string> names = TagFileNames(state.directory);
    std::vector<std::string> listed;
    if (state.allowNewFile) listed.push_back(kNewFileEntry);
    for (const std::string& name : names) listed.push_back(ListName(name, kPickerWidth));
    const std::size_t firstName = listed.size() - names.size();
    const std::vector<std::string_view> shown(listed.begin(), listed.end());

    const int64_t chosen = ChooseEntry(state, ItemsOf(shown, Encoding::kUtf8));
    if (chosen == 0) {
      state.pickAborted = true;
      return;
    }
    if (chosen == 1 && state.allowNewFile) {
      state.cloneMode = state.renameMode = false;
      AskFileName(state);
      if (state.nameAborted) continue;
    } else {
      state.tagFileName = names[static_cast<std::size_t>(chosen - 1) - firstName];
      state.tagFilePath = state.directory + state.tagFileName;
    }
    if (!state.loadAfterPick || LoadTagFile(state)) return;
  }
}

void AskFileName(ShellState& state) {
  std::string prompt, title;
  if (state.cloneMode) {
    prompt = "Type name of clone file (.TAG assumed)";
    title = "Clone .TAG File";
  } else if (state.renameMode) {
    prompt = "Type new filename (.TAG assumed)";
    title = "Rename .TAG File";
  } else {
    prompt = "Type name of new file (.TAG assumed)";
    title = "Create new .TAG File";
  }
  for (;;) {
    state.nameAborted = false;
    ShellPrompt ask{.prompt = prompt,
                    .title = title,
                    .width = kNameLength,
                    .classes = kNameClasses,
                    .encoding = Encoding::kUtf8};
    if (AskText(state, ask) == kEscKey) {
      state.nameAborted = true;
      return;
    }
    const std::string name = NameInCapitals(ask.text);
    // An empty name would make the hidden file ".TAG": ask again.
    if (name.empty()) continue;
    state.tagFileName = name + ".TAG";
    state.tagFilePath = state.directory + state.tagFileName;
    if (FileExists(state.tagFilePath)) {
      ShowMessage(state, state.tagFileName + " already exists.", "Duplicate File");
      continue;
    }
    if (state.cloneMode || state.renameMode) return;
    CreateTagFile(state);
    if (!DosErrorFlag()) return;
    ShowFileError(state, "Cannot create " + state.tagFileName);
    state.nameAborted = true;
    return;
  }
}

void SwitchDirectory(ShellState& state) {
  for (;;) {
    // A directory longer than the field scrolls in it rather than being cut to another path, and
    // one whose bytes are UTF-8 is shown and edited by its characters.
    ShellPrompt ask{.prompt = "Directory name (ending in / or not; ~ for your home):",
                    .title = "Switch Directory",
                    .width = kDirectoryLength,
                    .classes = kDirectoryClasses,
                    .encoding = NameEncoding(state.directory),
                    .scrolls = true,
                    .text = state.directory};
    if (AskText(state, ask) == kEscKey) return;
    const std::string typed = ExpandHome(ask.text);
    std::string candidate = state.directory;
    bool error = false;
    ValidateDirectory(typed, candidate, error);
    if (error) {
      ShowMessage(state, "Invalid directory or drive specification", "Error");
      continue;
    }
    if (FileCount(candidate + "*.TAG") == 0) {
      ShowMessage(state, "No .TAG files in " + candidate, "Error");
      continue;
    }
    state.directory = candidate;
    state.menuPosition.cursorRow = 1;
    return;
  }
}
