#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDefaultWait{10'000};
// A lock another program holds is tried again after a pause that grows to this.
constexpr milliseconds kLongestPause{20};

milliseconds lockWait = kDefaultWait;

int KindNumber(mode_t mode) {
  return S_ISDIR(mode) ? kErrIsDirectory : kErrNotRegularFile;
}

// Opens the regular file for locking: for writing where the user may (a lock taken on a file
// system that keeps its locks on the server, as NFS does, is refused on a descriptor only open
// for reading), else for reading. The descriptor, or -1 with the error number in `number`.
int OpenForLocking(const std::string& path, int& number) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    number = ErrorNumberFromErrno(errno, path);
    return -1;
  }
  // Nothing but a regular file is opened: opening a device may already act on it.
  if (!S_ISREG(st.st_mode)) {
    number = KindNumber(st.st_mode);
    return -1;
  }
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDWR | kFlags);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
    fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    number = ErrorNumberFromErrno(errno, path);
    return -1;
  }
  const bool looked = fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    number = looked ? KindNumber(st.st_mode) : ErrorNumberFromErrno(errno, path);
    close(fd);
    return -1;
  }
  number = 0;
  return fd;
}

// Takes the lock on the open file, waiting until the deadline. True when it is held, or when
// the file system keeps no locks (then the identity check alone stands).
bool LockUntil(int fd, Clock::time_point deadline) {
  milliseconds pause{1};
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

int LockUntil(const std::string& path, FileLock& lock, Clock::time_point deadline) {
  UnlockFile(lock);
  for (;;) {
    int number = 0;
    const int fd = OpenForLocking(path, number);
    if (fd < 0) return number;
    if (!LockUntil(fd, deadline)) {
      close(fd);
      return kErrLocked;
    }
    // The name may lead to another file now: the one that replaced the file while we waited.
    const FileIdentity held = FileIdentityOfHandle(fd), named = FileIdentityOf(path);
    if (held.known && named.known && held.device == named.device && held.inode == named.inode) {
      lock.fd = fd;
      lock.path = path;
      lock.identity = held;
      return 0;
    }
    close(fd);
  }
}

// LockFiles into `held`: 0, or the error number of the first file that could not be locked.
int LockAll(const std::vector<std::string>& paths, FileLocks& held) {
  std::vector<FileLock>& locks = held.locks;
  locks.resize(paths.size());
  const auto deadline = Clock::now() + lockWait;
  for (;;) {
    // The order is that of the files the names lead to now.
    struct Named {
      FileIdentity identity;
      std::size_t path = 0;
    };
    std::vector<Named> order;
    for (std::size_t p = 0; p < paths.size(); ++p) {
      const FileIdentity identity = FileIdentityOf(paths[p]);
      if (identity.known) order.push_back({identity, p});
    }
    std::sort(order.begin(), order.end(), [](const Named& a, const Named& b) {
      return std::tie(a.identity.device, a.identity.inode, a.path) <
             std::tie(b.identity.device, b.identity.inode, b.path);
    });
    bool reordered = false;
    for (std::size_t k = 0; k < order.size() && !reordered; ++k) {
      const Named& named = order[k];
      if (k > 0 && order[k - 1].identity.device == named.identity.device &&
          order[k - 1].identity.inode == named.identity.inode)
        continue;  // the same file under another name: locked once
      FileLock& lock = locks[named.path];
      const int number = LockUntil(paths[named.path], lock, deadline);
      // Gone meanwhile, or no regular file: nothing to lock, and the save refuses the latter.
      if (number == kErrNotFound || number == kErrPathNotFound || number == kErrIsDirectory ||
          number == kErrNotRegularFile)
        continue;
      if (number != 0) {
        held.failed = paths[named.path];
        for (FileLock& each : locks) UnlockFile(each);
        return number;
      }
      // A file replaced while it was waited for may stand elsewhere in the order now.
      reordered = lock.identity.device != named.identity.device ||
                  lock.identity.inode != named.identity.inode;
    }
    if (!reordered) return 0;
    for (FileLock& each : locks) UnlockFile(each);
  }
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      path(std::move(other.path)),
      identity(std::exchange(other.identity, {})) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    UnlockFile(*this);
    fd = std::exchange(other.fd, -1);
    path = std::move(other.path);
    identity = std::exchange(other.identity, {});
  }
  return *this;
}

FileLock::~FileLock() {
  UnlockFile(*this);
}

FileLock LockFile(const std::string& path) {
  FileLock lock;
  const bool named = !path.empty() && path.find('\0') == std::string::npos;
  SetDosErrorCode(named ? LockUntil(path, lock, Clock::now() + lockWait) : kErrBadName);
  return lock;
}

void UnlockFile(FileLock& lock) {
  // Closing the only descriptor of the open file lets its lock go.
  if (lock.fd >= 0) close(lock.fd);
  lock.fd = -1;
  lock.identity = {};
}

FileLocks LockFiles(const std::vector<std::string>& paths) {
  FileLocks held;
  SetDosErrorCode(LockAll(paths, held));
  return held;
}

void SetLockWait(milliseconds wait) {
  lockWait = wait.count() > 0 ? wait : kDefaultWait;
}
