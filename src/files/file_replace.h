// Writing a file whole or not at all. ReplaceFile puts new contents in place of a file: they go
// to a temporary file beside it and are synced before anything else changes; only then does the
// previous version become the backup and the new one take its place, each by an atomic rename,
// so at every instant the file exists whole (old or new), and a replacement that fails leaves the
// file and its backup as they were. WriteNewFile makes a file that was not there. Both write
// regular files only and leave their outcome in DosError, as the other file services do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/files.h"

// Writes a file's contents into an open descriptor; returns 0 or an error number (WriteAllBytes
// gives one). It runs on the thread that replaces the file.
using ContentWriter = std::function<int(int fd)>;

// The backup of the file `path`, in its directory: a name with a three-letter extension has it
// replaced by "BAK" (FUNNY.TAG gives FUNNY.BAK, .TAG gives .BAK); any other extension is replaced
// the same way (notes.md gives notes.BAK), and a name without one gets ".BAK" after it.
std::string BackupName(const std::string& path);

struct FileReplacement {
  std::string path;  // the file as the user named it; a symbolic link is followed
  ContentWriter writeContents;
  // When no file is there: false fails with 53 (76 when its directory has gone); true makes it
  // where the name, or the link it is, leads, without a backup, and never over a file that
  // appeared in the meantime (58).
  bool createMissing = false;
  // With createMissing: only a new file is made; a file already where the name leads (one made
  // since the caller looked) is refused with 58 and left as it is.
  bool mustBeNew = false;
  // False: the previous version is not kept. The new contents still take the file's place by one
  // atomic rename, and any backup already there stays as it is (a file rewritten often, such as
  // a mail signature, would otherwise gather a backup beside it each time).
  bool keepBackup = true;
  // When known: the version of the file the new contents were made from. A file that is not that
  // one any more (another device or inode, size, modification or change time) is left as it is
  // and the replacement fails with 91 before anything changes, so that what another program wrote
  // since is never lost; so does a file that has appeared where none was expected (createMissing
  // with `expected` unknown is unaffected).
  FileIdentity expected{};

  // Written back.
  std::string target{};       // the file written, or to be written: path with its links followed
  std::string backup{};       // the name for the previous version; "" for a new file or none kept
  bool backupMoved = false;   // backup is target + ".BAK": BackupName(target) is the file itself
  bool backupFailed = false;  // the failure concerns the backup's name (a directory in the way)
  // The new file could not be given the old one's owner (which needs privilege), or its group
  // (one the user does not belong to): it has the user's own instead.
  bool ownerNotKept = false;
  bool groupNotKept = false;
  // Versions a killed save had left in hidden files only, each now kept under a name of its own
  // beside the backup (FUNNY-1.BAK beside FUNNY.BAK).
  std::vector<std::string> keptVersions{};
};

// Replaces the file by what writeContents writes. The new file gets the old one's permission bits
// and, where the user may give them, its owner and group (ownerNotKept, groupNotKept say where
// not); the previous one becomes the backup (unless keepBackup is
// false), replacing an older backup. A backup name that is another name of the same file (a hard
// link) holds the previous version already and stays as it is. Only a regular file is replaced,
// and only by one: anything else as the file or as its backup (when one is kept) is refused (88 a
// directory, 89 a device, pipe or socket) before anything changes. After a replacement, what
// earlier saves of this file that were cut short (killed) left behind is removed: the hidden files
// .NAME.new-XXXXXX and .NAME.bak-XXXXXX beside it and .BACKUP.old-XXXXXX beside its backup (NAME
// cut short and given a hash of the whole name when it is long), each only when it is a regular
// file of this user that no running save holds: each save holds an exclusive lock (flock) on its
// own while it runs. A hidden previous version that is the one copy of a version (a save killed
// between its two renames left it: not older than the backup, and not the bytes of the backup now)
// is not removed but kept beside the backup under a name of its own (keptVersions). DosError is 0,
// or the error number of the step that failed; then the file and its backup are as they were and
// no temporary file is left. The contents go to the disk while they are written, and the cached
// pages of the backup it replaces are let go meanwhile (WriteHandingOver).
void ReplaceFile(FileReplacement& replacement);

// What of the old file's ownership the replacement could not keep, for a message after "saved; ":
// "its owner and group could not be kept", "its owner ...", "its group ...", or "".
std::string OwnershipNotKept(const FileReplacement& replacement);

// The steps of ReplaceFile, in order. The older backup is kept under a temporary name until the
// end, so that even a failure of the last step can be undone. A new file takes only the steps
// kCreateTemp, kWriteTemp, kSyncTemp, kInstallNew and kSyncDirectory; a replacement that keeps no
// backup takes those and kKeepPrevious, whose name for the previous version is removed at the end.
enum class ReplaceStep {
  kCreateTemp,     // a new temporary file beside the file
  kWriteTemp,      // the new contents into it
  kSyncTemp,       // its permission bits, then fsync
  kKeepPrevious,   // the file as it is, linked (or copied) under a temporary name
  kKeepOldBackup,  // the same for an existing backup
  kInstallNew,     // rename of the temporary file onto the file
  kInstallBackup,  // rename of the kept previous file onto the backup name
  kSyncDirectory,  // fsync of the directory
};

// A test seam: when set, it is called before each step, and a non-zero errno value it returns
// makes that step fail with that errno (EPERM at a keeping step: as where hard links are
// refused, which makes the step copy instead). An empty function removes it.
void SetReplaceStepHook(std::function<int(ReplaceStep)> hook);

// Makes the new regular file `name` with exactly the permission bits `mode`, writes it with
// writeContents and syncs it and its directory. Never opens anything that is already there (a
// file, a link, a device: 58), so it never writes over anything. DosError is 0, or the error
// number with nothing left behind.
void WriteNewFile(const std::string& name, unsigned mode, const ContentWriter& writeContents);
