#include "files/cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kFirstOwnHandle = 5;  // the file services' handles are never 0 to 4
constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kFileMode = 0600;

bool Absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// A descriptor of at least kFirstOwnHandle for fd (closed), or -1.
int OwnHandle(int fd) {
  if (fd < 0 || fd >= kFirstOwnHandle) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstOwnHandle);
  close(fd);
  return moved;
}

// The directory, opened without following a link in its place, when it is this user's and no
// one else may write in it; else -1.
int OpenOwnDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A name for the temporary file that no other process or call of this one picks.
std::string TemporaryName(const std::string& name) {
  static std::atomic<unsigned> made{0};
  return "." + name + "." + std::to_string(getpid()) + "." + std::to_string(made++) + ".tmp";
}

}  // namespace

std::string CacheDirectoryFor(const char* xdgCacheHome, const char* home,
                              std::string_view program) {
  std::string base;
  if (Absolute(xdgCacheHome)) {
    base = xdgCacheHome;
  } else if (Absolute(home)) {
    base = std::string(home) + "/.cache";
  } else {
    return "";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/" + std::string(program);
}

int OpenCacheFile(const std::string& directory, const std::string& name) {
  if (directory.empty()) return -1;
  const int dir = OpenOwnDirectory(directory);
  if (dir < 0) return -1;
  // Not blocking: a pipe planted under the name must not hang the open.
  const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  close(dir);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return -1;
  }
  return OwnHandle(fd);
}

bool StoreCacheFile(const std::string& directory, const std::string& name,
                    const std::function<bool(int handle)>& write) {
  if (directory.empty()) return false;
  // The directory and the one it is in, made when missing: a fresh account has no ~/.cache.
  const std::size_t slash = directory.rfind('/');
  if (slash != std::string::npos && slash > 0)
    mkdir(directory.substr(0, slash).c_str(), kDirectoryMode);
  mkdir(directory.c_str(), kDirectoryMode);
  const int dir = OpenOwnDirectory(directory);
  if (dir < 0) return false;
  const std::string temporary = TemporaryName(name);
  // O_EXCL: whatever stands under the temporary name is never opened, a link least of all.
  const int fd = OwnHandle(openat(dir, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  bool stored = false;
  if (fd >= 0) {
    const bool written = write(fd);
    stored = close(fd) == 0 && written && renameat(dir, temporary.c_str(), dir, name.c_str()) == 0;
    if (!stored) unlinkat(dir, temporary.c_str(), 0);
  }
  close(dir);
  return stored;
}
