// Saving a tag file a command changed, with the editor's safe replacement: the file's previous
// version kept as its backup beside it, or, for a file that was not there, a new file that
// appears whole and never in the place of one made meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sayings.h"
#include "files/file_replace.h"

// How a save went.
struct TagFileSave {
  int number = 0;            // 0, or the error number; the files on disk are then as they were
  std::string backup;        // where the previous version went; "" for a new file
  bool backupMoved = false;  // the usual backup name is the file itself, so it has another
  int64_t bytes = 0;         // the size of the new version
  std::string ownership;     // what of the file's owner and group was not kept (OwnershipNotKept)
  std::vector<std::string> keptVersions;  // versions a cut-short save left, kept beside the backup
};

// Writes the file's list to file.path as the editor's save writes it (the banner alone when no
// saying is left): over the file with its backup when it `exists`, else as a new file, which is
// refused with 58 when one has appeared there since it was found missing. A file that is no
// longer file.version (when known) is left as it is: 91. A new version larger than a tag file may
// be (TagFileByteLimit) is refused before anything is written: 92.
TagFileSave SaveTagFileLines(const TagFileLines& file, bool exists);
// The same for a new version that `writeContents` writes, `bytes` long, in the place of the list's.
TagFileSave SaveTagFileContents(const TagFileLines& file, bool exists,
                                const ContentWriter& writeContents, int64_t bytes);

// "PATH: reason" for a save that failed; a file too large says how large it would have been.
std::string SaveError(const std::string& path, const TagFileSave& save);

// A line for standard error about where the previous version of a saved file went, when it is
// not the usual backup name, about an owner or group that could not be kept, and about versions
// a cut-short save had left that are now kept beside the backup; "" otherwise.
std::string BackupNotice(const std::string& path, const TagFileSave& save);
