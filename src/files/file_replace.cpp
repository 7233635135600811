#include "files/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include "files/disk_handover.h"
#include "files/files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomLetters = 6;
constexpr int kNameAttempts = 100;
constexpr int kMostLinksFollowed = 40;  // as the system follows at most
// Temporary names hold the file's name up to this length, and a part of it with a hash beyond,
// so that they stay short whatever the file's name.
constexpr std::size_t kLongestNameKept = 64;
constexpr std::size_t kLongNamePart = 40;
constexpr std::string_view kNewInfix = ".new-", kPreviousInfix = ".bak-", kOldInfix = ".old-";

std::function<int(ReplaceStep)>& StepHook() {
  static std::function<int(ReplaceStep)> hook;
  return hook;
}

// The errno the test seam asks this step to fail with, 0 to go on.
int Injected(ReplaceStep step) {
  return StepHook() ? StepHook()(step) : 0;
}

int Number(int err, const std::string& name) {
  return ErrorNumberFromErrno(err, name);
}

// Runs the writer, the disk keeping pace with it (releaseFd as WriteHandingOver takes it);
// memory running out while it builds its text is a failure like any other. 0 or the error
// number.
int RunWriter(const ContentWriter& write, int fd, int releaseFd = -1) {
  try {
    return WriteHandingOver({.fd = fd, .releaseFd = releaseFd}, write);
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
}

int SyncAndClose(int fd) {
  int err = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the file is the version `identity` describes, to the nanosecond of its times.
bool IsVersion(const struct stat& st, const FileIdentity& identity) {
  return st.st_dev == identity.device && st.st_ino == identity.inode &&
         st.st_size == identity.size && st.st_mtim.tv_sec == identity.modifiedSeconds &&
         st.st_mtim.tv_nsec == identity.modifiedNanoseconds &&
         st.st_ctim.tv_sec == identity.changedSeconds &&
         st.st_ctim.tv_nsec == identity.changedNanoseconds;
}

bool IsNewer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// True when the two open files hold the same `size` bytes from their starts.
bool SameBytes(int a, int b, off_t size) {
  struct stat st;
  if (fstat(b, &st) != 0 || st.st_size != size) return false;
  std::vector<char> first(1 << 16), second(1 << 16);
  for (off_t at = 0; at < size;) {
    const ssize_t got = pread(a, first.data(), first.size(), at);
    if (got <= 0 || pread(b, second.data(), static_cast<std::size_t>(got), at) != got) return false;
    if (std::memcmp(first.data(), second.data(), static_cast<std::size_t>(got)) != 0) return false;
    at += got;
  }
  return true;
}

// The FNV-1a hash of the bytes, as 16 hexadecimal digits: the same in every run.
std::string HashText(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The start of every temporary name made for the file `name`: "." and the name, or for a long
// name its first part (not cut inside a UTF-8 character) with "~" and the hash of the whole.
std::string TemporaryStem(const std::string& name) {
  if (name.size() <= kLongestNameKept) return "." + name;
  std::size_t cut = kLongNamePart;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "." + name.substr(0, cut) + "~" + HashText(name);
}

constexpr std::string_view kRandomChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string RandomName(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  std::string name = prefix;
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    name += kRandomChars[random() % kRandomChars.size()];
  return name;
}

// True when `entry` is prefix followed by exactly the random letters a temporary name ends in.
bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  return entry.size() == prefix.size() + kRandomLetters &&
         entry.substr(0, prefix.size()) == prefix &&
         entry.substr(prefix.size()).find_first_not_of(kRandomChars) == std::string_view::npos;
}

// Takes an exclusive lock on the open file without waiting: true when it was had.
bool LockWithoutWaiting(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Where a symbolic link that leads nowhere would lead: its target, and the target of that when it
// is a link too, each read against the directory of the link. The path itself when it is no link.
std::string WhereLinkLeads(const std::string& path) {
  fs::path at = path;
  for (int i = 0; i < kMostLinksFollowed; ++i) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error))) return at.string();
    fs::path next = fs::read_symlink(at, error);
    if (error) return at.string();
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at.string();
}

