#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

constexpr int kFirstOwnHandle = 5;  // 0 to 4 are the standard handles
constexpr std::size_t kMinCopyBuffer = 65;
constexpr char kCr = 13;
constexpr char kCtrlZ = 26;

// The error number of the latest file service: the one error state the file calls keep.
int gDosError = 0;

int& DosError() {
  return gDosError;
}
void Begin() {
  DosError() = 0;
}
void Fail(int number) {
  DosError() = number;
}
void FailErrno(const std::string& name) {
  Fail(ErrorNumberFromErrno(errno, name));
}

// Refuses, before the system sees it, a name it would misread: empty, too long, or holding a
// NUL that would cut it short and so name another file.
bool NameUsable(const std::string& name) {
  if (name.empty() || name.size() > PATH_MAX || name.find('\0') != std::string::npos) {
    Fail(kErrBadName);
    return false;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a name, with its final slash ("" for a name in the working directory),
// and the last part.
std::string DirectoryPart(const std::string& name) {
  const std::string last = std::filesystem::path(name).filename().string();
  return name.substr(0, name.size() - last.size());
}
std::string LastPart(const std::string& name) {
  return std::filesystem::path(name).filename().string();
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// `*` any run of characters, `?` exactly one, all else equal without regard to case.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS-style: the part of the pattern after its last point matches the name's extension (what
// follows the name's last point, "" when it has none) and the part before it the rest, so
// `*.TAG` is every name whose extension is TAG. An extension of stars takes any name at all,
// with or without a point, so `*.*` is everything. A pattern without a point takes whole names.
bool DosMatch(std::string_view pattern, std::string_view name) {
  std::size_t point = pattern.rfind('.');
  if (point == std::string_view::npos) return Glob(pattern, name);
  std::string_view base = pattern.substr(0, point), extension = pattern.substr(point + 1);
  if (extension.find_first_not_of('*') == std::string_view::npos)
    return Glob(base, name) || Glob(pattern, name);
  std::size_t namePoint = name.rfind('.');
  if (namePoint == std::string_view::npos) return false;
  return Glob(base, name.substr(0, namePoint)) && Glob(extension, name.substr(namePoint + 1));
}

bool HasWildcards(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

enum class Kinds { kFiles, kFilesAndDirectories };

bool KindCounts(mode_t mode, Kinds kinds) {
  return S_ISREG(mode) || (kinds == Kinds::kFilesAndDirectories && S_ISDIR(mode));
}

// The names (as on disk, sorted) that match a pattern, or false with DosError set. A name
// without wildcards is looked up as it stands; no match is not an error there, but a missing
// directory is.
bool MatchingNames(const std::string& pattern, Kinds kinds, bool firstOnly,
                   std::vector<std::string>& names) {
  if (!NameUsable(pattern)) return false;
  const std::string last = LastPart(pattern);
  if (!HasWildcards(last)) {
    struct stat st;
    if (stat(pattern.c_str(), &st) == 0) {
      if (KindCounts(st.st_mode, kinds)) names.push_back(last);
      return true;
    }
    int number = ErrorNumberFromErrno(errno, pattern);
    if (number == kErrNotFound) return true;
    Fail(number);
    return false;
  }
  const std::string directory = DirectoryPart(pattern);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    Fail(errno == ENOENT || errno == ENOTDIR ? kErrPathNotFound
                                             : ErrorNumberFromErrno(errno, directory));
    return false;
  }
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !DosMatch(last, name)) continue;
    bool counts = false;
    if (entry->d_type == DT_REG) {
      counts = true;
    } else if (entry->d_type == DT_DIR) {
      counts = kinds == Kinds::kFilesAndDirectories;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;  // a link counts as what it points to
      counts = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && KindCounts(st.st_mode, kinds);
    }
    if (!counts) continue;
    names.emplace_back(name);
    if (firstOnly) break;
  }
  closedir(dir);
  if (readError != 0) {
    Fail(ErrorNumberFromErrno(readError, directory));
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

int ExistsAs(const std::string& name, Kinds kinds) {
  Begin();
  std::vector<std::string> names;
  return MatchingNames(name, kinds, true, names) && !names.empty() ? -1 : 0;
}

// What a service needs at a name: a regular file, or (for reading only) a device as well.
enum class Wanted { kRegularFile, kReadable };

// 0 when a file of this mode will do, else the number that refuses it.
int KindRefusal(mode_t mode, Wanted wanted) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return kErrIsDirectory;
  if (wanted == Wanted::kReadable && (S_ISCHR(mode) || S_ISBLK(mode))) return 0;
  return kErrNotRegularFile;
}

// open(2) of a file of the wanted kind, without waiting: a named pipe where a file is expected
// would hold the program until some other program opened its other end. Where only a regular
// file will do, the name is looked at first, since opening some devices already acts on them
// (a tape rewinds, a terminal becomes the controlling one); the opened descriptor is checked in
// every case, as the name may lead elsewhere by then. The descriptor blocks again once it is
// open. Returns it, or -1 with the error number in `number`.
int OpenFile(const std::string& name, int flags, mode_t mode, Wanted wanted, int& number) {
  struct stat st;
  if (wanted == Wanted::kRegularFile && stat(name.c_str(), &st) == 0) {
    number = KindRefusal(st.st_mode, wanted);
    if (number != 0) return -1;
  }
  int fd = open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) {
    number = ErrorNumberFromErrno(errno, name);
    return -1;
  }
  number =
      fstat(fd, &st) != 0 ? ErrorNumberFromErrno(errno, name) : KindRefusal(st.st_mode, wanted);
  int status = number == 0 ? fcntl(fd, F_GETFL) : -1;
  if (number == 0 && (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0))
    number = ErrorNumberFromErrno(errno, name);
  if (number != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A create refused as access denied: 87 when the name is an existing file (one the user may not
// write), else the number as it is.
int RefineCreateRefusal(int number, const std::string& name) {
  struct stat st;
  return number == kErrAccess && stat(name.c_str(), &st) == 0 ? kErrReadOnlyFile : number;
}

// Reads until count bytes came or the file ended; -1 on an error.
int64_t ReadFully(int handle, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = read(handle, buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// The copy once the source is open: creates or truncates the target, fills it and gives it the
// source's modification time and permissions. A target that cannot be completed is removed. 0 or
// the error number.
int CopyInto(int source, const struct stat& from, const std::string& target, std::string& buffer) {
  int number = 0;
  int out = OpenFile(target, O_WRONLY | O_CREAT, 0666, Wanted::kRegularFile, number);
  if (out < 0) return RefineCreateRefusal(number, target);
  struct stat to;
  if (fstat(out, &to) != 0) {
    number = ErrorNumberFromErrno(errno, target);
    close(out);
    return number;
  }
  // Truncating the source itself (the same name, a link to it) would lose it.
  if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    close(out);
    return kErrExists;
  }
  auto fail = [&](int failure) {
    close(out);
    unlink(target.c_str());
    return failure;
  };
  if (ftruncate(out, 0) != 0) return fail(ErrorNumberFromErrno(errno, target));
  for (;;) {
    int64_t got = ReadFully(source, buffer.data(), buffer.size());
    if (got < 0) return fail(ErrorNumberFromErrno(errno, ""));
    if (got == 0) break;
    number = WriteAllBytes(out, buffer.data(), static_cast<std::size_t>(got));
    if (number != 0) return fail(number);
  }
  // Keeping the permissions and the time is best effort: the bytes are what matters.
  (void)fchmod(out, from.st_mode & 0777);
  const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
  (void)futimens(out, times);
  if (close(out) != 0) {
    number = ErrorNumberFromErrno(errno, target);
    unlink(target.c_str());
    return number;
  }
  return 0;
}

// True when another entry of the directory of newName has its name without regard to case (the
// file being renamed itself aside), so that a rename would make two names a user cannot tell
// apart. An unreadable directory is left to the rename itself.
bool CaseTwinExists(const std::string& newName, const struct stat& renamed) {
  const std::string directory = DirectoryPart(newName);
  const std::string last = LastPart(newName);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool twin = false;
  while (const dirent* entry = readdir(dir)) {
    if (!SameNoCase(entry->d_name, last)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == renamed.st_dev && st.st_ino == renamed.st_ino)
      continue;
    twin = true;
    break;
  }
  closedir(dir);
  return twin;
}

// A rename that never replaces: where the file system cannot refuse it for us, a hard link
// (which refuses an existing name) and an unlink; where it has no hard links either, a rename
// after checking that the name is free.
int RenameNoReplace(const std::string& oldName, const std::string& newName) {
  if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return ErrorNumberFromErrno(errno, newName);
  if (link(oldName.c_str(), newName.c_str()) == 0) {
    if (unlink(oldName.c_str()) == 0) return 0;
    int number = ErrorNumberFromErrno(errno, oldName);
    unlink(newName.c_str());
    return number;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
    return ErrorNumberFromErrno(errno, newName);
  struct stat st;
  if (lstat(newName.c_str(), &st) == 0) return kErrExists;
  if (rename(oldName.c_str(), newName.c_str()) == 0) return 0;
  return ErrorNumberFromErrno(errno, newName);
}

}  // namespace

int DosErrorFlag() {
  return DosError() != 0 ? -1 : 0;
}
int DosErrorCode() {
  return DosError();
}
void SetDosErrorCode(int number) {
  DosError() = number;
}

int ErrorNumberFromErrno(int err, const std::string& name) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT: {
      // The parent of the last part, trailing slashes aside, tells a missing file from a
      // missing directory on its way.
      std::string path = name;
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      const std::filesystem::path parent = std::filesystem::path(path).parent_path();
      if (parent.empty()) return kErrNotFound;
      return IsDirectory(parent.string()) ? kErrNotFound : kErrPathNotFound;
    }
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
      return kErrAccess;
    case EISDIR:
      return kErrIsDirectory;
    case ENXIO:  // a device without its hardware, or a pipe nobody reads
      return kErrNotRegularFile;
    case ELOOP:
      return kErrLinkLoop;
    case ENOMEM:
      return kErrNoMemory;
    case EILSEQ:
      return kErrNotInCharset;
    case EEXIST:
    case ENOTEMPTY:
      return kErrExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrNoHandles;
    case EROFS:
      return kErrWriteProtected;
    case ENAMETOOLONG:
      return kErrBadName;
    case EXDEV:
      return kErrCrossDevice;
    case EIO:
      return kErrDeviceFault;
    case EBADF:
      return kErrBadHandle;
    default:
      return kErrOther;
  }
}

std::string DosErrorText(int number) {
  switch (number) {
    case 0:
      return "no error";
    case kErrNoMemory:
    case kErrFileTooLarge:
      return "not enough memory";
    case kErrBadHandle:
      return "bad file handle";
    case kErrNotFound:
      return "file not found";
    case kErrDeviceFault:
      return "device error";
    case kErrExists:
      return "file already exists";
    case kErrDiskFull:
      return "disk full";
    case kErrEndOfFile:
      return "unexpected end of file";
    case kErrBadName:
      return "bad file name";
    case kErrTooManyFiles:
      return "too many files";
    case kErrWriteProtected:
      return "read-only file system";
    case kErrCrossDevice:
      return "not the same file system";
    case kErrAccess:
      return "access denied";
    case kErrPathNotFound:
      return "path not found";
    case kErrInvalidDrive:
      return "invalid drive";
    case kErrNoHandles:
      return "too many open files";
    case kErrBadCount:
      return "bad count or buffer size";
    case kErrLocked:
      return "locked by another program";
    case kErrInUse:
      return "file in use";
    case kErrReadOnlyFile:
      return "read-only file";
    case kErrIsDirectory:
      return "is a directory";
    case kErrNotRegularFile:
      return "not a regular file";
    case kErrLinkLoop:
      return "symbolic link loop";
    case kErrChangedMeanwhile:
      return "changed by another program";
    case kErrTooLarge:
      return "too large";
    case kErrListTooSmall:
      return "too many lines";
    case kErrNotTextInCharset:
      return "not text in the encoding given";
    case kErrNotInCharset:
      return "a character its encoding has not";
    default:
      return "error " + std::to_string(number);
  }
}

int FileExists(const std::string& name) {
  return ExistsAs(name, Kinds::kFiles);
}

int PathExists(const std::string& name) {
  return ExistsAs(name, Kinds::kFilesAndDirectories);
}

namespace {

void OpenWith(const std::string& name, int flags, Wanted wanted, int& handle) {
  Begin();
  handle = -1;
  if (!NameUsable(name)) return;
  int number = 0;
  int fd = OpenFile(name, flags, 0, wanted, number);
  if (fd < 0) {
    Fail(number);
    return;
  }
  if (fd < kFirstOwnHandle) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnHandle);
    int err = errno;
    close(fd);
    if (moved < 0) {
      Fail(ErrorNumberFromErrno(err, name));
      return;
    }
    fd = moved;
  }
  handle = fd;
}

}  // namespace

void FileOpen(const std::string& name, int& handle) {
  OpenWith(name, O_RDWR, Wanted::kRegularFile, handle);
}

void FileOpenForReading(const std::string& name, int& handle) {
  OpenWith(name, O_RDONLY, Wanted::kReadable, handle);
}

void FileCreate(const std::string& name) {
  Begin();
  if (!NameUsable(name)) return;
  int number = 0;
  int fd = OpenFile(name, O_WRONLY | O_CREAT, 0666, Wanted::kRegularFile, number);
  if (fd < 0) {
    Fail(RefineCreateRefusal(number, name));
    return;
  }
  // Truncated only once it is known to be a regular file.
  if (ftruncate(fd, 0) != 0) FailErrno(name);
  if (close(fd) != 0 && DosError() == 0) FailErrno(name);
}

void FileClose(int& handle) {
  Begin();
  if (handle < kFirstOwnHandle) {
    Fail(kErrBadHandle);
    return;
  }
  if (close(handle) != 0) Fail(ErrorNumberFromErrno(errno, ""));
}

void FileReadBlock(int handle, void* buffer, std::size_t count) {
  Begin();
  if (count == 0) {
    Fail(kErrBadCount);
    return;
  }
  int64_t got = ReadFully(handle, static_cast<char*>(buffer), count);
  if (got < 0)
    Fail(ErrorNumberFromErrno(errno, ""));
  else if (static_cast<std::size_t>(got) < count)
    Fail(kErrEndOfFile);
}

int FileReadAt(int handle, void* buffer, std::size_t count, int64_t offset, std::size_t& got) {
  got = 0;
  if (count == 0) return kErrBadCount;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    const ssize_t read = pread(handle, bytes + got, count - got,
                               static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return ErrorNumberFromErrno(errno, "");
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

std::string FileReadLine(int handle, std::string& buffer) {
  Begin();
  if (buffer.empty()) {
    Fail(kErrBadCount);
    return "";
  }
  int64_t n = ReadFully(handle, buffer.data(), buffer.size());
  if (n < 0) {
    Fail(ErrorNumberFromErrno(errno, ""));
    return "";
  }
  if (n == 0) {
    Fail(kErrEndOfFile);
    return "";
  }
  std::size_t length = static_cast<std::size_t>(n);
  const void* cr = std::memchr(buffer.data(), kCr, length);
  if (cr != nullptr) {
    // The next line starts past the CR and the byte after it, whatever that byte is.
    const int64_t k = static_cast<const char*>(cr) - buffer.data();
    if (lseek(handle, k + 2 - n, SEEK_CUR) < 0) {
      Fail(ErrorNumberFromErrno(errno, ""));
      return "";
    }
    length = static_cast<std::size_t>(k);
  } else if (length == buffer.size()) {
    Fail(kErrBadCount);  // a line longer than the buffer: the next call goes on with it
  }
  if (length > 0 && buffer[length - 1] == kCtrlZ) --length;
  return buffer.substr(0, length);
}

void FileWriteString(int handle, const std::string& text) {
  FileWriteBlock(handle, text.data(), text.size());
}

void FileWriteBlock(int handle, const void* buffer, std::size_t count) {
  Begin();
  if (count == 0) {
    Fail(kErrBadCount);
    return;
  }
  int number = WriteAllBytes(handle, static_cast<const char*>(buffer), count);
  if (number != 0) Fail(number);
}

int64_t FileSize(int handle) {
  Begin();
  struct stat st;
  if (fstat(handle, &st) != 0) {
    Fail(ErrorNumberFromErrno(errno, ""));
    return -1;
  }
  if (S_ISREG(st.st_mode)) return st.st_size;
  if (S_ISDIR(st.st_mode)) {
    Fail(kErrIsDirectory);
    return -1;
  }
  // Devices report no size of their own: measure to the end and go back.
  off_t here = lseek(handle, 0, SEEK_CUR);
  off_t end = here < 0 ? -1 : lseek(handle, 0, SEEK_END);
  if (end < 0 || lseek(handle, here, SEEK_SET) < 0) {
    Fail(ErrorNumberFromErrno(errno, ""));
    return -1;
  }
  return end;
}

void FileCopy(const std::string& source, const std::string& target, std::string& buffer,
              int& progress) {
  Begin();
  progress = 0;
  if (buffer.size() < kMinCopyBuffer) {
    Fail(kErrBadCount);
    return;
  }
  progress = 1;
  if (!NameUsable(source)) return;
  int number = 0;
  int in = OpenFile(source, O_RDONLY, 0, Wanted::kRegularFile, number);
  if (in < 0) {
    Fail(number);
    return;
  }
  struct stat from;
  if (fstat(in, &from) != 0) number = ErrorNumberFromErrno(errno, source);
  if (number == 0) {
    progress = 2;
    number = NameUsable(target) ? CopyInto(in, from, target, buffer) : kErrBadName;
  }
  close(in);
  if (number != 0) Fail(number);
}

void FileDelete(const std::string& name) {
  Begin();
  if (!NameUsable(name)) return;
  if (unlink(name.c_str()) != 0) FailErrno(name);
}

void FileRename(const std::string& oldName, const std::string& newName) {
  Begin();
  if (!NameUsable(oldName) || !NameUsable(newName)) return;
  struct stat renamed;
  if (lstat(oldName.c_str(), &renamed) != 0) {
    FailErrno(oldName);
    return;
  }
  if (CaseTwinExists(newName, renamed)) {
    Fail(kErrExists);
    return;
  }
  int number = RenameNoReplace(oldName, newName);
  if (number != 0) Fail(number);
}

int FileCount(const std::string& pattern) {
  Begin();
  std::vector<std::string> names;
  if (!MatchingNames(pattern, Kinds::kFiles, false, names)) return 0;
  return static_cast<int>(names.size());
}

void FileList(std::vector<std::string>& elements, std::size_t at) {
  Begin();
  if (at >= elements.size()) {
    Fail(kErrBadCount);
    return;
  }
  std::vector<std::string> names;
  if (!MatchingNames(elements[at], Kinds::kFiles, false, names)) return;
  if (names.empty()) {
    Fail(kErrNotFound);
    return;
  }
  constexpr std::size_t kField = 12;
  std::size_t next = at + 1;
  for (std::string& name : names) {
    // The caller made room for the names it counted; one gained since then finds none.
    if (next >= elements.size() || elements[next].size() < kField) {
      Fail(kErrBadCount);
      return;
    }
    if (name.size() < kField) name.resize(kField, ' ');
    elements[next++].replace(0, name.size(), name);
  }
}

std::string CurrentDir(const std::string& drive) {
  Begin();
  if (!drive.empty()) {
    Fail(kErrInvalidDrive);
    return "";
  }
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      Fail(ErrorNumberFromErrno(errno, ""));
      return "";
    }
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

int DriveValid(const std::string&) {
  Begin();
  return 0;
}

int WriteAllBytes(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    // No errno a write gives needs more than a look-up to become its number.
    if (put < 0) return ErrorNumberFromErrno(errno, "");
    if (put == 0) return kErrDiskFull;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

namespace {

FileIdentity IdentityOfStat(const struct stat& st) {
  return {.known = true,
          .device = st.st_dev,
          .inode = st.st_ino,
          .size = st.st_size,
          .modifiedSeconds = st.st_mtim.tv_sec,
          .modifiedNanoseconds = st.st_mtim.tv_nsec,
          .changedSeconds = st.st_ctim.tv_sec,
          .changedNanoseconds = st.st_ctim.tv_nsec};
}

}  // namespace

FileIdentity FileIdentityOf(const std::string& name) {
  struct stat st;
  if (name.find('\0') != std::string::npos || stat(name.c_str(), &st) != 0) return {};
  return IdentityOfStat(st);
}

FileIdentity FileIdentityOfHandle(int handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return {};
  return IdentityOfStat(st);
}
