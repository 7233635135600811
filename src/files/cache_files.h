// The user's cache directory: files a program can always make again, kept to save time. A file
// of it is read only when it is a regular file of this user, reached without a link, and is
// written whole through a temporary file and a rename, so that a link or anything else planted
// under its name is replaced, never written through. A cache that cannot be used only costs
// time: nothing here reports an error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The program's cache directory: `program` in $XDG_CACHE_HOME, else in $HOME/.cache; "" when
// neither is set to an absolute path. The arguments are the variables' values (null when unset).
std::string CacheDirectoryFor(const char* xdgCacheHome, const char* home, std::string_view program);

// Opens the file `name` of the directory for reading: a handle for FileReadAt and FileClose, or
// -1 when it is missing, is not a regular file owned by this user, or the directory is not a
// directory of this user that others cannot write.
int OpenCacheFile(const std::string& directory, const std::string& name);

// Makes `name` in the directory (and the directory, with its parent, when missing: mode 0700)
// the bytes that write puts on the handle it is given (mode 0600), whole or not at all. write
// returns false when it could not; then nothing changes. False when the file was not stored.
bool StoreCacheFile(const std::string& directory, const std::string& name,
                    const std::function<bool(int handle)>& write);
