// Writing the files the commands make, so that no reader ever sees part of one and a failure
// leaves everything as it was: a temporary file beside the target, synced, then moved into place.
// (A tag file that exists is replaced with the editor's save, which also keeps its backup.)
#pragma once

#include <string>
#include <string_view>

#include "taglist/taglist.h"

// True when the file's name ends in ".TAG" (in any case). Only such files are changed by a
// command: the save keeps the previous version under the name with "BAK" for its last three
// letters, which for another name could be some unrelated file.
bool IsTagFileName(const std::string& path);

// Makes bytes the whole content of the file at path (where a symbolic link points, when it is
// one). An existing file keeps its permission bits; a new one gets 0666 less the umask. A target
// that exists but is no regular file (a directory, a named pipe) is refused with 75. Returns 0, or
// the error number (also in DosError); then the file is as it was and nothing is left behind.
int ReplaceFileWith(const std::string& path, std::string_view bytes);

// Makes the new tag file path, which must not exist, with the list's lines as the save writes
// them: it appears whole or not at all, and never takes the place of a file made meanwhile
// (58). Returns 0 or the error number (also in DosError), leaving nothing behind on failure.
int CreateTagFileWith(const std::string& path, const TagList& list);
