// A command's change of tag files, one writer at a time: the files are locked (in one fixed
// order) before they are read and stay locked until their new versions are in place, and a save
// replaces only the version that was read. A try that finds a file changed by a program that
// takes no lock (or a new file made meanwhile) is thrown away, messages and all, and made again
// from the files as they are then.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "files/file_lock.h"

// How one try went.
struct ChangeOutcome {
  int exitCode = kCommandDone;
  bool changedMeanwhile = false;  // a file was not the version read: the try is made again
};

// One try of the change: reads the files afresh, works out the change and saves it, each save
// expecting the version `locks` describes (the lock's identity, unknown where no file was). Its
// messages go through `tryRun`, which holds them until the try is known to be the last.
using ChangeTry =
    std::function<ChangeOutcome(const CommandRun& tryRun, const std::vector<FileLock>& locks)>;

// Locks the files of `paths` (LockFiles; a path that names no file is not locked) and makes a try
// of the change; when a file changed meanwhile, again, up to a few times. A file that stays
// locked by another program longer than the lock wait fails the command (kCommandFailed, the
// reason said) before anything is read. The exit code of the last try.
int ChangeFilesLocked(const CommandRun& run, const std::vector<std::string>& paths,
                      const ChangeTry& change);

// True when a save's error number means that the file was not the version read: another
// program changed it (91), or made it where a new file was to be made (58).
bool ChangedMeanwhile(int number);