// Opens the regular file `name` in `dir` for reading, without following a link or waiting on a
// pipe, and checks that it is still the file `expected`. The descriptor, or -1 with the error
// number in `number` (kErrChangedMeanwhile when another file has taken its place).
int OpenSameFile(int dir, const std::string& name, const struct stat& expected, int& number) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    number = Number(errno, name);
    return -1;
  }
  struct stat st;
  number = fstat(fd, &st) != 0       ? Number(errno, name)
           : !SameFile(st, expected) ? static_cast<int>(kErrChangedMeanwhile)
                                     : 0;
  if (number != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One replacement in progress: the names it made and how far it got, so that a failure can be
// undone. Every name is in the directory `dir`, reached through its descriptor, so that the whole
// replacement happens in one directory even if it is renamed meanwhile.
struct Replacement {
  FileReplacement& request;
  int dir = -1;
  std::string name{}, backupName{};  // in dir
  struct stat old = {};              // the file as it was
  struct stat oldBackup = {};        // what was under the backup's name
  bool creating = false;             // no file was there
  bool hasOldBackup = false;         // a backup was there
  bool backupIsPrevious = false;     // that backup is a hard link of the file
  std::string temp{}, previous{}, keptBackup{};
  std::vector<int> held{};  // descriptors of the temporary files, locked while the save runs
  bool installedNew = false, installedBackup = false;

  ~Replacement() {
    for (int fd : held) close(fd);
    if (dir >= 0) close(dir);
  }

  int Fail(int err) const { return Number(err, request.target); }

  int FailBackup(int number) const {
    request.backupFailed = true;
    return number;
  }

  // Finds the file to write, its directory and its kind; 0 or the error number.
  int Locate() {
    const std::string& path = request.path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT || !request.createMissing) return Number(errno, path);
      request.target = path;
    } else if (S_ISLNK(st.st_mode)) {
      // A tag file reached through a link is saved where the link leads, with its backup beside
      // it; the link stays a link.
      char* real = realpath(path.c_str(), nullptr);
      if (real != nullptr) {
        request.target = real;
        std::free(real);
      } else if (errno == ENOENT && request.createMissing) {
        request.target = WhereLinkLeads(path);
      } else {
        return Number(errno, path);
      }
    } else {
      request.target = path;
    }
    fs::path target = request.target;
    name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return kErrIsDirectory;
    fs::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(errno);

    // The kind is checked on a descriptor of the entry itself (O_PATH opens no device).
    int entry = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
      if (errno != ENOENT || !request.createMissing) return Fail(errno);
      creating = true;
      return 0;
    }
    int err = fstat(entry, &old) == 0 ? 0 : errno;
    close(entry);
    if (err != 0) return Fail(err);
    if (request.mustBeNew) return kErrExists;
    if (request.expected.known && !IsVersion(old, request.expected)) return kErrChangedMeanwhile;
    if (S_ISDIR(old.st_mode)) return kErrIsDirectory;
    if (!S_ISREG(old.st_mode)) return kErrNotRegularFile;
    return request.keepBackup ? LocateBackup() : 0;
  }

  // Chooses the backup's name and looks at what is there; 0 or the error number.
  int LocateBackup() {
    backupName = BackupName(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fstatat(dir, backupName.c_str(), &oldBackup, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return FailBackup(Number(errno, backupName));
        request.backup = (fs::path(request.target).parent_path() / backupName).string();
        return 0;
      }
      // The same file under the backup name: as a hard link of it, the backup holds the previous
      // version already; as the very name (a file named X.BAK, a link to it, a file system that
      // ignores case), a backup there would be the new file: it goes under another name.
      const bool itself = SameFile(oldBackup, old) && (backupName == name || old.st_nlink == 1);
      if (!itself) break;
      backupName = name + ".BAK";
      request.backupMoved = true;
    }
    request.backup = (fs::path(request.target).parent_path() / backupName).string();
    if (SameFile(oldBackup, old)) {
      if (backupName == name || old.st_nlink == 1) return FailBackup(kErrBadName);
      backupIsPrevious = true;
    } else if (S_ISDIR(oldBackup.st_mode)) {
      return FailBackup(kErrIsDirectory);
    } else if (!S_ISREG(oldBackup.st_mode) && !S_ISLNK(oldBackup.st_mode)) {
      return FailBackup(kErrNotRegularFile);
    }
    hasOldBackup = !backupIsPrevious;
    return 0;
  }

  // Gives the new file the old one's owner and group. Another owner needs privilege, but a user
  // may give a file of theirs any group they belong to, so the group is kept where the owner
  // cannot be; what could not be kept is written back, not failed: the contents are saved.
  void KeepOwnerAndGroup(int fd) const {
    struct stat made;
    if (fstat(fd, &made) != 0) return;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return;
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
    const bool groupKept =
        made.st_gid == old.st_gid || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    request.ownerNotKept = made.st_uid != old.st_uid;
    request.groupNotKept = !groupKept;
  }

  // Creates a new file under a free name beginning with prefix, locked; its descriptor or -1.
  int CreateUnique(const std::string& prefix, mode_t mode, std::string& made) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      made = RandomName(prefix);
      int fd = openat(dir, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        held.push_back(fd);
        LockWithoutWaiting(fd);
        return fd;
      }
      if (errno != EEXIST) break;
    }
    made.clear();
    return -1;
  }

  // A synced copy of the regular file `from` (checked to be the file `expected`) under a new name
  // beginning with prefix, with the same permission bits; the error number or 0. A failed copy
  // leaves nothing.
  int CopyUnderNewName(const std::string& from, const struct stat& expected,
                       const std::string& prefix, std::string& made) {
    int number = 0;
    int in = OpenSameFile(dir, from, expected, number);
    if (in < 0) return number;
    int out = CreateUnique(prefix, 0600, made);
    int err = out < 0 ? errno : 0;
    std::vector<char> buffer(1 << 20);
    while (err == 0) {
      ssize_t got = read(in, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) err = errno;
        break;
      }
      err = WriteAllBytes(out, buffer.data(), static_cast<std::size_t>(got));
    }
    close(in);
    if (err == 0 && fchmod(out, expected.st_mode & 07777) != 0) err = errno;
    if (err == 0 && fsync(out) != 0) err = errno;
    if (err != 0 && !made.empty()) {
      unlinkat(dir, made.c_str(), 0);
      made.clear();
    }
    return err == 0 ? 0 : Number(err, from);
  }

  // The same for a symbolic link: a new link with the same target.
  int CopyLinkUnderNewName(const std::string& from, const std::string& prefix, std::string& made) {
    std::vector<char> target(PATH_MAX + 1);
    ssize_t length = readlinkat(dir, from.c_str(), target.data(), target.size() - 1);
    if (length < 0) return Number(errno, from);
    target[static_cast<std::size_t>(length)] = '\0';
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      made = RandomName(prefix);
      if (symlinkat(target.data(), dir, made.c_str()) == 0) return 0;
      if (errno != EEXIST) break;
    }
    int number = Number(errno, from);
    made.clear();
    return number;
  }

  // Makes the file `from` (checked to be `expected`) also reachable under a new name beginning
  // with prefix: a hard link, or a synced copy where the file system has no hard links (or
  // refuses one to this user). The name goes to `made`; the error number or 0.
  int KeepUnderNewName(const std::string& from, const struct stat& expected,
                       const std::string& prefix, ReplaceStep step, std::string& made) {
    int err = Injected(step);
    for (int attempt = 0; err == 0 && attempt < kNameAttempts; ++attempt) {
      made = RandomName(prefix);
      if (linkat(dir, from.c_str(), dir, made.c_str(), 0) == 0) break;
      err = errno;
      made.clear();
      if (err == EEXIST) err = 0;
    }
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) {
      return S_ISLNK(expected.st_mode) ? CopyLinkUnderNewName(from, prefix, made)
                                       : CopyUnderNewName(from, expected, prefix, made);
    }
    if (err != 0) return Number(err, from);
    if (made.empty()) return Number(EEXIST, from);
    // The link must be of the file that was checked, not of one put there since.
    int number = 0;
    if (S_ISREG(expected.st_mode)) {
      int fd = OpenSameFile(dir, made, expected, number);
      if (fd >= 0) {
        held.push_back(fd);
        LockWithoutWaiting(fd);
      }
    } else {
      struct stat st;
      number = fstatat(dir, made.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ? Number(errno, from)
               : !SameFile(st, expected) ? static_cast<int>(kErrChangedMeanwhile)
                                         : 0;
    }
    return number;
  }

  // A rename that never replaces what is at `to`: where the file system cannot refuse it for
  // us, a hard link (which refuses an existing name) and an unlink; where it has no hard links
  // either, a rename after checking that the name is free. errno or 0.
  int RenameNoReplace(const std::string& from, const std::string& to) const {
    if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
      unlinkat(dir, from.c_str(), 0);
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    struct stat st;
    if (fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
  }

  // The backup that this replacement removes once the new file and backup are in place, open for
  // reading; -1 when there is none (or it cannot be opened: it is only let out of the cache).
  int OpenReplacedBackup() const {
    if (!hasOldBackup || !S_ISREG(oldBackup.st_mode)) return -1;
    int unused = 0;
    return OpenSameFile(dir, backupName, oldBackup, unused);
  }

  // The error number of the first failing step, or 0.
  int Run() {
    if (int number = Locate()) return number;

    if (int err = Injected(ReplaceStep::kCreateTemp)) return Fail(err);
    // A new file is made with the permission bits a created file gets; a replacement starts
    // readable by its owner alone and takes the old file's bits once it is written.
    int fd =
        CreateUnique(TemporaryStem(name) + std::string(kNewInfix), creating ? 0666 : 0600, temp);
    if (fd < 0) return Fail(errno);

    if (int err = Injected(ReplaceStep::kWriteTemp)) return Fail(err);
    // The backup this replacement removes at its end: its cached pages are let go while the new
    // file is written.
    const int replacedBackup = OpenReplacedBackup();
    const int written = RunWriter(request.writeContents, fd, replacedBackup);
    if (replacedBackup >= 0) close(replacedBackup);
    if (written != 0) return written;

    if (int err = Injected(ReplaceStep::kSyncTemp)) return Fail(err);
    if (!creating) {
      KeepOwnerAndGroup(fd);
      // The permission bits are kept always, after the owner, as a chown clears the set-id bits.
      if (fchmod(fd, old.st_mode & 07777) != 0) return Fail(errno);
    }
    if (fsync(fd) != 0) return Fail(errno);

    if (!creating) {
      const std::string stem = TemporaryStem(name) + std::string(kPreviousInfix);
      if (int number = KeepUnderNewName(name, old, stem, ReplaceStep::kKeepPrevious, previous))
        return number;
      if (hasOldBackup) {
        const std::string oldStem = TemporaryStem(backupName) + std::string(kOldInfix);
        if (int number = KeepUnderNewName(backupName, oldBackup, oldStem,
                                          ReplaceStep::kKeepOldBackup, keptBackup))
          return FailBackup(number);
      }
    }

    if (int err = Injected(ReplaceStep::kInstallNew)) return Fail(err);
    if (creating) {
      if (int err = RenameNoReplace(temp, name)) return Fail(err);
    } else if (renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
      return Fail(errno);
    }
    installedNew = true;

    if (!creating && !backupIsPrevious && request.keepBackup) {
      if (int err = Injected(ReplaceStep::kInstallBackup)) return FailBackup(Fail(err));
      if (renameat(dir, previous.c_str(), dir, backupName.c_str()) != 0)
        return FailBackup(Fail(errno));
      installedBackup = true;
    }

    if (int err = Injected(ReplaceStep::kSyncDirectory)) return Fail(err);
    if (fsync(dir) != 0) return Fail(errno);

    if (!keptBackup.empty()) unlinkat(dir, keptBackup.c_str(), 0);
    // The previous version was kept only so that a failure could be undone.
    if (!previous.empty() && (backupIsPrevious || !request.keepBackup))
      unlinkat(dir, previous.c_str(), 0);
    return 0;
  }

  // Puts the file and the backup back as they were and removes what the replacement made.
  void Undo() {
    if (dir < 0) return;
    if (installedBackup) {
      // The backup holds the previous file now; the older one comes back only behind it, so that
      // no version is lost when a rename fails here too.
      if (renameat(dir, backupName.c_str(), dir, name.c_str()) == 0 && !keptBackup.empty() &&
          renameat(dir, keptBackup.c_str(), dir, backupName.c_str()) == 0)
        keptBackup.clear();
    } else if (installedNew && creating) {
      unlinkat(dir, name.c_str(), 0);
    } else if (installedNew) {
      if (renameat(dir, previous.c_str(), dir, name.c_str()) == 0) previous.clear();
    } else if (!previous.empty()) {
      unlinkat(dir, previous.c_str(), 0);
    }
    if (!keptBackup.empty() && !installedBackup) unlinkat(dir, keptBackup.c_str(), 0);
    if (!temp.empty() && !installedNew) unlinkat(dir, temp.c_str(), 0);
    fsync(dir);
  }

  // Removes the leftovers of earlier replacements of this file that were cut short (see
  // ReplaceFile), once this one's own locks are released.
  void ClearLeftovers() {
    for (int fd : held) close(fd);
    held.clear();
    const std::string prefixes[] = {
        TemporaryStem(name) + std::string(kNewInfix),
        TemporaryStem(name) + std::string(kPreviousInfix),
        TemporaryStem(backupName.empty() ? BackupName(name) : backupName) + std::string(kOldInfix),
    };
    int listing = dup(dir);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (entries == nullptr) {
      if (listing >= 0) close(listing);
      return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(entries)) {
      for (const std::string& prefix : prefixes)
        if (IsTemporaryName(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& leftover : stale) {
      struct stat st;
      if (fstatat(dir, leftover.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != geteuid())
        continue;
      int number = 0;
      int fd = OpenSameFile(dir, leftover, st, number);
      if (fd < 0) continue;
      if (LockWithoutWaiting(fd)) {
        const bool onlyCopy =
            leftover.compare(0, prefixes[1].size(), prefixes[1]) == 0 && IsOnlyCopy(fd, st);
        if (!onlyCopy || !KeepBesideBackup(leftover)) unlinkat(dir, leftover.c_str(), 0);
      }
      close(fd);
    }
  }

  // True when the previous version a killed save kept (open as fd) is the one copy of a version:
  // not the file this save replaced (now the backup) nor the backup before it, not older than
  // that backup, and not the same bytes as the backup now.
  bool IsOnlyCopy(int fd, const struct stat& st) const {
    if (!request.keepBackup || backupName.empty() || SameFile(st, old)) return false;
    // A file system's clock ticks coarsely: a version of the same time as the backup is kept too.
    if (hasOldBackup && (SameFile(st, oldBackup) || IsNewer(oldBackup, st))) return false;
    int number = 0;
    const int backup = OpenSameFile(dir, backupName, old, number);
    if (backup < 0) return true;
    const bool same = SameBytes(fd, backup, st.st_size);
    close(backup);
    return !same;
  }

  // Gives a version a killed save left behind a name of its own beside the backup (FUNNY-1.BAK
  // beside FUNNY.BAK), never over a file; true when it has one, which request.keptVersions names.
  bool KeepBesideBackup(const std::string& leftover) {
    const std::size_t dot = backupName.rfind('.');
    const std::string stem = dot == std::string::npos ? backupName : backupName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : backupName.substr(dot);
    for (int n = 1; n < kNameAttempts; ++n) {
      const std::string kept = stem + "-" + std::to_string(n) + extension;
      const int err = RenameNoReplace(leftover, kept);
      if (err == 0) {
        request.keptVersions.push_back((fs::path(request.target).parent_path() / kept).string());
        return true;
      }
      if (err != EEXIST) return false;
    }
    return false;
  }
};

}  // namespace

std::string BackupName(const std::string& path) {
  const fs::path whole = path;
  std::string name = whole.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 4 == name.size()) {
    name.replace(dot + 1, 3, "BAK");  // a three-letter extension, as a tag file's
  } else if (dot != std::string::npos && dot > 0) {
    name.replace(dot + 1, std::string::npos, "BAK");
  } else {
    name += ".BAK";
  }
  return whole.has_parent_path() ? (whole.parent_path() / name).string() : name;
}

std::string OwnershipNotKept(const FileReplacement& replacement) {
  const char* what = replacement.ownerNotKept && replacement.groupNotKept ? "owner and group"
                     : replacement.ownerNotKept                           ? "owner"
                     : replacement.groupNotKept                           ? "group"
                                                                          : nullptr;
  return what == nullptr ? "" : std::string("its ") + what + " could not be kept";
}

void SetReplaceStepHook(std::function<int(ReplaceStep)> hook) {
  StepHook() = std::move(hook);
}

void ReplaceFile(FileReplacement& replacement) {
  replacement.target.clear();
  replacement.backup.clear();
  replacement.backupMoved = replacement.backupFailed = false;
  replacement.ownerNotKept = replacement.groupNotKept = false;
  replacement.keptVersions.clear();
  int number = 0;
  if (replacement.path.empty() || replacement.path.find('\0') != std::string::npos) {
    number = kErrBadName;
  } else {
    Replacement run{replacement};
    number = run.Run();
    if (number != 0) {
      run.Undo();
    } else {
      run.ClearLeftovers();
    }
  }
  SetDosErrorCode(number);
}

void WriteNewFile(const std::string& name, unsigned mode, const ContentWriter& writeContents) {
  int number = 0;
  int fd = name.empty() || name.find('\0') != std::string::npos
               ? -1
               : open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                      static_cast<mode_t>(mode));
  if (fd < 0) {
    number =
        name.empty() || name.find('\0') != std::string::npos ? kErrBadName : Number(errno, name);
    SetDosErrorCode(number);
    return;
  }
  struct stat st;
  int err = fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) number = kErrNotRegularFile;
  // Exactly these bits, whatever the umask took away.
  if (err == 0 && number == 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) err = errno;
  if (err == 0 && number == 0) number = RunWriter(writeContents, fd);
  int synced = SyncAndClose(fd);
  if (err == 0) err = synced;
  if (number == 0 && err != 0) number = Number(err, name);
  if (number != 0) {
    unlink(name.c_str());  // whole or not there
  } else {
    fs::path parent = fs::path(name).parent_path();
    int directory = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) SyncAndClose(directory);
  }
  SetDosErrorCode(number);
}
