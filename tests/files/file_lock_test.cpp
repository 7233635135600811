// The lock of one writer at a time: held against every other open of the file, waited for a
// bounded time, taken again on the file that replaced the one waited for, several files in one
// order; and the replacement that refuses a version other than the one read.
#include "files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "files/file_replace.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Another program's hold on a file: an open of its own with the lock on it.
struct OtherHolder {
  int fd = -1;
  explicit OtherHolder(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherHolder() { Release(); }
  void Release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// True when another open of the file could take the lock now.
bool Free(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

struct Locking : ::testing::Test {
  TempDir dir;
  std::string path = dir / "FUNNY.TAG";
  void SetUp() override { dir.Write("FUNNY.TAG", "one\r\n"); }
  void TearDown() override { SetLockWait(milliseconds(0)); }
};

TEST_F(Locking, TheLockHoldsOffEveryOtherOpenUntilItIsLetGo) {
  {
    FileLock lock = LockFile(path);
    ASSERT_EQ(DosErrorCode(), 0);
    EXPECT_GE(lock.fd, 0);
    EXPECT_EQ(lock.identity, FileIdentityOf(path));
    EXPECT_FALSE(Free(path));
    UnlockFile(lock);
    EXPECT_EQ(lock.fd, -1);
    EXPECT_TRUE(Free(path));
    lock = LockFile(path);
    ASSERT_EQ(DosErrorCode(), 0);
    EXPECT_FALSE(Free(path));
  }
  EXPECT_TRUE(Free(path));  // let go with the record
  // Through a link: the file it leads to is locked.
  fs::create_symlink("FUNNY.TAG", dir / "LINK.TAG");
  FileLock lock = LockFile(dir / "LINK.TAG");
  ASSERT_EQ(DosErrorCode(), 0);
  EXPECT_FALSE(Free(path));
}

// As every file service does, a lock clears DosError and leaves its outcome there.
TEST_F(Locking, TheOutcomeIsInDosError) {
  fs::create_directory(dir / "DIR.TAG");
  struct Case {
    std::string path;
    int number;
    bool held;
  };
  const Case cases[] = {
      {path, 0, true},
      {"", kErrBadName, false},
      {std::string("FUNNY.TAG\0x", 11), kErrBadName, false},
      {dir / "GONE.TAG", kErrNotFound, false},
      {dir / "NO/GONE.TAG", kErrPathNotFound, false},
      {dir / "DIR.TAG", kErrIsDirectory, false},
  };
  for (const Case& c : cases) {
    SetDosErrorCode(kErrDiskFull);
    const FileLock lock = LockFile(c.path);
    EXPECT_EQ(DosErrorCode(), c.number) << c.path;
    EXPECT_EQ(lock.fd >= 0, c.held) << c.path;
  }
  SetDosErrorCode(kErrDiskFull);
  const FileLocks held = LockFiles({path, dir / "GONE.TAG", dir / "DIR.TAG"});
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(held.failed, "");
  EXPECT_GE(held.locks[0].fd, 0);
}

TEST_F(Locking, AnotherProgramsLockIsWaitedForABoundedTimeThenRefused) {
  SetLockWait(milliseconds(150));
  OtherHolder other(path);
  const auto start = std::chrono::steady_clock::now();
  FileLock lock = LockFile(path);
  EXPECT_EQ(DosErrorCode(), kErrLocked);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));
  EXPECT_EQ(lock.fd, -1);
  EXPECT_EQ(DosErrorText(kErrLocked), "locked by another program");

  // Let go while it is waited for: had then.
  SetLockWait(milliseconds(5000));
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(100));
    other.Release();
  });
  lock = LockFile(path);
  EXPECT_EQ(DosErrorCode(), 0);
  release.join();
}

TEST_F(Locking, AFileReplacedWhileItsLockWasWaitedForIsLockedAnew) {
  OtherHolder other(path);
  const uint64_t oldInode = InodeOf(path);
  int result = -1;
  FileLock lock;
  std::thread waiter([&] {
    lock = LockFile(path);
    result = DosErrorCode();
  });
  // The other program saves: a new file renamed over the old one, then its lock let go.
  std::this_thread::sleep_for(milliseconds(100));
  dir.Write("NEW", "one\r\ntwo\r\n");
  fs::rename(dir / "NEW", path);
  other.Release();
  waiter.join();
  ASSERT_EQ(result, 0);
  EXPECT_NE(lock.identity.inode, oldInode);
  EXPECT_EQ(lock.identity, FileIdentityOf(path));
  EXPECT_FALSE(Free(path));  // the lock sits on the file the name leads to now
}

TEST_F(Locking, SeveralFilesAreLockedOnceEachAndNoneWhenOneCannotBe) {
  dir.Write("B.TAG", "b\r\n");
  fs::create_hard_link(path, dir / "SAME.TAG");
  fs::create_directory(dir / "DIR.TAG");
  const std::vector<std::string> paths = {dir / "B.TAG", path, dir / "SAME.TAG", dir / "GONE.TAG",
                                          dir / "DIR.TAG"};
  FileLocks held = LockFiles(paths);
  ASSERT_EQ(DosErrorCode(), 0);
  std::vector<FileLock>& locks = held.locks;
  ASSERT_EQ(locks.size(), paths.size());
  EXPECT_GE(locks[0].fd, 0);
  EXPECT_GE(locks[1].fd, 0);
  EXPECT_EQ(locks[2].fd, -1);  // the same file as locks[1]
  EXPECT_EQ(locks[3].fd, -1);  // nothing there
  EXPECT_EQ(locks[4].fd, -1);  // no regular file
  EXPECT_FALSE(Free(dir / "B.TAG"));
  EXPECT_FALSE(Free(path));
  for (FileLock& lock : locks) UnlockFile(lock);

  SetLockWait(milliseconds(50));
  OtherHolder other(dir / "B.TAG");
  held = LockFiles(paths);
  EXPECT_EQ(DosErrorCode(), kErrLocked);
  EXPECT_EQ(held.failed, dir / "B.TAG");
  EXPECT_TRUE(Free(path));  // nothing is left held
}

TEST_F(Locking, AReplacementOfAnotherVersionThanTheOneReadChangesNothing) {
  struct Case {
    std::string name;
    std::function<void()> change;
  } cases[] = {
      {"rewritten in place", [&] { dir.Write("FUNNY.TAG", "two\r\n"); }},
      {"replaced",
       [&] {
         dir.Write("NEW", "one\r\n");
         fs::rename(dir / "NEW", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("FUNNY.TAG", "one\r\n");
    fs::remove(dir / "FUNNY.BAK");
    const FileIdentity read = FileIdentityOf(path);
    // The clock of the file system may tick coarsely; the change comes once it has moved.
    std::this_thread::sleep_for(milliseconds(20));
    c.change();
    const std::string before = dir.Read("FUNNY.TAG");
    FileReplacement replacement{
        .path = path,
        .writeContents =
            [](int fd) { return write(fd, "x\r\n", 3) == 3 ? 0 : int{kErrDeviceFault}; },
        .expected = read};
    ReplaceFile(replacement);
    EXPECT_EQ(DosErrorCode(), kErrChangedMeanwhile);
    EXPECT_EQ(dir.Read("FUNNY.TAG"), before);
    EXPECT_FALSE(dir.Exists("FUNNY.BAK"));
    // The version read now is replaced.
    replacement.expected = FileIdentityOf(path);
    ReplaceFile(replacement);
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_EQ(dir.Read("FUNNY.TAG"), "x\r\n");
    EXPECT_EQ(dir.Read("FUNNY.BAK"), before);
  }
}

}  // namespace
