#include "shell/save.h"

#include <filesystem>

#include "cli/notices.h"
#include "console/console.h"
#include "console/timing.h"
#include "files/file_lock.h"
#include "files/files.h"
#include "shell/dialogs.h"
#include "shell/encoding_questions.h"
#include "shell/main_screen.h"
#include "shell/rescue.h"
#include "taglist/tagfile.h"

namespace {

constexpr int kInfoTicks = 18;
constexpr std::size_t kLongestBoxText = 74;  // what a box shows whole

// The last part of a path, as the boxes show it.
std::string ShownName(const std::string& path) {
  return BoxName(std::filesystem::path(path).filename().string());
}

// Shows "Saving NAME File" and runs the replacement; the box stays for the caller to remove.
int RunSave(ShellState& state, FileReplacement& save) {
  SaveWholeScreen(state);
  ShowInfo(state, "Saving " + BoxName(state.tagFileName) + " File", "File Save");
  PresentScreen();  // the box shows while a long save runs
  ReplaceFile(save);
  return DosErrorCode();
}

// Why the save failed, naming the backup when the failure was its; the reason always shows.
std::string FailureText(const ShellState& state, const FileReplacement& save, int error) {
  const std::string start = BoxName(state.tagFileName) + " was not saved: ";
  std::string reason = DosErrorText(error);
  if (!save.backupFailed) return start + reason;
  std::string named = start + ShownName(save.backup) + ": " + reason;
  return named.size() <= kLongestBoxText ? named : start + "backup: " + reason;
}

// The tag file's directory has gone: offers to keep the list as NAME.SAV in the working
// directory. True when it was kept there (the editor then closes).
bool KeepInWorkingDirectory(ShellState& state) {
  const std::string name = std::filesystem::path(state.tagFilePath).filename().string();
  const std::string question =
      "Directory gone.  Write " + BoxName(RescueName(name, 0)) + " in start directory (Y/N)?";
  if (AskConfirm(state, question, "Directory Gone", "YN") != "Y") return false;
  std::string made;
  int error = WriteRescueFile(name, state.tagList, state.banner, made);
  if (error != 0) {
    ShowMessage(state, BoxName(RescueName(name, 0)) + " was not written: " + DosErrorText(error),
                "Error");
    return false;
  }
  state.listChanged = false;
  ShowMessage(state, "Kept the list as " + BoxName(made) + " in the start directory", "File Save");
  RedrawMainScreen(state);
  return true;
}

}  // namespace

void RememberTagFileIdentity(ShellState& state) {
  state.tagFileIdentity = FileIdentityOf(state.tagFilePath);
}

bool SaveTagFile(ShellState& state) {
  SettleEncodingBeforeSave(state);
  const std::string name = BoxName(state.tagFileName);
  // A file past the largest a tag file may be could not be opened again: nothing is written.
  if (const int64_t bytes = SavedListBytes(state.tagList, state.banner);
      bytes > TagFileByteLimit()) {
    ShowMessage(state,
                name + " was not saved: too large: " +
                    GroupedNumber(static_cast<std::size_t>(bytes)) + " bytes",
                "Error");
    return false;
  }
  FileReplacement save{.path = state.tagFilePath,
                       .writeContents = SavedListWriter(state.tagList, state.banner)};
  int error = 0;
  for (;;) {
    // Held from the check to the rename, so that no other program's change comes in between; a
    // file that has gone is left to the save, which reports it.
    FileLock lock = LockFile(state.tagFilePath);
    if (DosErrorCode() == kErrLocked) {
      ShowMessage(state, FailureText(state, save, kErrLocked), "Error");
      return false;
    }
    if (lock.fd >= 0 && state.tagFileIdentity.known && lock.identity != state.tagFileIdentity) {
      // Another program wrote the file since it was read: the lock is not held while the user
      // answers, and the file is looked at again under it once they have.
      UnlockFile(lock);
      if (AskConfirm(state, name + " changed on disk.  Overwrite it (Y/N)?", "File Changed",
                     "YN") != "Y")
        return false;
      state.tagFileIdentity = lock.identity.known ? lock.identity : FileIdentityOf(save.path);
      continue;
    }
    save.expected = lock.fd >= 0 ? lock.identity : FileIdentity{};
    error = RunSave(state, save);
    if (error == kErrChangedMeanwhile && state.tagFileIdentity.known) {
      RestoreWholeScreen(state);
      continue;  // changed by a program that takes no lock: asked about as above
    }
    if (error == kErrNotFound) {
      UnlockFile(lock);
      RestoreWholeScreen(state);
      if (AskConfirm(state, name + " is gone from the disk.  Write it again (Y/N)?", "File Gone",
                     "YN") != "Y")
        return false;
      save.createMissing = true;
      save.expected = {};
      error = RunSave(state, save);
    } else if (error == kErrPathNotFound) {
      RestoreWholeScreen(state);
      return KeepInWorkingDirectory(state);
    }
    // The file as it is now, before any other program may take the lock, is the one saved (or the
    // one the user chose to overwrite), whatever the save did to its change time on the way.
    RememberTagFileIdentity(state);
    break;
  }
  if (error != 0) {
    RestoreWholeScreen(state);
    ShowMessage(state, FailureText(state, save, error), "Error");
    return false;
  }
  WaitTicks(kInfoTicks);
  state.listChanged = false;
  // What the rescue file kept is in the tag file now.
  if (!state.rescueFile.empty()) {
    FileDelete(state.rescueFile);
    state.rescueFile.clear();
  }
  RestoreWholeScreen(state);
  const std::string ownership = OwnershipNotKept(save);
  if (save.backupMoved || !ownership.empty())
    ShowMessage(state,
                name + " saved" +
                    (save.backupMoved ? "; its backup is " + ShownName(save.backup) : "") +
                    (ownership.empty() ? "" : "; " + ownership),
                "File Save");
  for (const std::string& kept : save.keptVersions)
    ShowMessage(state, "A version a cut-short save left is kept as " + ShownName(kept),
                "File Save");
  RedrawMainScreen(state);
  return true;
}
