// Saving the open tag file. The new contents go to a temporary file beside it and are synced
// before anything else changes; only then does the previous file become NAME.BAK and the new one
// take its place, each by an atomic rename, so at every instant the tag file exists whole (old or
// new), and a save that fails leaves the tag file and its backup as they were.
#pragma once

#include <functional>
#include <string>

#include "shell/shell_state.h"
#include "taglist/taglist.h"

// Saves the TagList to tagFilePath under "Saving NAME File", which stays for 18 ticks after;
// then listChanged is false, the file's identity is remembered anew and the main screen is back.
// When another program has written the file since it was loaded (RememberTagFileIdentity), it
// first asks "NAME changed on disk.  Overwrite it (Y/N)?": N saves nothing. When the save fails
// an "Error" box says why. Either way the list, listChanged and the files on disk stay as they
// were. True when saved.
bool SaveTagFile(ShellState& state);

// Notes the identity of the file at tagFilePath (device, inode, size, modification time) in
// tagFileIdentity, or that it is unknown when the file cannot be looked at. Called when a tag
// file is loaded, before it is read.
void RememberTagFileIdentity(ShellState& state);

// The name of the file that keeps the list of an editor that had to end with unsaved changes:
// path without the extension of its file name, then ".SAV" for attempt 0 (FUNNY.TAG gives
// FUNNY.SAV) and "-N.SAV" for attempt N (FUNNY-1.SAV).
std::string RescueName(const std::string& path, int attempt);

// Writes the list as a save would write it into a new file RescueName(path, n), n the first
// attempt from 0 that names no file (up to 999), made readable and writable by its owner alone
// (0600) and synced. Never opens an existing file, so it never writes over one. Returns 0 with the
// name in `made`, or the error number (also in DosError) with nothing left behind.
int WriteRescueFile(const std::string& path, const TagList& list, const std::string& banner,
                    std::string& made);

// At an end of the run that is not the user's (a hang-up, a signal, a failure): when the editor
// holds unsaved changes (listChanged), keeps them with WriteRescueFile beside the tag file. Returns
// a line for the user saying where they are or that they could not be kept; "" when nothing was
// unsaved.
std::string KeepUnsavedChanges(const ShellState& state);

// path without its last three characters, then "BAK": FUNNY.TAG gives FUNNY.BAK.
std::string BackupName(const std::string& path);

// Replaces the file at path, which must exist, by the list: entries 1 to n, n the last entry
// that is neither empty nor one of the placeholders at the end, each followed by CR LF; banner
// and CR LF when there is no such entry. The new file gets the old one's permission bits (and,
// where allowed, its owner); the old one becomes BackupName(path), replacing an older backup.
// Returns 0, or the error number of the step that failed (also left in DosError); then the tag
// file and its backup are as they were and no temporary file is left.
int ReplaceTagFile(const std::string& path, const TagList& list, const std::string& banner);

// The steps of ReplaceTagFile, in order. The older backup is kept under a temporary name until
// the end, so that even a failure of the last step can be undone.
enum class SaveStep {
  kCreateTemp,     // a new temporary file beside the tag file
  kWriteTemp,      // the new contents into it
  kSyncTemp,       // its permission bits, then fsync
  kKeepPrevious,   // the tag file as it is, linked (or copied) under a temporary name
  kKeepOldBackup,  // the same for an existing backup
  kInstallNew,     // rename of the temporary file onto the tag file
  kInstallBackup,  // rename of the kept previous file onto the backup name
  kSyncDirectory,  // fsync of the directory
};

// A test seam: when set, it is called before each step, and a non-zero errno value it returns
// makes that step fail with that errno. An empty function removes it.
void SetSaveStepHook(std::function<int(SaveStep)> hook);
