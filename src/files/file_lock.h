// One writer at a time: an advisory lock (flock) on a file that is about to be replaced, held
// from the last read of it to the rename that puts the new version in its place, so that two
// programs changing one file never both start from the same version. No lock file is made: the
// lock sits on the file itself. A replacement is a rename, so a lock had on a file that was
// replaced while it was waited for sits on the old version; such a lock is let go and taken again
// on the file the name leads to now. Other programs that take no lock are not held back by it;
// for them the check of the file's identity under the lock (ReplaceFile's `expected`) stands.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "files/files.h"

// A lock held on one file: released when the record goes (or by UnlockFile).
struct FileLock {
  int fd = -1;              // the locked file's descriptor; -1 when nothing is held
  std::string path{};       // the name it was taken through
  FileIdentity identity{};  // the file as it was when the lock was had

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();
};

// Takes an exclusive lock on the regular file the name leads to (a symbolic link followed),
// waiting for another program's lock for at most the lock wait, and returns it; its fd is -1
// when nothing is held. DosError is 0 with the lock held; 53 or 76 when there is no file (a new
// file is made so that it never takes the place of one, which needs no lock); 64 for a bad name;
// 85 when the wait ran out; 88, 89 for a directory, a device or a pipe; or the number of the open.
FileLock LockFile(const std::string& path);

// Lets the lock go (closing its descriptor); nothing when none is held. Leaves DosError alone.
void UnlockFile(FileLock& lock);

// The locks LockFiles took: one entry for each path, in the order of the paths (fd -1 for a path
// that names no file, and for the later names of a file named twice), and the path of the file
// that could not be locked ("" when none failed).
struct FileLocks {
  std::vector<FileLock> locks{};
  std::string failed{};
};
// Locks every regular file of `paths`, in one fixed order (by device, then inode), so that two
// programs locking some of the same files never each wait for the other; a file named twice is
// locked once. DosError is 0, or the error number of the first file that could not be locked,
// with nothing left locked.
FileLocks LockFiles(const std::vector<std::string>& paths);

// How long a lock held by another program is waited for before giving up (10 seconds; tests
// set less). A zero or negative wait sets the default again.
void SetLockWait(std::chrono::milliseconds wait);
