// File and directory services: the only way the program touches the file system. None throws or
// stops the program; each leaves its outcome in one error number, DosError (0 = success), which
// every service clears on entry, and returns a failure value (0, -1, "") where it has a result.
// DosError is one field of this unit; others read it, and set it only through SetDosErrorCode,
// as the tag-file storage does for its own conditions. The two operations made for threads and
// signal handlers, FileReadAt and WriteAllBytes, return the number instead and leave DosError
// alone. No errno value leaves the file services: every failure is a number of DosErrorNumber.
// Names are used exactly as given; "", a name longer than PATH_MAX or one holding a NUL (which
// would name another file) fails with 64. A named pipe or socket is never opened as a file (89),
// so a pipe where a file was cannot make the program wait for a writer. Whatever is written to,
// created or truncated is a regular file, checked on the opened descriptor: a device, pipe or
// directory under a file's name is refused (89, 88) before a byte reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Error numbers: the one numbering of every failure the program reports, shared by the tag-file
// storage, which reports its own conditions in it too.
enum DosErrorNumber : int {
  kErrNoMemory = 7,       // memory for a buffer or a file's text cannot be had
  kErrFileTooLarge = 14,  // a tag file larger than memory or than the list's offsets can address
  kErrBadHandle = 52,     // FileClose of handles 0-4 or of a handle not open
  kErrNotFound = 53,      // nothing matches
  kErrExists = 58,        // a rename onto an existing name
  kErrDiskFull = 61,      // a short write
  kErrEndOfFile = 62,     // a short read, or FileReadLine at the end
  kErrBadName = 64,       // an empty or too long name
  kErrTooManyFiles = 67,
  kErrWriteProtected = 70,  // a read-only file system
  kErrCrossDevice = 74,     // a rename to another file system
  kErrAccess = 75,          // access denied
  kErrPathNotFound = 76,    // a directory of the name does not exist
  kErrInvalidDrive = 77,
  kErrNoHandles = 78,
  kErrBadCount = 83,      // a count of 0, a small buffer, a line longer than the buffer
  kErrDeviceFault = 57,   // an I/O error
  kErrLocked = 85,        // another program held the file's lock for longer than the lock wait
  kErrInUse = 86,         // another program has the file open and will not share it
  kErrReadOnlyFile = 87,  // a create or copy onto an existing file the user may not write
  // Conditions a PC never met, each with a reason of its own.
  kErrIsDirectory = 88,       // a directory where a file is wanted
  kErrNotRegularFile = 89,    // a device, pipe or socket where a file is wanted
  kErrLinkLoop = 90,          // symbolic links that lead round in a circle
  kErrChangedMeanwhile = 91,  // the file is no longer the version that was read
  kErrTooLarge = 92,          // a tag file larger than the entries can address (kMaxTagFileBytes)
  kErrListTooSmall = 100,     // a tag file of more lines than the list has entries
  // A file in a character set the user named (--encoding): bytes that are no text in it when it
  // is read; a character it has not when it is written (EILSEQ).
  kErrNotTextInCharset = 101,
  kErrNotInCharset = 102,
  kErrOther = 127,
};

int DosErrorFlag();  // -1 when DosError is not 0, else 0
int DosErrorCode();
void SetDosErrorCode(int number);
// The error number of an errno value, as the services report it. `name` helps tell a missing
// file (53) from a missing directory of its path (76).
int ErrorNumberFromErrno(int err, const std::string& name);
// A short English text for an error number, for messages to the user.
std::string DosErrorText(int number);

// -1 when at least one regular file matches name (a pattern: * and ? in the last part, compared
// DOS-style and without regard to case), else 0. No match leaves DosError 0.
int FileExists(const std::string& name);
// As FileExists, but a directory counts too.
int PathExists(const std::string& name);

// Opens an existing regular file for reading and writing; handle is -1 on failure (a read-only
// file fails with 75). Handles are never 0 to 4.
void FileOpen(const std::string& name, int& handle);
// As FileOpen, for reading only: a file the user may read but not write opens too (an installed
// screen file, a colour set, a tag file to look at), and so does a device. Writing to the handle
// fails. A directory fails with 88.
void FileOpenForReading(const std::string& name, int& handle);
// Creates the file or truncates an existing one, then closes it. An existing file the user may
// not write fails with 87; anything but a regular file under the name is left untouched (88, 89).
void FileCreate(const std::string& name);
// Closes the handle; handles 0-4 are refused with 52 and stay open, a handle not open gives 52.
void FileClose(int& handle);
// Reads exactly count bytes; a count of 0 fails with 83, fewer bytes with 62 (those read stay).
void FileReadBlock(int handle, void* buffer, std::size_t count);
// Reads up to count bytes from `offset` of the open file into buffer, without moving the handle's
// position; `got` is how many came, fewer than count only where the file ends. Unlike the other
// services it leaves DosError alone and returns the error number (0 on success; 83 for a count
// of 0), so that several threads may read one handle at once.
int FileReadAt(int handle, void* buffer, std::size_t count, int64_t offset, std::size_t& got);
// The next line through buffer, whose length is the most bytes one call reads: up to the first
// CR (the byte after it is skipped), or all bytes read when there is none (83 when the buffer
// was filled: a line longer than the buffer). A final Ctrl-Z is dropped. "" with 62 at the end,
// "" with 83 for an empty buffer.
std::string FileReadLine(int handle, std::string& buffer);
// Writes the text; "" fails with 83, a short write with 61.
void FileWriteString(int handle, const std::string& text);
// Writes count bytes; 0 fails with 83, a short write with 61.
void FileWriteBlock(int handle, const void* buffer, std::size_t count);
// The size of the open file; the position stays. -1 on failure.
int64_t FileSize(int handle);
// Copies the regular file source to target through buffer (more than 64 bytes, else 83 and
// progress 0), giving the target the source's modification time. Progress: 0 before the source
// was opened, 1 when it failed at the source, 2 once the target was reached. The target is a
// regular file, made or truncated (an existing one the user may not write: 87; anything else
// under its name: 88, 89, untouched); a copy that fails after that removes it. A target that is
// the source itself (the same name, a link to it) is refused with 58 and the source stays.
void FileCopy(const std::string& source, const std::string& target, std::string& buffer,
              int& progress);
void FileDelete(const std::string& name);
// Renames a file. Never replaces an existing file (58), even one whose name differs only in
// case; another file system gives 74.
void FileRename(const std::string& oldName, const std::string& newName);
// The number of regular files that match the pattern (see FileExists). No match: 0, DosError 0.
int FileCount(const std::string& pattern);
// elements[at] holds the pattern; the names of the matching files go into the elements after it,
// in name order, each written over the element's start and padded with blanks to 12 characters
// (a longer name whole). An element shorter than 12 characters, or none left for a name, stops
// the listing with 83; no match fails with 53 and writes nothing.
void FileList(std::vector<std::string>& elements, std::size_t at);

// The working directory (there are no drives): "/" followed by the path without the leading
// slash, "/" alone at the root. The drive argument must be empty, else "" with 77.
std::string CurrentDir(const std::string& drive);
// There are no drive letters: always 0.
int DriveValid(const std::string& drive);

// Writes all size bytes to the descriptor, going on after a partial write or an interruption.
// Returns 0, or the error number of the failure (61 when the system takes no more bytes), and
// leaves DosError alone. It calls write() alone and allocates nothing, so a signal handler and
// threads of their own may use it.
int WriteAllBytes(int fd, const char* bytes, std::size_t size);

// What tells one version of a file from another: where it is stored, its size and the times of
// its last change of contents (mtime) and of any change at all (ctime), which no program can set
// back. `known` is false when the file could not be looked at.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
  int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a name leads to (a symbolic link followed). Leaves DosError alone.
FileIdentity FileIdentityOf(const std::string& name);
// The identity of the file open on the handle. Leaves DosError alone.
FileIdentity FileIdentityOfHandle(int handle);
